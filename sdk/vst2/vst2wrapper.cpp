/*
 * Adapts one VST 3 class, made by a plugin factory, to the VST 2 binary interface. setUp creates
 * the component, takes its processor and edit controller from that same object, activates audio
 * bus 0 each way and event bus 0, and fills the effect description the host reads. Parameter
 * values live in one atomic table written from three places: host calls (setParameter), controller
 * edits (performEdit) and MIDI controllers on the audio thread. Each write marks per-slot flags,
 * which syncController drains toward the controller and processBlock drains toward the processor.
 * Controller calls run under ControllerCall, a per-thread reentrant lock that holds back host
 * notifications until the outermost call ends. Audio goes through processReplacing or process,
 * which split the host's call into pieces of at most maxBlock frames, or pass input channel 0
 * through when the class refused activation.
 */
#include "vst2/vst2wrapper.h"
#include "vst2/vst2editor.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "vst3/uncountedunknown.h"

namespace Steinberg {
namespace Vst {

namespace {

// Text sizes of the binary interface, terminator included.
constexpr size_t kParamTextSize = 8;
constexpr size_t kProgramNameSize = 24;
constexpr size_t kEffectNameSize = VST_EFFECT_BUFFER_SIZE;
constexpr size_t kVendorSize = VST_VENDOR_BUFFER_SIZE;
constexpr size_t kProductSize = VST_PRODUCT_BUFFER_SIZE;

constexpr intptr_t kCategoryEffect = 1;
constexpr intptr_t kVstVersion = 2400;
// Frames of the deprecated adding process's own output buffer, per channel.
constexpr int32 kScratchFrames = 256;

// Encodes at most maxChars UTF-16 units as UTF-8, stopping at the first zero unit; a surrogate
// unit becomes '?' because pairs are not combined. Example: 0xE9 is below 0x800, so it becomes the
// two bytes 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
std::string toUtf8(const TChar* text, size_t maxChars)
{
    std::string out;
    for (size_t i = 0; i < maxChars && text[i]; ++i) {
        const char16 c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c < 0xE000) {
            out += '?';
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Copies into a host buffer of `size` bytes, terminated, without splitting a UTF-8 sequence.
void copyText(char* dst, const std::string& src, size_t size)
{
    // n is at most size - 1, so the terminator always fits in the host's buffer.
    size_t n = std::min(src.size(), size - 1);
    // A cut that lands on a continuation byte (10xxxxxx) steps back to its lead byte, so the copy
    // ends before that sequence. Example: "é" is C3 A9; with size 2, n starts at 1, which is A9,
    // so n becomes 0 and the host gets an empty string.
    while (n > 0 && n < src.size() && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// "a.b.c.d" as a * 1000 + b * 100 + c * 10 + d, each part held to 0..9.
int32 versionNumber(const char* text)
{
    // Example: "1.2.3" gives 1000 + 200 + 30 = 1230. "1.12" gives 1900, because the second part's
    // digits are capped at 9 as they are read. Reading stops at the first character after a part
    // that is not '.', so "2.1 beta" gives 2100.
    int32 result = 0;
    int32 weight = 1000;
    const char* p = text;
    for (int part = 0; part < 4 && weight > 0; ++part, weight /= 10) {
        int32 digit = 0;
        while (*p >= '0' && *p <= '9') {
            digit = std::min<int32>(digit * 10 + (*p - '0'), 9);
            ++p;
        }
        result += digit * weight;
        if (*p != '.')
            break;
        ++p;
    }
    return result;
}

} // namespace

Vst2Wrapper::Vst2Wrapper(audioMasterCallback hostCallback) : AudioEffect(hostCallback) {}

// Returns null without a factory or when setUp fails. On failure the destructor releases whatever
// setUp had obtained, since each release there has its own null or initialized check.
Vst2Wrapper* Vst2Wrapper::create(IPluginFactory* factory, const TUID classId, int32 uniqueId,
                                 audioMasterCallback hostCallback)
{
    if (!factory)
        return nullptr;
    auto* wrapper = new Vst2Wrapper(hostCallback);
    if (!wrapper->setUp(factory, classId, uniqueId)) {
        delete wrapper;
        return nullptr;
    }
    return wrapper;
}

bool Vst2Wrapper::setUp(IPluginFactory* f, const TUID classId, int32 uniqueId)
{
    // The factory is held with its own reference from the first step, so the destructor's release
    // balances it even when a later step fails.
    factory = f;
    factory->addRef();
    if (factory->createInstance(classId, IComponent::iid, reinterpret_cast<void**>(&component)) !=
            kResultOk ||
        !component)
        return false;
    // Both interfaces are asked of the component object itself, so a class whose controller is a
    // separate object fails here.
    if (component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor)) !=
            kResultOk ||
        component->queryInterface(IEditController::iid, reinterpret_cast<void**>(&controller)) !=
            kResultOk)
        return false;
    // The host context is a member, so it lives on until after the destructor has terminated and
    // released the component.
    hostContext = std::make_unique<HostApplication>();
    if (component->initialize(hostContext.get()) != kResultOk)
        return false;
    // Set only after initialize succeeded, so the destructor terminates only a component that was
    // initialized.
    initialized = true;
    // With the wrapper as component handler, the controller's beginEdit, performEdit, endEdit and
    // restartComponent arrive at the methods at the end of this file.
    controller->setComponentHandler(this);

    BusInfo bus{};
    if (component->getBusCount(kAudio, kInput) > 0 &&
        component->getBusInfo(kAudio, kInput, 0, bus) == kResultOk) {
        inputChannels = bus.channelCount;
        component->activateBus(kAudio, kInput, 0, true);
    }
    if (component->getBusCount(kAudio, kOutput) > 0 &&
        component->getBusInfo(kAudio, kOutput, 0, bus) == kResultOk) {
        outputChannels = bus.channelCount;
        component->activateBus(kAudio, kOutput, 0, true);
    }
    // At least one output channel, and no more channels either way than VST_MAX_CHANNELS, the size
    // of the pointer arrays that processReplacing and process fill.
    if (outputChannels <= 0 || outputChannels > VST_MAX_CHANNELS || inputChannels < 0 ||
        inputChannels > VST_MAX_CHANNELS)
        return false;

    // Names and version from the class information, the vendor from the factory when the class
    // names none.
    PFactoryInfo factoryInfo{};
    factory->getFactoryInfo(&factoryInfo);
    vendorName = factoryInfo.vendor;
    int32 version = 0;
    FUID wanted = FUID::fromTUID(classId);
    IPluginFactory2* factory2 = nullptr;
    factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
    // The class is found by comparing class IDs; with no match, the name stays empty and the
    // version stays 0.
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) != kResultOk || FUID::fromTUID(info.cid) != wanted)
            continue;
        effectName = info.name;
        PClassInfo2 info2{};
        if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk) {
            if (info2.vendor[0])
                vendorName = info2.vendor;
            version = versionNumber(info2.version);
        }
        break;
    }
    if (factory2)
        factory2->release();

    // Must run before readMidiMapping, which maps controller assignments to slots in ids.
    readParameters();
    receivesMidi = component->getBusCount(kEvent, kInput) > 0;
    if (receivesMidi) {
        component->activateBus(kEvent, kInput, 0, true);
        midi = std::make_unique<Vst2MidiInput>();
        notes = std::make_unique<Vst2EventList>();
        readMidiMapping();
    }
    // getChunk replaces this stream on each call; it owns the bytes whose address the host
    // receives.
    chunk = std::make_unique<MemoryStream>();
    // kScratchFrames floats per output channel, laid end to end; process points each channel's own
    // buffer into it.
    accumulate.assign(static_cast<size_t>(kScratchFrames) * outputChannels, 0.f);

    effect.num_params = numParams;
    // A program-change parameter with stepCount 3 gives four programs, 0..3. Without one, the
    // effect reports a single program named by ownProgramName.
    effect.num_programs = programSlot >= 0 ? programSteps + 1 : 1;
    effect.num_inputs = inputChannels;
    effect.num_outputs = outputChannels;
    effect.flags = kEffFlagCanReplacing | kEffFlagProgramChunks;
    if (Vst2Editor::isOffered(controller)) {
        effect.flags |= kEffFlagHasEditor;
        // The editor's resize requests go through sizeWindow, which knows whether the calling
        // thread holds the controller lock.
        editor = std::make_unique<Vst2Editor>(
            controller, [this](int32 width, int32 height) { return sizeWindow(width, height); });
    }
    effect.delay = static_cast<int32_t>(processor->getLatencySamples());
    effect.unique_id = uniqueId;
    effect.version = version;
    return true;
}

// Builds ids from every parameter except program-change ones, in the controller's order, and
// appends the first program-change parameter last, at programSlot == numParams, so host indices
// 0..numParams-1 never reach it. Example: parameters A, Prog, B give ids = [A, B, Prog], numParams
// 2 and programSlot 2. Any further program-change parameters are dropped.
void Vst2Wrapper::readParameters()
{
    const int32 count = controller->getParameterCount();
    ParamID programId = 0;
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        if (info.flags & ParameterInfo::kIsProgramChange) {
            if (programSlot < 0) {
                programSlot = 0;
                programId = info.id;
                // A negative step count is held to 0, which currentProgram and setProgram treat as
                // a single program.
                programSteps = std::max<int32>(info.stepCount, 0);
            }
            continue;
        }
        ids.push_back(info.id);
    }
    numParams = static_cast<int32>(ids.size());
    if (programSlot >= 0) {
        programSlot = numParams;
        ids.push_back(programId);
    }
    // Every table is sized to ids, program slot included, so slot numbers index all of them alike.
    values = std::make_unique<std::atomic<double>[]>(ids.size());
    toProcessor = std::make_unique<std::atomic<bool>[]>(ids.size());
    toController = std::make_unique<std::atomic<bool>[]>(ids.size());
    changes = std::make_unique<Vst2ParameterChanges>(ids.size());
    readControllerValues();
    // Cleared after the values are read, so the first block sends no points for the values the
    // controller already had.
    for (size_t i = 0; i < ids.size(); ++i)
        toProcessor[i] = false;
}

// Channels of a MIDI port, and controllers per channel: 0..127, channel pressure, pitch bend.
constexpr int32 kMidiChannels = 16;
// controllerSlots holds kMidiControllers entries per channel, at channel * kMidiControllers +
// controller; with pitch bend at 129 that is 130 per channel, so channel 1, controller 7 sits at
// 137.
constexpr int32 kMidiControllers = kPitchBend + 1;

void Vst2Wrapper::readMidiMapping()
{
    // Filled with -1 first, so every pair reads as unmapped when the class has no MIDI mapping or
    // assigns nothing.
    controllerSlots.assign(static_cast<size_t>(kMidiChannels * kMidiControllers), -1);
    IMidiMapping* mapping = nullptr;
    if (component->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)) !=
            kResultOk ||
        !mapping)
        return;
    for (int16 channel = 0; channel < kMidiChannels; ++channel) {
        for (int16 controller = 0; controller < kMidiControllers; ++controller) {
            ParamID id = 0;
            // Only event bus 0 is asked. An assignment to an ID outside ids gets -1 from slotOf
            // and stays unmapped.
            if (mapping->getMidiControllerAssignment(0, channel, controller, id) == kResultOk)
                controllerSlots[static_cast<size_t>(channel * kMidiControllers + controller)] =
                    slotOf(id);
        }
    }
    mapping->release();
}

int32 Vst2Wrapper::controllerSlot(int16 channel, int16 controller) const
{
    // The table is empty when readMidiMapping never ran, that is when the class has no event
    // input.
    if (channel < 0 || channel >= kMidiChannels || controller < 0 ||
        controller >= kMidiControllers || controllerSlots.empty())
        return -1;
    return controllerSlots[static_cast<size_t>(channel * kMidiControllers + controller)];
}

// Teardown runs in reverse of setUp: editor, deactivation, handler detached, terminate, then the
// interfaces, and the factory after everything it created.
Vst2Wrapper::~Vst2Wrapper()
{
    // A host that closes the effect with its editor open: the editor goes first.
    editor.reset();
    if (initialized)
        suspend();
    if (controller)
        controller->setComponentHandler(nullptr);
    if (initialized)
        component->terminate();
    if (controller)
        controller->release();
    if (processor)
        processor->release();
    if (component)
        component->release();
    if (factory)
        factory->release();
}

// Linear search; -1 for an unknown ID, which the edit callbacks answer with kInvalidArgument.
int32 Vst2Wrapper::slotOf(ParamID id) const
{
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return static_cast<int32>(i);
    return -1;
}

// Searches the controller's current list by ID on each call, so titles and units are up to date.
// On a miss, info is reset, which gives the host an empty name and unit.
bool Vst2Wrapper::infoOf(int32 slot, ParameterInfo& info) const
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
        if (controller->getParameterInfo(i, info) == kResultOk && info.id == ids[slot])
            return true;
    info = ParameterInfo{};
    return false;
}

// Reentrant per thread: a thread that already holds the lock only raises the depth, while any
// other thread blocks on controllerLock until the outermost call on the holding thread ends.
Vst2Wrapper::ControllerCall::ControllerCall(Vst2Wrapper& wrapper) : w(wrapper)
{
    if (w.inControllerCall()) {
        ++w.controllerDepth;
        return;
    }
    w.controllerLock.lock();
    w.controllerThread = std::this_thread::get_id();
    w.controllerDepth = 1;
}

Vst2Wrapper::ControllerCall::~ControllerCall()
{
    // Only the outermost call releases the lock; inner ones just lower the depth.
    if (--w.controllerDepth > 0)
        return;
    std::vector<HostNote> notes;
    notes.swap(w.heldNotes);
    // The owner ID is cleared before the unlock. Clearing it afterwards could erase the ID of a
    // thread that had just taken the lock.
    w.controllerThread = std::thread::id();
    w.controllerLock.unlock();
    // Held notifications go to the host after the unlock, in the order they were raised, so a host
    // that answers by calling into the effect from another thread does not find the lock held.
    for (const HostNote& n : notes)
        w.callHost(n.opcode, n.index, 0, nullptr, n.opt);
}

bool Vst2Wrapper::inControllerCall() const
{
    return controllerThread.load() == std::this_thread::get_id();
}

// Inside a controller call the notification is queued and sent when the outermost call ends;
// otherwise it goes to the host at once.
void Vst2Wrapper::tellHost(int32_t opcode, int32_t index, float opt)
{
    if (inControllerCall())
        heldNotes.push_back({opcode, index, opt});
    else
        callHost(opcode, index, 0, nullptr, opt);
}

bool Vst2Wrapper::sizeWindow(int32 width, int32 height)
{
    if (!inControllerCall())
        return callHost(kHostSizeWindow, width, height) != 0;
    // The host is asked at once, for its answer, and without the lock: the editor that asks
    // waits for it and touches nothing meanwhile. What this thread has still to tell the host
    // stays its own.
    const int depth = controllerDepth;
    // The depth and held notes are saved, and the lock is released whatever the depth, then all
    // are restored, so the enclosing ControllerCall destructors find the state they left.
    std::vector<HostNote> notes;
    notes.swap(heldNotes);
    controllerThread = std::thread::id();
    controllerLock.unlock();
    const bool done = callHost(kHostSizeWindow, width, height) != 0;
    controllerLock.lock();
    controllerThread = std::this_thread::get_id();
    controllerDepth = depth;
    heldNotes.swap(notes);
    return done;
}

// The controller's values replace the table. toController is cleared because these values came
// from the controller; toProcessor is left to each caller.
void Vst2Wrapper::readControllerValues()
{
    for (size_t i = 0; i < ids.size(); ++i) {
        values[i] = controller->getParamNormalized(ids[i]);
        toController[i] = false;
    }
}

void Vst2Wrapper::syncController()
{
    ControllerCall call(*this);
    for (size_t i = 0; i < ids.size(); ++i)
        if (toController[i].exchange(false))
            controller->setParamNormalized(ids[i], values[i].load());
}

bool Vst2Wrapper::resume()
{
    if (active)
        return true;
    // The controller gets the host's pending values before processing starts.
    syncController();
    // The set-up uses the current maxBlock and sampleRate, so kEffSetSampleRate and
    // kEffSetBlockSize suspend and resume to apply new ones.
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    if (processor->setupProcessing(setup) != kResultOk ||
        component->setActive(true) != kResultOk) {
        // A VST 2 host plays on whatever the answer, and a destructive editor would write back
        // silence over the musician's audio: the input goes through unprocessed instead, as
        // the class itself passes it after a refused activation.
        passing = true;
        // The message is printed once per wrapper, however many resumes are refused.
        if (!refusalTold) {
            refusalTold = true;
            std::fprintf(stderr,
                         "%s: cannot run at %.10g Hz; input channel 0 passes through "
                         "unprocessed until it is resumed at a rate it runs at\n",
                         effectName.c_str(), sampleRate);
        }
        return false;
    }
    passing = false;
    processor->setProcessing(true);
    // Latency is read again after activation, when the class may report a different value.
    effect.delay = static_cast<int32_t>(processor->getLatencySamples());
    active = true;
    return true;
}

void Vst2Wrapper::suspend()
{
    // Cleared even when not active, so a suspend also ends the pass-through of a refused
    // activation.
    passing = false;
    if (!active)
        return;
    active = false;
    processor->setProcessing(false);
    component->setActive(false);
}

int32 Vst2Wrapper::currentProgram() const
{
    if (programSlot < 0 || programSteps == 0)
        return 0;
    // Rounds the normalized value to the nearest step. Example: 3 steps and a value of 0.66 give
    // floor(1.98 + 0.5) = 2; the clamp keeps the result in 0..programSteps.
    const int32 p = static_cast<int32>(std::floor(values[programSlot] * programSteps + 0.5));
    return std::clamp<int32>(p, 0, programSteps);
}

bool Vst2Wrapper::setProgram(int32 program)
{
    if (program < 0 || program >= effect.num_programs)
        return false;
    // Without a program parameter, program 0 is the only valid one, and accepting it changes
    // nothing.
    if (programSlot < 0)
        return true;
    ControllerCall call(*this);
    // Pending host values reach the controller before the program, so a program that sets other
    // parameters is not overwritten by older values.
    syncController();
    // Example: program 2 of 3 steps is 2 / 3 = 0.667.
    const ParamValue v = programSteps > 0 ? static_cast<ParamValue>(program) / programSteps : 0.0;
    values[programSlot] = v;
    // The controller is told directly, so toController stays clear; toProcessor carries the change
    // to the next block.
    controller->setParamNormalized(ids[programSlot], v);
    toProcessor[programSlot] = true;
    return true;
}

bool Vst2Wrapper::programName(int32 program, char* text) const
{
    if (!text || program < 0 || program >= effect.num_programs)
        return false;
    // Without a program parameter, the single program's name is the one the host set through
    // kEffSetProgramName.
    if (programSlot < 0) {
        copyText(text, ownProgramName, kProgramNameSize);
        return true;
    }
    String128 name{};
    const ParamValue v = programSteps > 0 ? static_cast<ParamValue>(program) / programSteps : 0.0;
    if (controller->getParamStringByValue(ids[programSlot], v, name) != kResultOk)
        return false;
    // 128 is the length of a String128.
    copyText(text, toUtf8(name, 128), kProgramNameSize);
    return true;
}

intptr_t Vst2Wrapper::getChunk(void** data)
{
    if (!data)
        return 0;
    syncController();
    // A fresh stream on each call. The address the host gets stays valid until the next getChunk
    // or the wrapper's destruction, when the member releases it.
    chunk = std::make_unique<MemoryStream>();
    if (component->getState(chunk.get()) != kResultOk || chunk->getSize() <= 0)
        return 0;
    *data = chunk->getData();
    return static_cast<intptr_t>(chunk->getSize());
}

intptr_t Vst2Wrapper::setChunk(const void* data, intptr_t size)
{
    if (!data || size <= 0)
        return 0;
    // Read in place: the stream does not own or grow the host's memory.
    MemoryStream stream(const_cast<void*>(data), static_cast<TSize>(size));
    ControllerCall call(*this);
    // Edits the class reports while it restores (every value the restore changed) are meant for
    // a VST 3 host that keeps a copy of each value and queues the edits for the processor. Here
    // the processor takes the chunk itself, the host's pending values are dropped and the values
    // are read anew below, which VST 2 hosts read back with getParameter; a VST 2 host would
    // record such edits as automation or mark its project changed.
    struct Restoring
    {
        bool& flag;
        explicit Restoring(bool& f) : flag(f) { flag = true; }
        ~Restoring() { flag = false; }
    } restoring(settingChunk);
    if (component->setState(&stream) != kResultOk)
        return 0;
    // Rewound so that the controller reads the same bytes from their start after the component has
    // read them.
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState(&stream);
    // Values are read from the controller, not kept from before, so getParameter returns the
    // restored ones.
    readControllerValues();
    // The restored state wins over values the host set before it.
    for (size_t i = 0; i < ids.size(); ++i)
        toProcessor[i] = false;
    return 1;
}

bool Vst2Wrapper::takesArrangements(const Vst2SpeakerArrangement* in,
                                    const Vst2SpeakerArrangement* out) const
{
    // Accepts mono for one channel and stereo for two, each with an exact channel count; any other
    // count never matches, and a null arrangement is refused.
    auto isOwn = [](const Vst2SpeakerArrangement* arr, int32 channels) {
        return arr && arr->numChannels == channels &&
               ((channels == 1 && arr->type == kVst2ArrangementMono) ||
                (channels == 2 && arr->type == kVst2ArrangementStereo));
    };
    return isOwn(in, inputChannels) && isOwn(out, outputChannels);
}

intptr_t Vst2Wrapper::canDo(const char* what) const
{
    if (!what)
        return 0;
    // "2in2out" is claimed only when both sides are stereo; the MIDI strings are claimed only with
    // an event input; anything else gets 0.
    const bool stereo = inputChannels == 2 && outputChannels == 2;
    if (std::strcmp(what, "plugAsChannelInsert") == 0 || std::strcmp(what, "plugAsSend") == 0 ||
        std::strcmp(what, "receiveVstTimeInfo") == 0 ||
        (stereo && std::strcmp(what, "2in2out") == 0))
        return 1;
    if (std::strcmp(what, "receiveVstEvents") == 0 ||
        std::strcmp(what, "receiveVstMidiEvent") == 0)
        return receivesMidi ? 1 : 0;
    return 0;
}

intptr_t Vst2Wrapper::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt)
{
    // text is ptr read as a char buffer; each case that writes through it checks ptr first.
    auto* text = static_cast<char*>(ptr);
    const bool validParam = index >= 0 && index < numParams;
    switch (opcode) {
    case kEffOpen:
        return 0;
    case kEffClose:
        // The wrapper is deleted here, and the case returns at once without touching a member.
        delete this;
        return 1;
    case kEffSetProgram:
        if (value >= 0 && value < effect.num_programs)
            setProgram(static_cast<int32>(value));
        return 0;
    case kEffGetProgram:
        return currentProgram();
    case kEffSetProgramName:
        // A name is stored only without a program parameter, since the program names otherwise
        // come from the class. strnlen reads at most 23 characters of the host's text.
        if (ptr && programSlot < 0)
            copyText(ownProgramName, std::string(text, strnlen(text, kProgramNameSize - 1)),
                     kProgramNameSize);
        return 0;
    case kEffGetProgramName:
        return programName(currentProgram(), text) ? 1 : 0;
    case kEffGetProgramNameIndexed:
        return programName(index, text) ? 1 : 0;
    case kEffGetParamLabel:
    case kEffGetParamName:
    case kEffGetParamDisplay: {
        if (!ptr)
            return 0;
        // Cleared first, so the host finds an empty string after an invalid index or a failed
        // lookup.
        text[0] = '\0';
        if (!validParam)
            return 0;
        if (opcode == kEffGetParamDisplay) {
            String128 shown{};
            // The display is the class's text for the current value in the table, cut to 7 bytes
            // plus the terminator.
            if (controller->getParamStringByValue(ids[index], values[index].load(), shown) ==
                kResultOk)
                copyText(text, toUtf8(shown, 128), kParamTextSize);
            return 0;
        }
        ParameterInfo info{};
        // A failed lookup leaves info reset, so the host gets an empty name or unit.
        infoOf(index, info);
        copyText(text, toUtf8(opcode == kEffGetParamName ? info.title : info.units, 128),
                 kParamTextSize);
        return 0;
    }
    case kEffCanBeAutomated: {
        ParameterInfo info{};
        return validParam && infoOf(index, info) && (info.flags & ParameterInfo::kCanAutomate)
                   ? 1
                   : 0;
    }
    case kEffSetSampleRate:
        // A host that resumed the effect, whether it runs or passes its input through, has it
        // resumed at the new rate.
        if (std::isfinite(opt) && opt > 0.f) {
            // A refused effect that passes its input counts as resumed, so it is tried again at
            // the new rate.
            const bool wasResumed = active.load() || passing.load();
            suspend();
            sampleRate = opt;
            if (wasResumed)
                resume();
        }
        return 0;
    case kEffSetBlockSize:
        // The upper bound matters because value is an intptr_t, which can be wider than int32.
        if (value > 0 && value <= INT32_MAX) {
            const bool wasResumed = active.load() || passing.load();
            suspend();
            maxBlock = static_cast<int32>(value);
            if (wasResumed)
                resume();
        }
        return 0;
    case kEffMainsChanged:
        // A VST 2 host cannot be refused; the answer to a resume (1: running, 0: the class
        // refused its set-up or activation, and the effect passes its input through) is there
        // for a host that reads it.
        if (value)
            return resume() ? 1 : 0;
        suspend();
        return 0;
    case kEffEditGetRect: {
        // Without an editor the host gets no rectangle.
        if (!ptr)
            return 0;
        ControllerCall call(*this);
        // The editor writes the rectangle pointer into the host's slot; otherwise the slot is set
        // to null.
        if (editor && editor->getRect(static_cast<vst_rect**>(ptr)))
            return 1;
        *static_cast<void**>(ptr) = nullptr;
        return 0;
    }
    case kEffEditOpen: {
        // ptr: the host's X11 window.
        ControllerCall call(*this);
        return editor && editor->open(ptr) ? 1 : 0;
    }
    case kEffEditClose: {
        ControllerCall call(*this);
        if (editor)
            editor->close();
        return 0;
    }
    case kEffEditIdle: {
        ControllerCall call(*this);
        // The idle call also drains pending host values to the controller, so an open editor
        // follows automation.
        syncController();
        if (editor)
            editor->idle();
        return 0;
    }
    case kEffGetChunk:
        return getChunk(static_cast<void**>(ptr));
    case kEffSetChunk:
        return setChunk(ptr, value);
    case kEffProcessEvents:
        // Called on: audio thread, before the call the events belong to.
        if (!receivesMidi)
            return 0;
        // Messages stay until the next processReplacing or process call hands them on and dropMidi
        // clears them.
        midi->receive(static_cast<const Vst2Events*>(ptr));
        return 1;
    case kEffGetPlugCategory:
        return kCategoryEffect;
    case kEffSetSpeakerArrangement:
        // Hosts ask for the arrangement they mean to use and adapt to a refusal; the effect has
        // one, which it takes, and refuses any other.
        return takesArrangements(reinterpret_cast<const Vst2SpeakerArrangement*>(value),
                                 static_cast<const Vst2SpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case kEffGetEffectName:
        if (!ptr)
            return 0;
        copyText(text, effectName, kEffectNameSize);
        return 1;
    case kEffGetVendorString:
        if (!ptr)
            return 0;
        copyText(text, vendorName, kVendorSize);
        return 1;
    case kEffGetProductString:
        if (!ptr)
            return 0;
        copyText(text, effectName, kProductSize);
        return 1;
    case kEffGetVendorVersion:
        return effect.version;
    case kEffCanDo:
        return canDo(static_cast<const char*>(ptr));
    case kEffGetTailSize: {
        // 0 asks for the host's default; 1 means no tail.
        const uint32 tail = processor->getTailSamples();
        // Tails longer than INT32_MAX samples are reported as INT32_MAX.
        return tail == 0 ? 1 : static_cast<intptr_t>(std::min<uint32>(tail, INT32_MAX));
    }
    case kEffGetVstVersion:
        return kVstVersion;
    default:
        return 0;
    }
}

void Vst2Wrapper::setParameter(uint32_t index, float value)
{
    // Only host parameters are reachable; the program slot lies at numParams and is set through
    // kEffSetProgram.
    if (index >= static_cast<uint32_t>(numParams) || std::isnan(value))
        return;
    // Hosts send back the values they read (after a chunk, on every automation block): a value
    // the parameter already has changes nothing, not even by a float's rounding of it.
    const float v = std::clamp(value, 0.f, 1.f);
    // The table's double is compared after narrowing it to float. Example: a host that sends back
    // 0.1f, stored earlier as 0.100000001490116, matches and sets no flags.
    if (static_cast<float>(values[index].load()) == v)
        return;
    // The store and the flags are atomic, so this can run on any thread while the audio thread
    // reads the table.
    values[index] = v;
    toProcessor[index] = true;
    toController[index] = true;
}

float Vst2Wrapper::getParameter(uint32_t index)
{
    return index < static_cast<uint32_t>(numParams) ? static_cast<float>(values[index].load())
                                                    : 0.f;
}

void Vst2Wrapper::readTransport()
{
    const auto* time = reinterpret_cast<const Vst2TimeInfo*>(callHost(kHostGetTime, 0,
                                                                      kVst2TimeAsked));
    // The host's record is copied, so later pieces do not rely on the host's pointer. Without a
    // record, blocks get no process context.
    timed = time != nullptr;
    if (timed)
        transport = *time;
}

void Vst2Wrapper::processBlock(const float* const* inputs, float** outputs, int32 frames,
                               int32 first, int32 total)
{
    // The changes are rebuilt for each piece. Host values go only into the first piece of a call,
    // because exchange clears their flags; later pieces carry only MIDI points.
    changes->clear();
    for (size_t i = 0; i < ids.size(); ++i)
        if (toProcessor[i].exchange(false))
            changes->add(ids[i], 0, values[i].load());
    if (receivesMidi) {
        notes->clear();
        // Mapped controllers become points at their offsets; the host reads the new value.
        midi->handOn(first, frames, total, *notes,
                     [this](int16 channel, int16 controller, ParamValue value, int32 offset) {
                         // Unmapped controllers and channels out of range get -1 here and are
                         // dropped.
                         const int32 slot = controllerSlot(channel, controller);
                         if (slot < 0)
                             return;
                         changes->add(ids[static_cast<size_t>(slot)], offset, value);
                         // Stored as a float, as setParameter stores host values, so a host that
                         // echoes the value back finds it unchanged.
                         values[slot] = static_cast<float>(value);
                         toController[slot] = true;
                     });
    }
    if (timed)
        contextFromTime(transport, sampleRate, first, context);

    AudioBusBuffers in{};
    in.numChannels = inputChannels;
    // The cast is needed because the bus buffers take non-const channel pointers; the input is
    // only read.
    in.channelBuffers32 = const_cast<float**>(inputs);
    AudioBusBuffers out{};
    out.numChannels = outputChannels;
    out.channelBuffers32 = outputs;

    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // A class without input channels gets no input bus at all.
    data.numInputs = inputChannels > 0 ? 1 : 0;
    data.numOutputs = 1;
    data.inputs = inputChannels > 0 ? &in : nullptr;
    data.outputs = &out;
    data.inputParameterChanges = changes.get();
    data.inputEvents = receivesMidi ? notes.get() : nullptr;
    data.processContext = timed ? &context : nullptr;
    processor->process(data);
}

bool Vst2Wrapper::channelsPresent(const float* const* inputs, float* const* outputs) const
{
    // Every announced channel needs a buffer, and the pointer arrays themselves must be present
    // when channels exist.
    if (!outputs || (inputChannels > 0 && !inputs))
        return false;
    for (int32 c = 0; c < inputChannels; ++c)
        if (!inputs[c])
            return false;
    for (int32 c = 0; c < outputChannels; ++c)
        if (!outputs[c])
            return false;
    return true;
}

void Vst2Wrapper::processReplacing(const float* const* inputs, float** outputs, int32_t frames)
{
    if (!outputs || frames <= 0) {
        // Every path ends in dropMidi, so the messages of one call never reach the next.
        dropMidi();
        return;
    }
    const bool present = channelsPresent(inputs, outputs);
    // A refused activation passes input channel 0 through instead of writing silence.
    if (!active && passing && present) {
        passInput(inputs, outputs, frames, false);
        dropMidi();
        return;
    }
    // A host that leaves out a channel's buffer gets silence where it gave one.
    if (!active || !present) {
        for (int32 c = 0; c < outputChannels; ++c)
            if (outputs[c])
                std::fill(outputs[c], outputs[c] + frames, 0.f);
        dropMidi();
        return;
    }
    readTransport();
    // Blocks longer than the host announced go through in pieces the processor was set up for.
    const float* in[VST_MAX_CHANNELS];
    float* out[VST_MAX_CHANNELS];
    for (int32 done = 0; done < frames;) {
        const int32 n = std::min(frames - done, maxBlock);
        for (int32 c = 0; c < inputChannels; ++c)
            in[c] = inputs[c] + done;
        for (int32 c = 0; c < outputChannels; ++c)
            out[c] = outputs[c] + done;
        processBlock(in, out, n, done, frames);
        done += n;
    }
    dropMidi();
}

void Vst2Wrapper::process(const float* const* inputs, float** outputs, int32_t frames)
{
    // process adds to the host's output, so on the early return below the host's buffers are left
    // as they are and no silence is written.
    const bool present = frames > 0 && channelsPresent(inputs, outputs);
    if (!active && passing && present) {
        passInput(inputs, outputs, frames, true);
        dropMidi();
        return;
    }
    if (!present || !active) {
        dropMidi();
        return;
    }
    readTransport();
    const float* in[VST_MAX_CHANNELS];
    float* own[VST_MAX_CHANNELS];
    for (int32 c = 0; c < outputChannels; ++c)
        own[c] = accumulate.data() + static_cast<size_t>(c) * kScratchFrames;
    for (int32 done = 0; done < frames;) {
        // Also held to the scratch size. Example: 600 frames with maxBlock 512 give pieces of 256,
        // 256 and 88.
        const int32 n = std::min({frames - done, maxBlock, kScratchFrames});
        for (int32 c = 0; c < inputChannels; ++c)
            in[c] = inputs[c] + done;
        processBlock(in, own, n, done, frames);
        for (int32 c = 0; c < outputChannels; ++c)
            for (int32 i = 0; i < n; ++i)
                outputs[c][done + i] += own[c][i];
        done += n;
    }
    dropMidi();
}

void Vst2Wrapper::passInput(const float* const* inputs, float** outputs, int32 frames,
                            bool adding) const
{
    // Sample by sample, so that an output that shares its buffer with the input (in place)
    // takes each input sample before it is written over.
    for (int32 i = 0; i < frames; ++i) {
        // Input channel 0 feeds every output channel; without an input, replacing writes silence
        // and adding changes nothing.
        const float x = inputChannels > 0 ? inputs[0][i] : 0.f;
        for (int32 c = 0; c < outputChannels; ++c)
            outputs[c][i] = adding ? outputs[c][i] + x : x;
    }
}

void Vst2Wrapper::dropMidi()
{
    if (receivesMidi)
        midi->clear();
}

tresult PLUGIN_API Vst2Wrapper::beginEdit(ParamID id)
{
    const int32 slot = slotOf(id);
    if (slot < 0)
        return kInvalidArgument;
    // The program slot is not a host parameter, so its edits are not reported; during setChunk
    // nothing is reported.
    if (slot < numParams && !settingChunk)
        tellHost(kHostBeginEdit, slot);
    return kResultOk;
}

tresult PLUGIN_API Vst2Wrapper::performEdit(ParamID id, ParamValue valueNormalized)
{
    const int32 slot = slotOf(id);
    if (slot < 0 || std::isnan(valueNormalized))
        return kInvalidArgument;
    // Out-of-range values are clamped, while NaN was refused above, so the table always holds
    // values in 0..1.
    const double v = std::clamp(valueNormalized, 0.0, 1.0);
    values[slot] = v;
    // The processor is flagged even while a chunk is set; setChunk clears these flags when it
    // ends.
    toProcessor[slot] = true;
    if (slot < numParams && !settingChunk)
        tellHost(kHostAutomate, slot, static_cast<float>(v));
    return kResultOk;
}

tresult PLUGIN_API Vst2Wrapper::endEdit(ParamID id)
{
    const int32 slot = slotOf(id);
    if (slot < 0)
        return kInvalidArgument;
    if (slot < numParams && !settingChunk)
        tellHost(kHostEndEdit, slot);
    return kResultOk;
}

tresult PLUGIN_API Vst2Wrapper::restartComponent(int32 flags)
{
    if (flags & (kParamValuesChanged | kParamTitlesChanged)) {
        // The controller took new values by itself (a program, a restored state): the host
        // reads them anew, and values it set before no longer reach the processor.
        readControllerValues();
        // Only host parameters lose their pending values; a program change already flagged for the
        // processor keeps its flag.
        for (int32 i = 0; i < numParams; ++i)
            toProcessor[i] = false;
        tellHost(kHostUpdateDisplay);
    }
    if (flags & kLatencyChanged) {
        // The new latency goes into the effect description before the host is told that its inputs
        // or outputs changed.
        effect.delay = static_cast<int32_t>(processor->getLatencySamples());
        tellHost(kHostIoChanged);
    }
    return kResultOk;
}

} // namespace Vst
} // namespace Steinberg
