/*
 * Implements one object that is both the VST 3 audio processor and its edit controller. Four bus
 * lists (audio and event, input and output) are filled by the add helpers, and the IComponent and
 * IAudioProcessor bus queries read them through getBusList. initialize and terminate pair up
 * through the initialized flag, and terminate empties the bus lists before the controller base
 * runs. setupProcessing keeps the host's setup only for 32-bit samples. queryInterface answers the
 * component and processor interfaces ahead of EditController.
 */
#include "vst3/singlecomponenteffect.h"

#include "pluginterfaces/vst/vstspeaker.h"

namespace Steinberg {
namespace Vst {

SingleComponentEffect::SingleComponentEffect()
    : audioInputs(kAudio, kInput), audioOutputs(kAudio, kOutput), eventInputs(kEvent, kInput),
      eventOutputs(kEvent, kOutput)
{
    // Until the host's first setupProcessing: 44.1 kHz, 1024 samples, real time, 32-bit.
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect() = default;

namespace {

// The list holds the one reference to each bus; the raw pointer returned stays valid while the
// bus is in the list.
template <typename BusClass, typename... Args>
BusClass* appendBus(BusList& list, Args... args)
{
    auto* bus = new BusClass(args...);
    // The false adopts the reference the new bus starts with instead of adding one, so clearing
    // the list is what frees the bus.
    list.push_back(IPtr<Bus>(bus, false));
    return bus;
}

} // namespace

AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr,
                                               BusType busType, int32 flags)
{
    // The bus constructors take the arrangement (or the channel count for event buses) after type
    // and flags, an order unlike the public add signatures.
    return appendBus<AudioBus>(audioInputs, name, busType, flags, arr);
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr,
                                                BusType busType, int32 flags)
{
    return appendBus<AudioBus>(audioOutputs, name, busType, flags, arr);
}

EventBus* SingleComponentEffect::addEventInput(const TChar* name, int32 channels,
                                               BusType busType, int32 flags)
{
    return appendBus<EventBus>(eventInputs, name, busType, flags, channels);
}

EventBus* SingleComponentEffect::addEventOutput(const TChar* name, int32 channels,
                                                BusType busType, int32 flags)
{
    return appendBus<EventBus>(eventOutputs, name, busType, flags, channels);
}

tresult SingleComponentEffect::removeAudioBusses()
{
    // Clearing drops the lists' only references, so pointers returned earlier by addAudioInput and
    // addAudioOutput no longer point at live buses.
    audioInputs.clear();
    audioOutputs.clear();
    return kResultOk;
}

tresult SingleComponentEffect::removeEventBusses()
{
    eventInputs.clear();
    eventOutputs.clear();
    return kResultOk;
}

tresult SingleComponentEffect::removeAllBusses()
{
    // Both calls always answer kResultOk, so their results need no check.
    removeAudioBusses();
    removeEventBusses();
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
    // The controller base only notices a repeated call when the host passes a context; a host
    // passing none twice would otherwise get a second set of buses and parameters.
    if (initialized)
        return kResultFalse;
    tresult result = EditController::initialize(context);
    // The flag is set only on success, so an initialize that failed can be tried again.
    if (result == kResultOk)
        initialized = true;
    return result;
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
    // Buses go and the flag drops before the base terminates, so the next initialize starts with
    // empty lists even if the base's terminate fails.
    removeAllBusses();
    initialized = false;
    return EditController::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID /*classId*/)
{
    // Processor and controller are this one object: there is no separate controller class.
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode /*mode*/)
{
    return kNotImplemented;
}

BusList* SingleComponentEffect::getBusList(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &audioInputs : &audioOutputs;
    if (type == kEvent)
        return dir == kInput ? &eventInputs : &eventOutputs;
    // An unknown media type gives no list: getBusCount answers 0 for it, and the index-taking
    // calls answer kInvalidArgument.
    return nullptr;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
    BusList* list = getBusList(type, dir);
    return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir,
                                                     int32 index, BusInfo& info)
{
    BusList* list = getBusList(type, dir);
    // The index is checked as int32 before the cast to size_t, so a negative index is refused
    // instead of wrapping to a huge one.
    if (!list || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    // Type and direction come from the request; the bus's getInfo decides whether the call
    // succeeds.
    info.mediaType = type;
    info.direction = dir;
    return (*list)[static_cast<size_t>(index)]->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo& /*inInfo*/,
                                                         RoutingInfo& /*outInfo*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir,
                                                      int32 index, TBool state)
{
    BusList* list = getBusList(type, dir);
    if (!list || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    (*list)[static_cast<size_t>(index)]->setActive(state);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool /*state*/)
{
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState(IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState(IBStream* /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs,
                                                             int32 numIns,
                                                             SpeakerArrangement* outputs,
                                                             int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    // Asking for more arrangements than there are buses is refused before any bus changes. With
    // two audio inputs, numIns 1 sets only the first, and numIns 3 changes nothing and answers
    // kResultFalse.
    if (numIns > static_cast<int32>(audioInputs.size()) ||
        numOuts > static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kInvalidArgument;
    // The cast holds as long as the audio lists are filled only through addAudioInput and
    // addAudioOutput. Buses past numIns or numOuts keep their arrangement.
    for (int32 i = 0; i < numIns; ++i)
        static_cast<AudioBus*>(audioInputs[static_cast<size_t>(i)].get())
            ->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        static_cast<AudioBus*>(audioOutputs[static_cast<size_t>(i)].get())
            ->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index,
                                                            SpeakerArrangement& arr)
{
    BusList* list = getBusList(kAudio, dir);
    if (!list || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    // Only audio buses have arrangements, so event lists are never consulted here.
    arr = static_cast<AudioBus*>((*list)[static_cast<size_t>(index)].get())->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    // 64-bit processing is refused, and setupProcessing refuses any setup that asks for it.
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples()
{
    return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    // A refused setup leaves the previous one in place, which is the constructor's 44.1 kHz,
    // 1024-sample default until a setup is first accepted.
    processSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool /*state*/)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::process(ProcessData& /*data*/)
{
    return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples()
{
    return kNoTail;
}

uint32 PLUGIN_API SingleComponentEffect::addRef()
{
    // The answer is the count after the increment.
    return static_cast<uint32>(FUnknownPrivate::atomicAdd(refCount, 1));
}

uint32 PLUGIN_API SingleComponentEffect::release()
{
    const int32 left = FUnknownPrivate::atomicAdd(refCount, -1);
    if (left == 0)
        delete this;
    return static_cast<uint32>(left);
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IComponent::iid)) {
        // The reference added here belongs to the caller that receives the pointer and is given
        // back through release.
        addRef();
        *obj = static_cast<IComponent*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid)) {
        addRef();
        *obj = static_cast<IAudioProcessor*>(this);
        return kResultOk;
    }
    // Every other interface ID, FUnknown's included, is answered by the controller base.
    return EditController::queryInterface(iid, obj);
}

} // namespace Vst
} // namespace Steinberg
