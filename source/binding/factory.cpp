// The module's doors: GetPluginFactory builds the one factory and registers the Processor;
// createEffectInstance hands the same class to the VST 2 wrapper; InitModule and DeinitModule are
// the module entry's hooks.
#include "VSTProcessor.h"

#include "vst2/vst2wrapper.h"
#include "vst3/moduleentry.h"
#include "vst3/pluginfactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstring>
#include <mutex>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

const PFactoryInfo& factoryInfo()
{
    static PFactoryInfo info;
    static std::once_flag once;
    std::call_once(once, [] { info = PFactoryInfo("Harnwick", "", "", PFactoryInfo::kUnicode); });
    return info;
}

// The class id as 16 bytes: each of the four words most significant byte first.
void classIdBytes(TUID out)
{
    uint32 words[4] = {};
    Vodu2VST3::Processor::cid.to4Int(words[0], words[1], words[2], words[3]);
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            out[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
}

const PClassInfo2& classInfo()
{
    static PClassInfo2 info;
    static std::once_flag once;
    std::call_once(once, [] {
        TUID cid;
        classIdBytes(cid);
        info = PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Vellicor", 0,
                           "Fx", "", "1.1.1.0", "VST 3.6.7");
    });
    return info;
}

} // namespace

bool InitModule()
{
    return true;
}

bool DeinitModule()
{
    return true;
}

// Called on: any thread (hosts scan and create from several). The first caller builds the
// factory; every caller gets the same one until its last reference is gone.
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    std::lock_guard<std::mutex> lock(gPluginFactoryLock);
    if (gPluginFactory && static_cast<CPluginFactory*>(gPluginFactory)->addRefUnlessReleased())
        return gPluginFactory;
    // The class is registered before any other thread can see the factory.
    auto* factory = new CPluginFactory(factoryInfo());
    factory->registerClass(&classInfo(), Vodu2VST3::Processor::createInstance);
    gPluginFactory = factory;
    return gPluginFactory;
}

// The VST 2 unique id "vlkr", first character in the most significant byte.
constexpr int32 kVst2UniqueId = 'v' << 24 | 'l' << 16 | 'k' << 8 | 'r';

// Called on: main thread (VSTPluginMain).
AudioEffect* createEffectInstance(audioMasterCallback audioMaster)
{
    IPluginFactory* factory = GetPluginFactory();
    TUID cid;
    classIdBytes(cid);
    // The wrapper holds a reference of its own for as long as it lives.
    AudioEffect* effect = Vst2Wrapper::create(factory, cid, kVst2UniqueId, audioMaster);
    factory->release();
    return effect;
}
