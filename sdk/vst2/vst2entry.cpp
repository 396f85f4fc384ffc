// The module's VST 2 door. The module is entered once per effect and left when the host closes
// that effect, so the module's hooks run as they do for a VST 3 host.
#include "vst2/audioeffect.h"

#include "vst3/moduleentry.h"

namespace {

void leaveModule()
{
    ModuleExit();
}

} // namespace

extern "C" vst_effect* VSTPluginMain(audioMasterCallback audioMaster)
{
    if (!audioMaster || audioMaster(nullptr, kHostVersion, 0, 0, nullptr, 0.f) == 0)
        return nullptr;
    if (!ModuleEntry(nullptr))
        return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    if (!effect) {
        ModuleExit();
        return nullptr;
    }
    effect->setCloseHook(&leaveModule);
    return effect->getEffect();
}
