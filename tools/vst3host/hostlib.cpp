/*
 * Loads a VST 3 module from a shared object or a bundle directory, lists its factory's classes,
 * and wraps one component and its edit controller as a Plugin. A Plugin can be started, fed audio
 * blocks, and have its state saved and restored. Module owns the library handle and factory and
 * brackets them with ModuleEntry and ModuleExit. Plugin::create and adopt both go through take,
 * which initializes the component, gets its processor and finds a controller. That controller is
 * the same object, or a separate one from the factory connected and synced with the component's
 * state. start precedes process, and stop, which the destructor also calls, undoes it.
 */
#include "hostlib.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include "vst3/uncountedunknown.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vlk {
namespace host {

namespace {

// Accepts the controller's edits; a command-line run has nobody to show them to.
class ComponentHandler : public IComponentHandler
{
public:
    // Every call is accepted and dropped.
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    VLK_UNCOUNTED_UNKNOWN(IComponentHandler)
};

// One host application and component handler serve every plug-in of the process.
FUnknown* hostContext()
{
    // Created once and never deleted, so it stays valid for any plug-in still holding it when the
    // process ends.
    static HostApplication* app = new HostApplication;
    return app;
}

ComponentHandler& componentHandler()
{
    static ComponentHandler handler;
    return handler;
}

bool isDirectory(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Each of the 16 bytes becomes two upper-case hex digits in byte order, so bytes 0x0A, 0xFF start
// "0AFF". snprintf's terminator after the last pair ends the 32-character text.
std::string cidToText(const TUID cid)
{
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", static_cast<unsigned>(static_cast<uint8_t>(cid[i])));
    return text;
}

// Fixed arrays in the SDK's info structures need not be null-terminated; strnlen stops at the
// array's size.
std::string fixedText(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

template <typename T>
void releaseAndClear(T*& ptr)
{
    if (ptr)
        ptr->release();
    ptr = nullptr;
}

} // namespace

// Reads up to maxChars UTF-16 units, stopping at a zero. A high surrogate followed by a low one
// becomes one code point. For 0xD83D, 0xDE00 that is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
// written as four bytes. An unpaired surrogate is written as a three-byte sequence of its own
// value.
std::string toUtf8(const TChar* text, size_t maxChars)
{
    std::string out;
    for (size_t i = 0; i < maxChars && text[i]; ++i) {
        // Cast through char16_t so the unit is taken as unsigned whatever TChar's signedness.
        uint32_t c = static_cast<char16_t>(text[i]);
        // The following unit is examined only when it still lies within maxChars.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < maxChars) {
            uint32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A path that is not a directory is returned unchanged. For a bundle, trailing slashes are dropped
// and a .vst3 suffix is removed to name the shared object. "/p/Gain.vst3/" gives
// "/p/Gain.vst3/Contents/x86_64-linux/Gain.so", and only that x86_64 Linux subdirectory is tried.
std::string sharedObjectOf(const std::string& path)
{
    if (!isDirectory(path))
        return path;
    // Name.vst3/Contents/x86_64-linux/Name.so
    std::string bundle = path;
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole name becomes the stem.
    std::string stem = bundle.substr(bundle.rfind('/') + 1);
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".vst3") == 0)
        stem.erase(stem.size() - 5);
    return bundle + "/Contents/x86_64-linux/" + stem + ".so";
}

// Each failure returns nullptr, and destroying the partly built Module undoes what was done:
// ModuleExit once entered is set, and dlclose for a loaded library.
std::unique_ptr<Module> Module::load(const std::string& path, std::string& error)
{
    std::unique_ptr<Module> m(new Module);
    m->soPath = sharedObjectOf(path);
    // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text;
    // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
    m->handle = dlopen(m->soPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m->handle) {
        const char* why = dlerror();
        error = "cannot load " + m->soPath + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    using EntryProc = bool (*)(void*);
    auto entry = reinterpret_cast<EntryProc>(dlsym(m->handle, "ModuleEntry"));
    if (!entry) {
        error = m->soPath + " exports no ModuleEntry";
        return nullptr;
    }
    if (!entry(m->handle)) {
        error = "ModuleEntry of " + m->soPath + " failed";
        return nullptr;
    }
    // Set right after ModuleEntry succeeds, so ModuleExit runs only for a module whose entry ran.
    m->entered = true;
    auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(m->handle, "GetPluginFactory"));
    if (!getFactory) {
        error = m->soPath + " exports no GetPluginFactory";
        return nullptr;
    }
    m->factoryPtr = getFactory();
    if (!m->factoryPtr) {
        error = "GetPluginFactory of " + m->soPath + " returned no factory";
        return nullptr;
    }
    return m;
}

// The factory is released before ModuleExit, and ModuleExit runs before dlclose, so no library
// code is called after the library is unmapped.
Module::~Module()
{
    releaseAndClear(factoryPtr);
    if (entered) {
        if (auto exitProc = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit")))
            exitProc();
    }
    if (handle)
        dlclose(handle);
}

FactoryInfo Module::factoryInfo() const
{
    PFactoryInfo info{};
    factoryPtr->getFactoryInfo(&info);
    FactoryInfo out;
    out.vendor = fixedText(info.vendor, sizeof(info.vendor));
    out.url = fixedText(info.url, sizeof(info.url));
    out.email = fixedText(info.email, sizeof(info.email));
    out.flags = info.flags;
    return out;
}

// Prefers IPluginFactory2's fuller info; when the factory lacks it or the query fails, it falls
// back to PClassInfo. In that case subcategories, vendor, versions and flags keep ClassInfo's
// defaults. A class neither call describes is skipped, so positions in the result can differ from
// factory indexes.
std::vector<ClassInfo> Module::classes() const
{
    std::vector<ClassInfo> out;
    FUnknownPtr<IPluginFactory2> factory2(factoryPtr);
    int32 count = factoryPtr->countClasses();
    for (int32 i = 0; i < count; ++i) {
        ClassInfo c;
        PClassInfo2 info2{};
        if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk) {
            std::memcpy(c.cid, info2.cid, sizeof(TUID));
            c.cardinality = info2.cardinality;
            c.category = fixedText(info2.category, sizeof(info2.category));
            c.name = fixedText(info2.name, sizeof(info2.name));
            c.subCategories = fixedText(info2.subCategories, sizeof(info2.subCategories));
            c.vendor = fixedText(info2.vendor, sizeof(info2.vendor));
            c.version = fixedText(info2.version, sizeof(info2.version));
            c.sdkVersion = fixedText(info2.sdkVersion, sizeof(info2.sdkVersion));
            c.classFlags = info2.classFlags;
        } else {
            PClassInfo info{};
            if (factoryPtr->getClassInfo(i, &info) != kResultOk)
                continue;
            std::memcpy(c.cid, info.cid, sizeof(TUID));
            c.cardinality = info.cardinality;
            c.category = fixedText(info.category, sizeof(info.category));
            c.name = fixedText(info.name, sizeof(info.name));
        }
        c.cidText = cidToText(c.cid);
        out.push_back(c);
    }
    return out;
}

// An empty key takes the first class whose category is the audio-effect class. Otherwise a class
// matches by exact name or by its position in classes() in decimal. Key "1" picks the second
// listed class unless the first is named "1".
bool Module::findClass(const std::string& key, ClassInfo& info, std::string& error) const
{
    std::vector<ClassInfo> all = classes();
    for (size_t i = 0; i < all.size(); ++i) {
        bool match = key.empty() ? all[i].category == kVstAudioEffectClass
                                 : (all[i].name == key || std::to_string(i) == key);
        if (match) {
            info = all[i];
            return true;
        }
    }
    error = key.empty() ? "the module offers no audio effect class"
                        : "the module offers no class \"" + key + "\"";
    return false;
}

std::unique_ptr<Plugin> Plugin::create(Module& module, const ClassInfo& info, std::string& error)
{
    void* obj = nullptr;
    if (module.factory()->createInstance(info.cid, IComponent::iid, &obj) != kResultOk || !obj) {
        error = "the factory cannot create \"" + info.name + "\" as a component";
        return nullptr;
    }
    return take(static_cast<IComponent*>(obj), module.factory(), info.name, error);
}

// Without a factory, a component that is not its own controller is refused in take.
std::unique_ptr<Plugin> Plugin::adopt(IComponent* component, std::string& error)
{
    if (!component) {
        error = "no component";
        return nullptr;
    }
    return take(component, nullptr, "the component", error);
}

// Initializes the component with the shared host context, then requires IAudioProcessor. The
// result owns one reference each to the component, processor and controller, and every controller
// gets the process-wide component handler.
std::unique_ptr<Plugin> Plugin::take(IComponent* component, IPluginFactory* factory,
                                     const std::string& name, std::string& error)
{
    std::unique_ptr<Plugin> p(new Plugin);
    void* obj = nullptr;
    p->comp = component;
    // Names are quoted only for factory classes; an adopted component's text is used as it stands.
    const std::string quoted = factory ? "\"" + name + "\"" : name;
    if (p->comp->initialize(hostContext()) != kResultOk) {
        error = "initialize of " + quoted + " failed";
        releaseAndClear(p->comp);
        return nullptr;
    }
    if (p->comp->queryInterface(IAudioProcessor::iid, &obj) != kResultOk || !obj) {
        error = quoted + " is not an audio processor";
        return nullptr;
    }
    p->proc = static_cast<IAudioProcessor*>(obj);

    // A component that is its own controller is used directly. Otherwise the controller class it
    // names is created from the factory, initialized, connected both ways when both sides offer
    // IConnectionPoint, and given the component's current state.
    if (p->comp->queryInterface(IEditController::iid, &obj) == kResultOk && obj) {
        p->ctrl = static_cast<IEditController*>(obj);
    } else {
        TUID controllerId{};
        if (!factory || p->comp->getControllerClassId(controllerId) != kResultOk ||
            factory->createInstance(controllerId, IEditController::iid, &obj) != kResultOk ||
            !obj) {
            error = quoted + " has no edit controller";
            return nullptr;
        }
        p->ctrl = static_cast<IEditController*>(obj);
        p->separateController = true;
        if (p->ctrl->initialize(hostContext()) != kResultOk) {
            error = "initialize of the controller of " + quoted + " failed";
            return nullptr;
        }
        FUnknownPtr<IConnectionPoint> compPoint(p->comp);
        FUnknownPtr<IConnectionPoint> ctrlPoint(p->ctrl);
        if (compPoint && ctrlPoint) {
            compPoint->connect(ctrlPoint);
            ctrlPoint->connect(compPoint);
        }
        std::vector<uint8_t> state;
        if (p->getState(state, error))
            p->setState(state);
    }
    p->ctrl->setComponentHandler(&componentHandler());
    return p;
}

// Stops processing and detaches the handler. A separate controller is disconnected and terminated
// before release, and the component is terminated and released last.
Plugin::~Plugin()
{
    stop();
    if (ctrl) {
        ctrl->setComponentHandler(nullptr);
        if (separateController) {
            FUnknownPtr<IConnectionPoint> compPoint(comp);
            FUnknownPtr<IConnectionPoint> ctrlPoint(ctrl);
            if (compPoint && ctrlPoint) {
                compPoint->disconnect(ctrlPoint);
                ctrlPoint->disconnect(compPoint);
            }
            ctrl->terminate();
        }
    }
    releaseAndClear(ctrl);
    releaseAndClear(proc);
    if (comp)
        comp->terminate();
    releaseAndClear(comp);
}

// Audio buses come before event buses, inputs before outputs within each, in index order. A bus
// whose info cannot be read is left out, and names are read from the 128-unit String128 field.
std::vector<BusRow> Plugin::buses() const
{
    std::vector<BusRow> out;
    for (MediaType type : {kAudio, kEvent}) {
        for (BusDirection dir : {kInput, kOutput}) {
            int32 count = comp->getBusCount(type, dir);
            for (int32 i = 0; i < count; ++i) {
                BusInfo info{};
                if (comp->getBusInfo(type, dir, i, info) != kResultOk)
                    continue;
                BusRow row;
                row.mediaType = type;
                row.direction = dir;
                row.index = i;
                row.name = toUtf8(info.name, 128);
                row.channelCount = info.channelCount;
                row.busType = info.busType;
                row.flags = info.flags;
                out.push_back(row);
            }
        }
    }
    return out;
}

std::vector<ParamRow> Plugin::parameters() const
{
    std::vector<ParamRow> out;
    int32 count = ctrl->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (ctrl->getParameterInfo(i, info) != kResultOk)
            continue;
        ParamRow row;
        row.id = info.id;
        row.title = toUtf8(info.title, 128);
        row.units = toUtf8(info.units, 128);
        row.stepCount = info.stepCount;
        row.defaultNormalized = info.defaultNormalizedValue;
        row.flags = info.flags;
        row.unitId = info.unitId;
        out.push_back(row);
    }
    return out;
}

// Empty text when the controller cannot format the value.
std::string Plugin::displayText(ParamID id, double normalized) const
{
    String128 text{};
    if (ctrl->getParamStringByValue(id, normalized, text) != kResultOk)
        return {};
    return toUtf8(text, 128);
}

// Titles are tried first; only when none matches is the key read as a number. Base 0 makes "0x10"
// and "16" both mean id 16 and "010" mean 8. The number must use the whole key and be one of the
// listed ids.
bool Plugin::findParameter(const std::string& key, ParamID& id, std::string& error) const
{
    std::vector<ParamRow> rows = parameters();
    for (const ParamRow& row : rows) {
        if (row.title == key) {
            id = row.id;
            return true;
        }
    }
    char* end = nullptr;
    unsigned long number = std::strtoul(key.c_str(), &end, 0);
    if (!key.empty() && end && *end == '\0') {
        for (const ParamRow& row : rows) {
            if (row.id == number) {
                id = row.id;
                return true;
            }
        }
    }
    error = "no such parameter: " + key;
    return false;
}

// Calls stop first, so a repeated start begins from an idle plug-in. With Refusal::GoOn a refused
// setupProcessing or setActive is ignored; setProcessing may answer kNotImplemented without
// failing. The first audio bus each way is activated, and the context restarts at sample 0,
// playing at 120 BPM in 4/4.
bool Plugin::start(double sampleRate, int32 maxBlock, std::string& error, Refusal refusal)
{
    stop();
    const bool goOn = refusal == Refusal::GoOn;
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    if (proc->setupProcessing(setup) != kResultOk && !goOn) {
        error = refusedRateMessage("its set-up", sampleRate, maxBlock);
        return false;
    }
    for (BusDirection dir : {kInput, kOutput})
        if (comp->getBusCount(kAudio, dir) > 0)
            comp->activateBus(kAudio, dir, 0, true);
    if (comp->setActive(true) != kResultOk && !goOn) {
        error = refusedRateMessage("activation", sampleRate, maxBlock);
        return false;
    }
    active = true;
    tresult started = proc->setProcessing(true);
    if (started != kResultOk && started != kNotImplemented) {
        error = "setProcessing failed";
        return false;
    }
    processing = true;
    rate = sampleRate;
    context = ProcessContext{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid |
                    ProcessContext::kTimeSigValid;
    context.sampleRate = sampleRate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    return true;
}

// The trial starts call setupProcessing and setActive directly rather than start, so active and
// processing stay as they were, and each successful activation is undone at once.
std::string Plugin::refusedRateMessage(const std::string& refused, double sampleRate,
                                       int32 maxBlock)
{
    // Each common rate tried as a host would start there, then the set-up of the last start
    // made again.
    auto starts = [this, maxBlock](double r) {
        ProcessSetup trial{kRealtime, kSample32, maxBlock, r};
        if (proc->setupProcessing(trial) != kResultOk)
            return false;
        const bool activated = comp->setActive(true) == kResultOk;
        if (activated)
            comp->setActive(false);
        return activated;
    };
    std::string message = refusalMessage(refused, sampleRate, starts);
    // rate still holds the last successful start's rate, since start updates it only after
    // succeeding, and that set-up is restored.
    ProcessSetup last{kRealtime, kSample32, maxBlock, rate};
    proc->setupProcessing(last);
    return message;
}

// The flags record what is switched on, so a second call, or a call before any start, does nothing
// more.
void Plugin::stop()
{
    if (processing)
        proc->setProcessing(false);
    processing = false;
    if (active)
        comp->setActive(false);
    active = false;
}

// Uses one input and one output bus at most, and a null array means none. outChanges is cleared
// before the call so the caller can read this block's output changes afterwards. inChanges is
// cleared after, so changes queued beforehand reach exactly one block. Both clocks advance by
// numSamples, so two 512-sample blocks put the next at sample 1024.
tresult Plugin::process(float** in, int32 inChannels, float** out, int32 outChannels,
                        int32 numSamples)
{
    AudioBusBuffers inBus{};
    inBus.numChannels = inChannels;
    inBus.channelBuffers32 = in;
    AudioBusBuffers outBus{};
    outBus.numChannels = outChannels;
    outBus.channelBuffers32 = out;

    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = numSamples;
    data.numInputs = in ? 1 : 0;
    data.numOutputs = out ? 1 : 0;
    data.inputs = in ? &inBus : nullptr;
    data.outputs = out ? &outBus : nullptr;
    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    data.processContext = &context;

    outChanges.clear();
    tresult result = proc->process(data);
    inChanges.clear();
    context.projectTimeSamples += numSamples;
    context.continousTimeSamples += numSamples;
    return result;
}

bool Plugin::getState(std::vector<uint8_t>& bytes, std::string& error) const
{
    MemoryStream stream;
    if (comp->getState(&stream) != kResultOk) {
        error = "getState failed";
        return false;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(stream.getData());
    bytes.assign(data, data + stream.getSize());
    return true;
}

// The controller gets the bytes only when the component accepted them, and the stream is rewound
// first so it reads them from the start.
tresult Plugin::setState(const std::vector<uint8_t>& bytes) const
{
    std::vector<uint8_t> copy(bytes);
    MemoryStream stream(copy.data(), static_cast<TSize>(copy.size()));
    tresult result = comp->setState(&stream);
    if (result == kResultOk) {
        stream.seek(0, IBStream::kIBSeekSet, nullptr);
        ctrl->setComponentState(&stream);
    }
    return result;
}

// Tries each common rate through starts and lists those accepted. Refusing "activation" at 12345
// with only 44100 and 48000 starting gives "the effect refused activation at 12345 Hz; it takes
// 44100 and 48000 Hz". Three rates read "a, b and c", and %.10g prints whole rates without a
// decimal point.
std::string refusalMessage(const std::string& refused, double rate,
                           const std::function<bool(double rate)>& starts)
{
    // From telephone to high-resolution audio: the rates hosts and audio interfaces offer.
    const double common[] = {8000,  11025, 16000,  22050,  32000,  44100, 48000,
                             88200, 96000, 176400, 192000, 352800, 384000};
    auto text = [](double r) {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%.10g", r);
        return std::string(buffer);
    };
    std::vector<std::string> taken;
    for (double r : common)
        if (starts(r))
            taken.push_back(text(r));
    std::string message = "the effect refused " + refused + " at " + text(rate) + " Hz; ";
    if (taken.empty())
        return message + "it starts at none of the common sample rates";
    message += "it takes ";
    for (size_t i = 0; i < taken.size(); ++i)
        message += (i == 0 ? "" : i + 1 == taken.size() ? " and " : ", ") + taken[i];
    return message + " Hz";
}

// The whole text must be a number: "", "3x", NaN and infinity all fail.
bool parseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(value);
}

// An empty file gives an empty vector and true.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// Truncates an existing file. close flushes, so a write error or a failed open shows in the stream
// state checked afterwards.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace host
} // namespace vlk
