/*
 * Wraps a CPlugIn as a VST3 single-component effect: it builds host parameters from the plug-in's
 * controls, moves state between host streams and the plug-in, and runs the audio path. Host
 * parameter changes arrive on the audio thread in process, where doControlUpdate sets the
 * plug-in's values and mirrors them into atomic shown values. Restores from other threads are read
 * whole into a PendingControlWrites and published through a three-slot ControlWriteHandoff. The
 * audio thread takes them at the start of each block, or the publisher applies them itself while
 * the processor is inactive. getState reads the mirrors plus any writes not yet applied, and
 * processAudio either bypasses, hands the plug-in whole blocks, or runs it sample by sample with
 * events at their offsets.
 */
#include "VSTProcessor.h"

#include "LogParameter.h"
#include "PeakParameter.h"
#include "SorbelPluginFactory.h"
#include "VoltOctaveParameter.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "public.sdk/source/vst/vstparameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// The product's fixed class id.
FUID Processor::cid(0x5A1C7E42, 0x9B3D4F60, 0xA8E21D7C, 0x3F6B0915);

namespace {

// The parameter of a list control. A normalized value between two entries stands for the entry
// the plug-in rounds it to, floor(v * (entries - 1) + 0.5), where the SDK's list takes
// floor(v * entries): so the editor's selector and its text, the host's display and the sound
// name the same entry wherever a drag or an automation curve leaves the value.
class ListParameter : public StringListParameter
{
public:
    using StringListParameter::StringListParameter;
    // Example with three entries (stepCount 2) and v = 0.7: 0.7 * 2 + 0.5 = 1.9, which floors to
    // entry 1, where floor(v * entries) would give floor(2.1) = 2.
    ParamValue toPlain(ParamValue normalized) const SMTG_OVERRIDE
    {
        // NaN, zero and negative values all fail the test and give entry 0, as does a list without
        // steps; values above 1 are capped at the last entry on the next line.
        if (info.stepCount <= 0 || !(normalized > 0.0))
            return 0;
        return std::floor(std::min(normalized, 1.0) * info.stepCount + 0.5);
    }
};

// Framework texts become UTF-16 one byte to one character, cut to what the target holds.
void toTChar(const char* text, String128 out)
{
    // At most 127 characters are copied, so the terminator at index 127 still fits a String128; a
    // null text gives an empty string.
    size_t i = 0;
    if (text)
        for (; i < 127 && text[i]; ++i)
            out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// Only these kinds become automatable host parameters; meters get a read-only parameter of their
// own, and every other kind gets no parameter at all, leaving a gap among the ids.
bool isHostParameterKind(unsigned kind)
{
    return kind == kCtrlContinuous || kind == kCtrlListChoice || kind == kCtrlContinuousAlt1 ||
           kind == kCtrlContinuousAlt2;
}

double clampUnit(double v)
{
    // A NaN fails both comparisons and comes back unchanged, so doControlUpdate drops non-finite
    // values before calling this.
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// The component state's field for one control, by its value type; none for value type 4.
enum class Field { None, Int32, Float32, Float64, UInt32 };

// A control whose value type is none of these four has no bytes in the component state, neither
// read nor written.
Field fieldOf(const CUICtrl* ctrl)
{
    switch (ctrl->valueType) {
    case kValueInt:
        return Field::Int32;
    case kValueFloat:
        return Field::Float32;
    case kValueDouble:
        return Field::Float64;
    case kValueUnsigned:
        return Field::UInt32;
    default:
        return Field::None;
    }
}

// Reads one control field; false when the stream ends.
bool readField(IBStreamer& s, Field field, double& value)
{
    // Each width is widened into a double without loss; Field::None reads nothing and reports
    // success, so a control without a field does not end the read.
    switch (field) {
    case Field::Int32: {
        int32 v = 0;
        if (!s.readInt32(v))
            return false;
        value = v;
        return true;
    }
    case Field::Float32: {
        float v = 0.f;
        if (!s.readFloat(v))
            return false;
        value = v;
        return true;
    }
    case Field::Float64: {
        double v = 0.0;
        if (!s.readDouble(v))
            return false;
        value = v;
        return true;
    }
    case Field::UInt32: {
        uint32 v = 0;
        if (!s.readInt32u(v))
            return false;
        value = v;
        return true;
    }
    case Field::None:
        break;
    }
    return true;
}

int32 channelCountOf(SpeakerArrangement arr)
{
    return SpeakerArr::getChannelCount(arr);
}

// The highest sample rate a set-up may name.
constexpr double kMaxSampleRate = 1e6;

// A set-up's rate as the plug-in takes it, rounded to the nearest integer (a host's 44099.9999
// means 44100); 0 for a rate that is not a number, not above 0 or above kMaxSampleRate.
int hostRateOf(double rate)
{
    // The negated test also sends a NaN rate to 0, since every comparison with NaN is false.
    if (!(rate > 0.0 && rate <= kMaxSampleRate))
        return 0;
    return static_cast<int>(std::lround(rate));
}

// The plug-in's stated latency in whole samples.
uint32 latencyOf(const CPlugIn* plugIn)
{
    const float samples = plugIn->m_optionFloats[0];
    // 4294967040 is the largest float below 2^32, so the cast stays within uint32; below one
    // sample, or NaN, the latency is 0.
    return samples >= 1.f && samples < 4294967040.f ? static_cast<uint32>(samples) : 0;
}

// Writes samples [0, n) of channel c of the bus: a copy of channel 0 for channel 1, silence for
// any other; a channel without a buffer is passed over.
void completeChannel(AudioBusBuffers& bus, int32 c, int32 n)
{
    // Called for the output channels beyond those the plug-in served, so a stereo bus fed a mono
    // result still carries it on both sides.
    float* dst = bus.channelBuffers32[c];
    if (!dst)
        return;
    const float* first = bus.channelBuffers32[0];
    if (c == 1 && first) {
        // A host may hand the same buffer for both channels; copying it onto itself is then passed
        // over.
        if (dst != first)
            std::memmove(dst, first, sizeof(float) * static_cast<size_t>(n));
    } else {
        std::fill(dst, dst + n, 0.f);
    }
}

void silenceBus(AudioBusBuffers& bus, int32 n)
{
    // A bus without a buffer array, or a channel without a buffer, is left untouched.
    if (!bus.channelBuffers32)
        return;
    for (int32 c = 0; c < bus.numChannels; ++c)
        if (float* dst = bus.channelBuffers32[c])
            std::fill(dst, dst + n, 0.f);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Handoff
// ---------------------------------------------------------------------------------------------

void PendingControlWrites::allocate(size_t controls)
{
    // Values and presence flags are sized to the control count; a value counts only where its flag
    // is set.
    values.assign(controls, 0.f);
    present.assign(controls, 0);
    clear();
}

void PendingControlWrites::clear()
{
    // Values are kept and only the flags reset, so clearing does no allocation and can run on the
    // audio path.
    std::fill(present.begin(), present.end(), 0);
    hasBypass = false;
    hasJoystick = false;
}

void PendingControlWrites::mergeFrom(const PendingControlWrites& newer)
{
    // Newer entries overwrite older ones, entries absent from the newer set keep their older
    // values, and mismatched sizes are cut to the shorter. The serial is not merged; publish sets
    // it.
    for (size_t i = 0; i < values.size() && i < newer.values.size(); ++i) {
        if (newer.present[i]) {
            values[i] = newer.values[i];
            present[i] = 1;
        }
    }
    if (newer.hasBypass) {
        hasBypass = true;
        bypass = newer.bypass;
    }
    if (newer.hasJoystick) {
        hasJoystick = true;
        joystickX = newer.joystickX;
        joystickY = newer.joystickY;
    }
}

void ControlWriteHandoff::allocate(size_t controls)
{
    // The three slots of the exchange, plus the union of everything published since the reader
    // last caught up.
    for (PendingControlWrites* set : {&slots[0], &slots[1], &slots[2], &pending})
        set->allocate(controls);
}

// Writers call this under m_handoffWriter. The writer owns slot back, the reader owns slot front,
// and middle holds the third slot's index in its low two bits together with kFresh while it
// carries writes the reader has not taken.
void ControlWriteHandoff::publish(const PendingControlWrites& writes)
{
    // Once the reader has applied every published set, the union starts over.
    if (caughtUp())
        pending.clear();
    ++published;
    pending.mergeFrom(writes);

    // A set the reader has not taken is taken back (our free slot goes in its place, not fresh,
    // so the reader passes it by) and the new writes go on top of it.
    int target = back;
    int current = middle.load(std::memory_order_acquire);
    // Example: front 0, middle 1|kFresh, back 2. The exchange leaves middle at 2 and the writer
    // holds slot 1, which still has the untaken writes; the new writes merge onto it and the final
    // exchange puts 1|kFresh back, so back is 2 again.
    if ((current & kFresh) &&
        middle.compare_exchange_strong(current, back, std::memory_order_acq_rel,
                                       std::memory_order_acquire))
        target = current & 3;
    else
        slots[target].clear();
    slots[target].mergeFrom(writes);
    // The set carries the newest serial and holds every earlier untaken write, so applying it
    // alone brings applied up to published.
    slots[target].serial = published;
    // back becomes whatever middle held: the writer's own slot after a swap-back, or else the slot
    // the reader last gave up.
    back = middle.exchange(target | kFresh, std::memory_order_acq_rel) & 3;
}

PendingControlWrites* ControlWriteHandoff::take()
{
    // The cheap load avoids an exchange on every block when nothing is new.
    if (!(middle.load(std::memory_order_acquire) & kFresh))
        return nullptr;
    // The writer may have taken the set back in the meantime: what comes out is then not fresh.
    const int got = middle.exchange(front, std::memory_order_acq_rel);
    // The reader hands its old front over without kFresh, so a writer never takes it back, and
    // from here on it reads only slot front.
    front = got & 3;
    return (got & kFresh) ? &slots[front] : nullptr;
}

void ControlWriteHandoff::markApplied(const PendingControlWrites& set)
{
    // The release store pairs with the acquire load in caughtUp, so a writer that sees the serial
    // also sees the values the reader wrote before it.
    applied.store(set.serial, std::memory_order_release);
}

bool ControlWriteHandoff::caughtUp() const
{
    return applied.load(std::memory_order_acquire) == published;
}

// Called by getState under m_handoffWriter, which guards pending; the result is every write
// published and not yet confirmed applied.
const PendingControlWrites& ControlWriteHandoff::unapplied()
{
    if (caughtUp())
        pending.clear();
    return pending;
}

// ---------------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------------

Processor::Processor()
{
    // The joystick members start at 0.5; the values shown for the joystick come from the plug-in
    // in bindPlugIn, not from these.
    createPlugIn();
    m_joystickX = m_joystickY = 0.5;
    m_bypass = false;
}

Processor::Processor(CPlugIn* plugIn)
{
    // plugIn may be null; bindPlugIn then returns early, and initialize, setupProcessing or
    // setActive try the factory again.
    bindPlugIn(plugIn);
}

Processor::~Processor()
{
    // The program lists stop referring to this object before it goes; the plug-in is owned here
    // and deleted with it.
    for (auto& list : m_programLists)
        list->removeDependent(this);
    delete m_plugIn;
    m_plugIn = nullptr;
}

void Processor::createPlugIn()
{
    // The factory may return null, which leaves m_plugIn null.
    bindPlugIn(CSorbelPluginFactory::getSorbelPlugIn());
}

void Processor::bindPlugIn(CPlugIn* plugIn)
{
    m_plugIn = plugIn;
    if (!m_plugIn)
        return;
    // The plug-in is initialized before any of its options or values are read below.
    m_plugIn->initialize();
    m_latencySamples = latencyOf(m_plugIn);
    // The silence buffer holds two channels of kSilentFrames each and is only needed when the
    // plug-in takes no input.
    if (m_plugIn->m_outputOnly)
        m_silence.assign(2 * static_cast<size_t>(kSilentFrames), 0.f);
    m_sideChain = m_plugIn->m_optionInts[4] != 0;
    m_sampleAccurate = m_plugIn->m_optionInts[5] != 0;
    m_queueGranularity = m_plugIn->m_optionInts[6];

    // One atomic per control mirrors the plug-in's value for readers off the audio thread. The
    // values read right after initialize are kept as defaults, which readState uses in place of a
    // NaN.
    m_shownCount = static_cast<size_t>(m_plugIn->getControlCount());
    m_shownValues.reset(new std::atomic<float>[m_shownCount]);
    m_defaultValues.resize(m_shownCount);
    for (size_t i = 0; i < m_shownCount; ++i) {
        showControlValue(static_cast<int32>(i));
        m_defaultValues[i] = m_shownValues[i].load(std::memory_order_relaxed);
    }
    showJoystick();
    m_defaultJoystickX = m_shownJoystickX.load(std::memory_order_relaxed);
    m_defaultJoystickY = m_shownJoystickY.load(std::memory_order_relaxed);
    // The handoff is sized last, to the same count, so a position means the same control in every
    // set.
    m_handoff.allocate(m_shownCount);
}

FUnknown* Processor::createInstance(void* /*context*/)
{
    // The cast picks the IAudioProcessor base for the factory's FUnknown pointer.
    return static_cast<IAudioProcessor*>(new Processor);
}

tresult PLUGIN_API Processor::initialize(FUnknown* context)
{
    tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk)
        return result;

    // The output is always stereo; setBusArrangements may narrow an effect's buses to mono.
    addAudioOutput(STR16("Audio Output"), SpeakerArr::kStereo);
    // Without a plug-in yet, the buses are those of an effect; m_sideChain was read when the
    // plug-in was bound.
    if (!m_plugIn || !m_plugIn->m_outputOnly) {
        addAudioInput(STR16("AudioInput"), SpeakerArr::kStereo);
        if (m_sideChain)
            addAudioInput(STR16("AuxInput"), SpeakerArr::kStereo, kAux);
    }
    addEventInput(STR16("Event Input"), 16);

    // This covers a construction whose factory call gave null; the buses above were already added
    // by then.
    if (!m_plugIn)
        createPlugIn();
    if (m_plugIn) {
        createEventListAndQueues();
        // A control's parameter id is its list position, so doControlUpdate maps an id below the
        // control count straight back to the control.
        int32 count = m_plugIn->getControlCount();
        for (int32 i = 0; i < count; ++i)
            if (CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i)))
                addControlParameter(i, ctrl);
    }
    addFixedParameters();
    addUnitsAndPresets();
    return result;
}

// Meters become read-only PeakParameters recorded for updateMeters, unsigned controls become
// lists, and every other host kind becomes a range parameter with a log, volt-per-octave or linear
// curve.
void Processor::addControlParameter(int32 position, CUICtrl* ctrl)
{
    const auto id = static_cast<ParamID>(position);
    String128 title;
    toTChar(ctrl->label, title);
    String128 units;
    toTChar(ctrl->units, units);
    // The plug-in's current value is the parameter's starting value.
    const double value = m_plugIn->getParameterValue(static_cast<unsigned>(position));

    if (ctrl->kind == kCtrlMeter) {
        auto* meter = new PeakParameter(ParameterInfo::kIsReadOnly, id, title);
        meter->setNormalized(0.0);
        parameters.addParameter(meter);
        m_meterParams.push_back(position);
        return;
    }
    if (!isHostParameterKind(ctrl->kind))
        return;

    if (ctrl->valueType == kValueUnsigned) {
        auto* list = new ListParameter(
            title, id, nullptr, ParameterInfo::kCanAutomate | ParameterInfo::kIsList, 0);
        // Entries are read until getEnumString returns null; each comes in a new[] buffer that is
        // freed once copied.
        for (int k = 0;; ++k) {
            char* entry = getEnumString(ctrl->enumList, k);
            if (!entry)
                break;
            String128 text;
            toTChar(entry, text);
            list->appendString(text);
            delete[] entry;
        }
        // The host sees the entry the plug-in holds (a fresh amplifier: its loudspeaker).
        ParamValue current = clampUnit(list->toNormalized(value));
        list->getInfo().defaultNormalizedValue = current;
        list->setNormalized(current);
        parameters.addParameter(list);
        return;
    }

    Parameter* param = nullptr;
    const double low = ctrl->lowLimit;
    const double high = ctrl->highLimit;
    // The log curve is checked before the volt-per-octave one, so it wins when a control sets both
    // flags.
    if (ctrl->logScale)
        param = new LogParameter(title, id, units, low, high, value, 0,
                                 ParameterInfo::kCanAutomate, 0);
    else if (ctrl->voltOctave)
        param = new VoltOctaveParameter(title, id, units, low, high, value, 0,
                                        ParameterInfo::kCanAutomate, 0);
    else
        param = new RangeParameter(title, id, units, low, high, value, 0,
                                   ParameterInfo::kCanAutomate, 0);
    // Integer controls show no decimals; others take their precision from the control's display
    // settings.
    param->setPrecision(ctrl->valueType == kValueInt ? 0 : ctrl->displayInts[16]);
    parameters.addParameter(param);
}

void Processor::addFixedParameters()
{
    // Every fixed parameter runs 0..1 with no units; a precision of -1 keeps the parameter's
    // default.
    auto add = [this](const char* name, ParamID id, double def, int32 flags, int32 precision) {
        String128 title;
        toTChar(name, title);
        auto* p = new RangeParameter(title, id, STR16(""), 0.0, 1.0, def, 0, flags, 0);
        if (precision >= 0)
            p->setPrecision(precision);
        parameters.addParameter(p);
    };
    if (m_plugIn) {
        add("VectorJoystick X", kParamJoystickX, 0.5, ParameterInfo::kCanAutomate, 2);
        add("VectorJoystick Y", kParamJoystickY, 0.5, ParameterInfo::kCanAutomate, 2);
        const char* labels[3] = {m_plugIn->m_buttonLabel1, m_plugIn->m_buttonLabel2,
                                 m_plugIn->m_buttonLabel3};
        // A button gets a parameter only when its label is non-empty, so its id may not exist;
        // doControlUpdate acts only on ids it receives.
        for (int b = 0; b < 3; ++b)
            if (labels[b] && labels[b][0])
                add(labels[b], kParamButton1 + static_cast<ParamID>(b), 0.0,
                    ParameterInfo::kCanAutomate, 0);
    }
    // The bypass flag lets the host drive this parameter from its own bypass control.
    add("Bypass", kParamBypass, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, -1);
    const struct
    {
        const char* name;
        ParamID id;
    } midi[] = {{"PitchBend", kParamPitchBend},
                {"MIDI Vol", kParamMidiVolume},
                {"MIDI Pan", kParamMidiPan},
                {"MIDI Mod Wheel", kParamModWheel},
                {"MIDI Expression", kParamMidiExpression},
                {"MIDI Channel Pressure", kParamChannelPressure},
                {"MIDI Sustain Pedal", kParamSustainPedal},
                {"All Notes Off", kParamAllNotesOff}};
    // Each of these feeds the plug-in through doControlUpdate as the MIDI message it names.
    for (const auto& m : midi)
        add(m.name, m.id, 0.0, ParameterInfo::kCanAutomate, 1);
}

void Processor::addUnitsAndPresets()
{
    // Rebuilt on every successful initialize, so that terminate and initialize again leave one
    // set of units.
    m_units.clear();
    String128 name;
    toTChar("RootUnit", name);
    // The root unit has id 1, no parent and no program list.
    m_units.push_back(IPtr<Unit>(new Unit(name, 1, 0, kNoProgramListId), false));

    bool anyPreset = false;
    // Once one named preset is found the rest are not inspected, since the or short-circuits.
    for (int k = 0; m_plugIn && k < kPresetSlots; ++k)
        anyPreset = anyPreset || (m_plugIn->m_presetNames[k] && m_plugIn->m_presetNames[k][0]);
    if (!anyPreset)
        return;
    toTChar("PresetsUnit", name);
    // The presets unit uses kParamPresets as its program list id, the same id as the
    // program-change parameter below.
    m_units.push_back(IPtr<Unit>(new Unit(name, 0, kNoParentUnitId, kParamPresets), false));

    toTChar("Factory Presets", name);
    auto* presets = new StringListParameter(
        name, kParamPresets, STR16(""), ParameterInfo::kIsProgramChange | ParameterInfo::kIsList,
        0);
    // Only named slots become entries, so an entry index can differ from its slot: for slots "A",
    // "" and "B" the entries are 0 = A and 1 = B.
    for (int k = 0; k < kPresetSlots; ++k) {
        const char* preset = m_plugIn->m_presetNames[k];
        if (preset && preset[0]) {
            toTChar(preset, name);
            presets->appendString(name);
        }
    }
    parameters.addParameter(presets);
}

tresult PLUGIN_API Processor::terminate()
{
    // A host may terminate an active processor: it ends inactive, so that a later set-up
    // reaches the plug-in.
    if (m_active)
        setActive(false);
    // initialize adds the meters again, so the list is emptied here to keep each meter once.
    m_meterParams.clear();
    releaseEventListAndQueues();
    return SingleComponentEffect::terminate();
}

tresult PLUGIN_API Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
    // A non-zero count with a null array is refused before either array is read.
    if (!m_plugIn || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kResultFalse;
    // The plug-in processes one or two channels: mono or stereo, the same in as out.
    bool accepted = m_plugIn->m_outputOnly
                        ? (numIns == 0 && numOuts == 1 && outputs[0] == SpeakerArr::kStereo)
                        : (numIns == 1 && numOuts == 1 && inputs[0] == outputs[0] &&
                           (outputs[0] == SpeakerArr::kMono || outputs[0] == SpeakerArr::kStereo));
    if (!accepted)
        return kResultFalse;
    // The base class records the accepted arrangement, which process reads back through
    // getBusArrangement.
    return SingleComponentEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API Processor::canProcessSampleSize(int32 symbolicSampleSize)
{
    // Only 32-bit float buffers are processed.
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Processor::getLatencySamples()
{
    return m_latencySamples;
}

tresult PLUGIN_API Processor::setupProcessing(ProcessSetup& setup)
{
    if (!m_plugIn)
        createPlugIn();
    // The rate is checked whether or not a plug-in exists, so an unusable set-up is always
    // refused.
    const int rate = hostRateOf(setup.sampleRate);
    if (rate == 0 || canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    // The host sets up an inactive processor; while active the plug-in belongs to the audio
    // thread and takes the new rate at the next activation.
    if (m_plugIn && !m_active) {
        m_plugIn->m_sampleRate = rate;
        m_plugIn->prepareForPlay();
        // prepareForPlay may change the plug-in's stated latency, so it is read again afterwards.
        updateLatency();
    }
    // The base class keeps the set-up in processSetup, which setActive and getTailSamples read
    // later.
    return SingleComponentEffect::setupProcessing(setup);
}

void Processor::updateLatency()
{
    const uint32 latency = latencyOf(m_plugIn);
    // The host is told to restart only on a real change, and only when a component handler is
    // connected.
    if (latency == m_latencySamples)
        return;
    m_latencySamples = latency;
    if (componentHandler)
        componentHandler->restartComponent(kLatencyChanged);
}

tresult PLUGIN_API Processor::setActive(TBool state)
{
    if (state) {
        if (!m_plugIn)
            createPlugIn();
        if (m_plugIn && !m_active) {
            // The stored set-up passed setupProcessing's checks (or is the default).
            if (const int rate = hostRateOf(processSetup.sampleRate))
                m_plugIn->m_sampleRate = rate;
            m_plugIn->prepareForPlay();
            updateLatency();
            // With m_bypassing false, processAudio calls activate(false) on the first bypassed
            // block and nothing on a normal one.
            m_bypassing = false;
        }
        m_active = true;
    } else {
        // m_active drops first, so a commitControlWrites from here on applies its writes at once
        // instead of leaving them for a block that will not come.
        m_active = false;
        // A restore published during the last blocks and not yet taken by the audio thread.
        std::lock_guard<std::mutex> lock(m_handoffWriter);
        // Audio processing has stopped, so applying on this thread does not race the audio thread.
        applyPendingWrites();
    }
    return SingleComponentEffect::setActive(state);
}

uint32 PLUGIN_API Processor::getTailSamples()
{
    if (!m_plugIn)
        return 0;
    // Option int 7 equal to 1 asks for an endless tail.
    if (m_plugIn->m_optionInts[7] == 1)
        return kInfiniteTail;
    // Option float 1 is taken as milliseconds: at 48000 Hz, 250 ms gives 48000 * 0.25 = 12000
    // samples.
    double samples = processSetup.sampleRate * (m_plugIn->m_optionFloats[1] / 1000.0);
    if (!(samples > 0.0))
        return 0;
    // A tail that reaches uint32's range, or an infinite one, is reported as endless; a NaN or
    // non-positive one as none.
    if (samples >= 4294967295.0)
        return kInfiniteTail;
    return static_cast<uint32>(samples);
}

// ---------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------

void Processor::showControlValue(int32 position)
{
    // Out-of-range positions are ignored; relaxed stores suffice because each mirror is a single
    // value read on its own.
    if (position >= 0 && static_cast<size_t>(position) < m_shownCount)
        m_shownValues[static_cast<size_t>(position)].store(
            m_plugIn->getParameterValue(static_cast<unsigned>(position)),
            std::memory_order_relaxed);
}

void Processor::showJoystick()
{
    float x = 0.f;
    float y = 0.f;
    // The plug-in's own joystick values are what get mirrored, whatever was passed in to set them.
    m_plugIn->getVectorJSValues(x, y);
    m_shownJoystickX.store(x, std::memory_order_relaxed);
    m_shownJoystickY.store(y, std::memory_order_relaxed);
}

// Runs at the start of each block on the audio thread, and on the publisher's thread under
// m_handoffWriter while inactive. Values go into the plug-in and then into the mirrors.
void Processor::applyPendingWrites()
{
    if (!m_plugIn)
        return;
    // Null when nothing fresh is waiting, or when the writer took the set back first.
    PendingControlWrites* w = m_handoff.take();
    if (!w)
        return;
    for (size_t i = 0; i < w->values.size() && i < m_shownCount; ++i) {
        if (!w->present[i])
            continue;
        m_plugIn->setParameterValue(static_cast<unsigned>(i), w->values[i]);
        showControlValue(static_cast<int32>(i));
    }
    if (w->hasBypass)
        m_bypass = w->bypass;
    if (w->hasJoystick) {
        m_plugIn->setVectorJSXValue(w->joystickX, true);
        m_plugIn->setVectorJSYValue(w->joystickY, true);
        showJoystick();
    }
    // Confirming the serial lets caughtUp turn true, so publish and unapplied can start their
    // union afresh.
    m_handoff.markApplied(*w);
}

// Stream layout, little-endian: a uint64 version; one field per control that has a UI control and
// a field type; an int16 bypass; and, from version 1 on, two floats for the joystick. Any read
// that comes up short fails the whole read.
bool Processor::readState(IBStream* state, PendingControlWrites& into)
{
    if (!state || !m_plugIn)
        return false;
    IBStreamer s(state, kLittleEndian);
    uint64 version = 0;
    if (!s.readInt64u(version))
        return false;
    const int32 count = m_plugIn->getControlCount();
    for (int32 i = 0; i < count; ++i) {
        const auto pos = static_cast<size_t>(i);
        // Every position is reset first, so a control without a UI control or a field stays absent
        // from the writes.
        if (pos < into.present.size())
            into.present[pos] = 0;
        CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i));
        if (!ctrl)
            continue;
        Field field = fieldOf(ctrl);
        double value = 0.0;
        if (!readField(s, field, value))
            return false;
        if (field != Field::None && pos < into.values.size()) {
            // The processor and the controller both take the value from here, so that they
            // agree on it and the controller's curves see nothing outside their range.
            const double low = std::min(ctrl->lowLimit, ctrl->highLimit);
            const double high = std::max(ctrl->lowLimit, ctrl->highLimit);
            into.values[pos] = std::isnan(value) ? m_defaultValues[pos]
                                                 : static_cast<float>(std::clamp(value, low, high));
            into.present[pos] = 1;
        }
    }
    int16 bypass = 0;
    if (!s.readInt16(bypass))
        return false;
    // A successful read always carries the bypass; only version 0 streams lack the joystick.
    into.hasBypass = true;
    into.bypass = bypass != 0;
    into.hasJoystick = version >= 1;
    if (into.hasJoystick) {
        if (!s.readFloat(into.joystickX) || !s.readFloat(into.joystickY))
            return false;
        // The joystick is kept within -1..1, and a NaN takes the value the plug-in held after
        // initialize.
        into.joystickX = std::isnan(into.joystickX) ? m_defaultJoystickX
                                                    : std::clamp(into.joystickX, -1.f, 1.f);
        into.joystickY = std::isnan(into.joystickY) ? m_defaultJoystickY
                                                    : std::clamp(into.joystickY, -1.f, 1.f);
    }
    return true;
}

PendingControlWrites Processor::newControlWrites() const
{
    PendingControlWrites writes;
    // Sized like the handoff's sets, so mergeFrom covers every control.
    writes.allocate(m_shownCount);
    return writes;
}

void Processor::commitControlWrites(const PendingControlWrites& writes)
{
    // The mutex serializes writers to the handoff: this, setActive's deactivation and getState.
    std::lock_guard<std::mutex> lock(m_handoffWriter);
    m_handoff.publish(writes);
    // While inactive no block will take the set, so it is applied here straight away.
    if (!m_active)
        applyPendingWrites();
}

tresult PLUGIN_API Processor::setState(IBStream* state)
{
    // The whole stream is read before anything is applied: a stream that ends early changes
    // nothing. Bytes after the known fields are left unread.
    PendingControlWrites read = newControlWrites();
    if (!readState(state, read))
        return kResultFalse;
    commitControlWrites(read);
    // Recorded after the commit, so it reflects the restored values when they were applied at
    // once.
    m_heldProgram = shownProgram();
    return kResultOk;
}

tresult PLUGIN_API Processor::getState(IBStream* state)
{
    if (!state || !m_plugIn)
        return kResultFalse;
    IBStreamer s(state, kLittleEndian);
    // The version goes first, as readState expects.
    if (!s.writeInt64u(VSTPluginVersion))
        return kResultFalse;
    // What the plug-in holds, with what a restore or preset load has handed over and the audio
    // thread not yet applied: hosts save sessions and take undo snapshots right after a restore.
    std::lock_guard<std::mutex> lock(m_handoffWriter);
    const PendingControlWrites& pending = m_handoff.unapplied();
    const int32 count = m_plugIn->getControlCount();
    for (int32 i = 0; i < count; ++i) {
        CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i));
        if (!ctrl)
            continue;
        const auto pos = static_cast<size_t>(i);
        // A position beyond the mirrors is written as 0.
        float plain = pos < m_shownCount ? m_shownValues[pos].load(std::memory_order_relaxed) : 0.f;
        if (pos < pending.present.size() && pending.present[pos])
            plain = m_plugIn->storedParameterValue(static_cast<unsigned>(i), pending.values[pos]);
        bool ok = true;
        switch (fieldOf(ctrl)) {
        case Field::Int32:
            ok = s.writeInt32(static_cast<int32>(plain));
            break;
        case Field::Float32:
            ok = s.writeFloat(plain);
            break;
        case Field::Float64:
            ok = s.writeDouble(static_cast<double>(plain));
            break;
        case Field::UInt32:
            // The plain value is a list index, which never leaves 0..entries - 1.
            ok = s.writeInt32u(static_cast<uint32>(static_cast<int64>(plain)));
            break;
        case Field::None:
            break;
        }
        if (!ok)
            return kResultFalse;
    }
    // m_bypass is read with a plain atomic load, as the audio thread may be writing it.
    const bool bypass = pending.hasBypass ? pending.bypass : m_bypass.load();
    float joystickX = m_shownJoystickX.load(std::memory_order_relaxed);
    float joystickY = m_shownJoystickY.load(std::memory_order_relaxed);
    if (pending.hasJoystick) {
        joystickX = std::min(std::max(pending.joystickX, -1.f), 1.f);
        joystickY = std::min(std::max(pending.joystickY, -1.f), 1.f);
    }
    // Bypass and both joystick floats are always written, in the order readState reads them.
    if (!s.writeInt16(bypass ? 1 : 0) || !s.writeFloat(joystickX) || !s.writeFloat(joystickY))
        return kResultFalse;
    return kResultOk;
}

// The controller side of the single component: the same reader gives plain values, which are
// turned into normalized ones per parameter.
tresult PLUGIN_API Processor::setComponentState(IBStream* state)
{
    if (!m_plugIn)
        return kResultFalse;
    // Read whole, then set the controller's parameters; the plug-in is left alone.
    PendingControlWrites read = newControlWrites();
    if (!readState(state, read))
        return kResultFalse;
    for (size_t i = 0; i < read.values.size(); ++i)
        if (read.present[i])
            setParamNormalizedFromFile(static_cast<ParamID>(i), read.values[i]);
    // After a successful read the bypass is always present, so it is always set.
    setParamNormalizedFromFile(kParamBypass, read.bypass ? 1.0 : 0.0);
    if (read.hasJoystick) {
        // The joystick's -1..1 maps onto 0..1: -1 gives 0, 0 gives 0.5 and 1 gives 1.
        setParamNormalizedFromFile(kParamJoystickX, 0.5 * read.joystickX + 0.5);
        setParamNormalizedFromFile(kParamJoystickY, 0.5 * read.joystickY + 0.5);
    }
    doBulkCheckUpdateGUI();
    return kResultOk;
}

tresult Processor::setParamNormalizedFromFile(ParamID id, ParamValue plainValue)
{
    // Controls without a parameter, such as kinds that are not host kinds, are passed over;
    // callers ignore the result.
    if (!getParameterObject(id))
        return kResultFalse;
    // Within 0..1 and a number whatever the parameter's curve makes of the value.
    return EditController::setParamNormalized(id, plainParamToNormalized(id, plainValue));
}

// ---------------------------------------------------------------------------------------------
// Value mappings
// ---------------------------------------------------------------------------------------------

float Processor::calcLogPluginValue(float hostValue)
{
    // Maps 0..1 onto 0..1 along a log curve: 0 gives 0, 1 gives 1, and 0.5 gives log10(5.5), about
    // 0.740.
    return static_cast<float>(std::log10(9.0 * static_cast<double>(hostValue) + 1.0));
}

float Processor::calcLogParameter(float linear)
{
    // Inverse of calcLogPluginValue: 0.740 gives (10^0.740 - 1) / 9, about (5.5 - 1) / 9 = 0.5.
    return static_cast<float>((std::pow(10.0, static_cast<double>(linear)) - 1.0) / 9.0);
}

float Processor::fastlog2(float x)
{
    return VoltOctaveParameter::fastlog2(x);
}

float Processor::fastpow2(float p)
{
    return VoltOctaveParameter::fastpow2(p);
}

float Processor::calcVoltOctavePluginValue(float hostValue, const CUICtrl* ctrl)
{
    // An unsigned control with a value pointer reports that value directly, not a fraction.
    if (ctrl->valueType == kValueUnsigned && ctrl->pUnsigned)
        return static_cast<float>(*ctrl->pUnsigned);
    const double low = ctrl->lowLimit;
    const double high = ctrl->highLimit;
    // Otherwise the result is the plain value's position between the limits as a fraction of 0..1.
    return static_cast<float>((VoltOctaveParameter::plainOf(hostValue, low, high) - low) /
                              (high - low));
}

float Processor::calcVoltOctaveParameter(float plain, const CUICtrl* ctrl)
{
    return static_cast<float>(
        VoltOctaveParameter::normalizedOf(plain, ctrl->lowLimit, ctrl->highLimit));
}

// Shares the curves the controller's parameters use, so the plug-in receives the plain value the
// host displays.
float Processor::plainFromHostValue(const CUICtrl* ctrl, double hostValue)
{
    const double low = ctrl->lowLimit;
    const double high = ctrl->highLimit;
    double plain = 0.0;
    if (ctrl->logScale && ctrl->valueType != kValueUnsigned)
        plain = calcDisplayVariable(ctrl->lowLimit, ctrl->highLimit,
                                    calcLogPluginValue(static_cast<float>(hostValue)));
    else if (ctrl->voltOctave && ctrl->valueType != kValueUnsigned)
        plain = VoltOctaveParameter::plainOf(hostValue, low, high);
    else // in the order the controller's linear parameter uses, so that both give the same float
        plain = hostValue * (high - low) + low;
    // Whole-number controls take the nearest whole number, as a normalized set does.
    if (ctrl->valueType == kValueInt || ctrl->valueType == kValueUnsigned)
        plain = std::floor(plain + 0.5);
    return static_cast<float>(plain);
}

float Processor::getNormalizedSorbelVariable(float plain, const CUICtrl* ctrl, float& hostValue)
{
    // The returned value is the linear slider position; hostValue gets the log or volt-per-octave
    // curve's value instead when the control has one, the log curve checked first.
    float linear = calcSliderVariable(ctrl->lowLimit, ctrl->highLimit, plain);
    hostValue = linear;
    if (ctrl->logScale)
        hostValue = calcLogParameter(linear);
    else if (ctrl->voltOctave)
        hostValue = calcVoltOctaveParameter(plain, ctrl);
    return linear;
}

char* Processor::vst_strncpy(char* dst, const char* src, size_t n)
{
    // dst must hold n + 1 characters: strncpy leaves no terminator when src is n or more long, so
    // one is written at n.
    std::strncpy(dst, src, n);
    dst[n] = '\0';
    return dst;
}

// Returns entry index of a comma-separated list in a new[] buffer the caller frees; "A,B,C" with
// index 1 gives "B", and index 3 gives null.
char* Processor::getEnumString(const char* list, int index)
{
    if (!list || index < 0)
        return nullptr;
    const char* entry = list;
    for (int k = 0; k < index; ++k) {
        entry = std::strchr(entry, ',');
        if (!entry)
            return nullptr;
        ++entry;
    }
    const char* end = std::strchr(entry, ',');
    size_t length = end ? static_cast<size_t>(end - entry) : std::strlen(entry);
    const char* text = entry;
    // Only whole entries match, so SWITCH_OFF and SWITCH_ON show as OFF and ON while longer
    // entries starting with them stay as they are.
    if (length == 10 && std::strncmp(entry, "SWITCH_OFF", 10) == 0) {
        text = "OFF";
        length = 3;
    } else if (length == 9 && std::strncmp(entry, "SWITCH_ON", 9) == 0) {
        text = "ON";
        length = 2;
    }
    char* out = new char[length + 1];
    return vst_strncpy(out, text, length);
}

// ---------------------------------------------------------------------------------------------
// Audio path
// ---------------------------------------------------------------------------------------------

bool Processor::doControlUpdate(ProcessData& data)
{
    // Only the last point of each queue is applied for the block; with sample-accurate queues the
    // control also gets the queue itself. The result tells whether any value was applied.
    IParameterChanges* changes = data.inputParameterChanges;
    if (!changes)
        return false;
    const int32 count = changes->getParameterCount();
    bool applied = false;
    for (int32 k = 0; k < count; ++k) {
        IParamValueQueue* queue = changes->getParameterData(k);
        if (!queue)
            continue;
        // An empty queue carries nothing; the queues after it still do.
        const int32 points = queue->getPointCount();
        if (points <= 0)
            continue;
        const ParamID id = queue->getParameterId();
        int32 offset = 0;
        ParamValue v = 0.0;
        // A point that cannot be read or is not finite is dropped, leaving that parameter as it
        // was.
        if (queue->getPoint(points - 1, offset, v) != kResultOk || !std::isfinite(v))
            continue;
        v = clampUnit(v);
        applied = true;

        // An id at or above the control count never names a control, so it falls through to the
        // fixed parameters.
        CUICtrl* ctrl =
            id < m_shownCount ? m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(id)) : nullptr;
        if (ctrl) {
            // Without sample-accurate queues the link stays null and is left alone.
            if (m_sampleAccurate)
                ctrl->paramQueue = attachQueue(static_cast<int32>(id), queue, data.numSamples);
            // The plain value in double precision, as the controller's parameter shows it, so that
            // the plug-in holds exactly what the host shows (and a re-sent value what it held).
            m_plugIn->setParameterValue(static_cast<unsigned>(id), plainFromHostValue(ctrl, v));
            showControlValue(static_cast<int32>(id));
            continue;
        }
        switch (id) {
        // Any value, 0 included, counts as a press of the button.
        case kParamButton1:
        case kParamButton2:
        case kParamButton3:
            m_plugIn->userInterfaceChange(static_cast<int>(kAssignableButton1 + (id - kParamButton1)));
            break;
        case kParamJoystickX:
            m_joystickX = unipolarToBipolar(v);
            m_plugIn->setVectorJSXValue(static_cast<float>(m_joystickX), true);
            showJoystick();
            break;
        case kParamJoystickY:
            m_joystickY = unipolarToBipolar(v);
            m_plugIn->setVectorJSYValue(static_cast<float>(m_joystickY), true);
            showJoystick();
            break;
        case kParamBypass:
            m_bypass = v != 0.0;
            break;
        case kParamPitchBend: {
            const double b = unipolarToBipolar(v);
            // Example: b = 0.5 gives 4095; only b = -1 reaches -8192, the low end of MIDI's range.
            const int bend = b == -1.0 ? -8192 : static_cast<int>(8191.0 * b);
            m_plugIn->midiPitchBend(0, bend, static_cast<float>(b));
            break;
        }
        case kParamModWheel:
            m_plugIn->midiModWheel(0, unipolarToMIDI(static_cast<float>(v)));
            break;
        case kParamMidiVolume:
        case kParamMidiPan:
        case kParamMidiExpression: {
            // MIDI controllers 7, 10 and 11 are volume, pan and expression.
            const unsigned char cc = id == kParamMidiVolume ? 7 : (id == kParamMidiPan ? 10 : 11);
            m_plugIn->midiMessage(0, 0xB0, cc,
                                  static_cast<unsigned char>(unipolarToMIDI(static_cast<float>(v))));
            break;
        }
        case kParamSustainPedal:
            // Controller 64 is the sustain pedal: on above 0.5, otherwise off.
            m_plugIn->midiMessage(0, 0xB0, 64, v > 0.5 ? 127 : 0);
            break;
        case kParamChannelPressure:
            // Channel pressure carries its value in the first data byte.
            m_plugIn->midiMessage(
                0, 0xD0, static_cast<unsigned char>(unipolarToMIDI(static_cast<float>(v))), 0);
            break;
        case kParamAllNotesOff:
            m_plugIn->midiNoteOff(0, 0, 0, true);
            break;
        default:
            break;
        }
    }
    return applied;
}

bool Processor::doProcessEvent(Event& event)
{
    switch (event.type) {
    // Note on and off report deliverNoteEvent's result; every other event reports false.
    case Event::kNoteOnEvent:
    case Event::kNoteOffEvent:
        return deliverNoteEvent(m_plugIn, event);
    case Event::kPolyPressureEvent:
        deliverNoteEvent(m_plugIn, event);
        return false;
    case Event::kChordEvent: {
        // A raw MIDI message carried in a chord event tagged "SORBELMIDI".
        const ChordEvent& c = event.chord;
        if (!c.text)
            return false;
        static const char tag[] = "SORBELMIDI";
        size_t n = 0;
        // The text is measured up to 256 characters and must match the tag exactly, neither longer
        // nor shorter.
        while (n < 256 && c.text[n])
            ++n;
        if (n != sizeof(tag) - 1)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (c.text[i] != static_cast<TChar>(tag[i]))
                return false;
        // The chord's fields carry the message: root the channel, bassNote the status, mask the
        // first data byte and textLen the second.
        const auto channel = static_cast<unsigned char>(c.root);
        const auto status = static_cast<unsigned char>(c.bassNote);
        const auto data1 = static_cast<unsigned char>(c.mask);
        const auto data2 = static_cast<unsigned char>(c.textLen);
        // Controller 1, the mod wheel, goes to its own handler, as do clock (0xF8) and controller
        // 123, all notes off.
        if (status == 0xB0 && data1 == 1) {
            m_plugIn->midiModWheel(channel, data2);
        } else if (status == 0xF8) {
            m_plugIn->midiClock();
        } else if (status == 0xB0 && data1 == 123) {
            m_plugIn->midiNoteOff(channel, 0, 0, true);
        } else if (status == 0xE0) {
            // Pitch bend's 14 bits are low byte first: data1 0 and data2 0x40 give 8192 and so
            // bend 0; 0 gives -8192, normalized as -8191 / 8191 = -1.
            const int value14 = (data1 & 0x7F) | ((data2 & 0x7F) << 7);
            const int bend = value14 - 8192;
            const float normalized =
                static_cast<float>((bend == -8192 ? -8191 : bend) / 8191.0);
            m_plugIn->midiPitchBend(channel, bend, normalized);
        } else if (m_plugIn->m_passRawMidi) {
            m_plugIn->midiMessage(channel, status, data1, data2);
        }
        return false;
    }
    default:
        return false;
    }
}

void Processor::updateMeters(ProcessData& data, bool zero)
{
    if (!m_plugIn || !data.outputParameterChanges)
        return;
    // Each meter adds one point with its value, at the offset of its place in the meter list.
    for (size_t k = 0; k < m_meterParams.size(); ++k) {
        const int32 pos = m_meterParams[k];
        CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(pos));
        if (!ctrl)
            continue;
        int32 index = 0;
        IParamValueQueue* queue =
            data.outputParameterChanges->addParameterData(static_cast<ParamID>(pos), index);
        if (!queue || !ctrl->pMeter)
            continue;
        // zero writes 0 instead of the meter's reading, as after bypassed or whole-block
        // processing.
        queue->addPoint(static_cast<int32>(k), zero ? 0.0 : static_cast<double>(*ctrl->pMeter),
                        index);
    }
}

tresult PLUGIN_API Processor::process(ProcessData& data)
{
    if (!m_plugIn)
        return kResultFalse;
    // 64-bit buffers (refused by canProcessSampleSize) are neither read nor written.
    if (data.symbolicSampleSize != kSample32)
        return kResultFalse;

    // Restored values first, then this block's changes (bypass included) whether or not the
    // block carries audio.
    applyPendingWrites();
    // Host queue links from the last block are dropped before new ones are attached.
    detachHostLists(data.numSamples);
    doControlUpdate(data);

    const int32 n = data.numSamples;
    // An empty block still applies parameter changes, so a host flushing parameters with no audio
    // reaches the plug-in.
    if (n <= 0 || !data.outputs || data.numOutputs < 1)
        return kResultOk;
    // Output buses the processor does not have: silence.
    for (int32 b = 1; b < data.numOutputs; ++b)
        silenceBus(data.outputs[b], n);
    AudioBusBuffers& outBus = data.outputs[0];
    if (!outBus.channelBuffers32 || outBus.numChannels < 1)
        return kResultOk;

    // The channels the plug-in serves: those of the output arrangement (one or two), as far as
    // the host's buffers reach.
    SpeakerArrangement arr = 0;
    getBusArrangement(kOutput, 0, arr);
    float* out[2] = {outBus.channelBuffers32[0], nullptr};
    int32 channels = 1;
    // The second channel is served only when the arrangement is stereo and the host gave a second
    // buffer; otherwise the plug-in runs mono.
    if (channelCountOf(arr) >= 2 && outBus.numChannels >= 2 && outBus.channelBuffers32[1]) {
        out[1] = outBus.channelBuffers32[1];
        channels = 2;
    }
    // The input: its first channel at least; a mono input feeds both channels.
    float* in[2] = {nullptr, nullptr};
    if (!m_plugIn->m_outputOnly && data.inputs && data.numInputs >= 1 &&
        data.inputs[0].channelBuffers32 && data.inputs[0].numChannels >= 1) {
        float** hostIn = data.inputs[0].channelBuffers32;
        in[0] = hostIn[0];
        // A mono input or a missing second buffer feeds the first input channel to both sides.
        in[1] = data.inputs[0].numChannels >= 2 && hostIn[1] ? hostIn[1] : hostIn[0];
    }
    // Without an output buffer, or for an effect without input, the block is silence.
    if (!out[0] || (!m_plugIn->m_outputOnly && !in[0])) {
        silenceBus(outBus, n);
        return kResultOk;
    }

    processAudio(data, in, out, channels);
    // Channels past those served are completed: a copy of channel 0 for channel 1, silence for the
    // rest.
    for (int32 c = channels; c < outBus.numChannels; ++c)
        completeChannel(outBus, c, n);
    return kResultOk;
}

void Processor::processAudio(ProcessData& data, float* const in[2], float* const out[2],
                             int32 channels)
{
    const int32 n = data.numSamples;

    HOST_TIMING_INFO timing{};
    PROCESS_INFO info{};
    // Seconds are derived from the sample position at the plug-in's own rate.
    const double secondsPerSample = 1.0 / static_cast<double>(m_plugIn->m_sampleRate);
    if (ProcessContext* ctx = data.processContext) {
        timing.tempo = ctx->tempo;
        timing.timeSigNumerator = static_cast<float>(ctx->timeSigNumerator);
        timing.timeSigDenominator = static_cast<uint32_t>(ctx->timeSigDenominator);
        // The project position is cut to 32 bits; timing goes to the plug-in only when the host
        // supplies a context.
        timing.samplePosition = static_cast<uint32_t>(ctx->projectTimeSamples);
        timing.seconds = static_cast<double>(timing.samplePosition) * secondsPerSample;
        info.hostTiming = &timing;
        info.count = 0xFFFFFFFF;
        m_plugIn->processSorbelMessage(kMsgHostTiming, info);
    }

    // Output-only plug-ins ignore bypass and always run.
    if (!m_plugIn->m_outputOnly && m_bypass) {
        // The plug-in hears of the blocks it does not process.
        if (!m_bypassing) {
            m_bypassing = true;
            m_plugIn->activate(false);
        }
        // Hosts may process in place (the same buffer for input and output).
        for (int32 c = 0; c < channels; ++c)
            if (out[c] != in[c])
                std::memmove(out[c], in[c], sizeof(float) * static_cast<size_t>(n));
        // Meters read 0 while bypassed.
        updateMeters(data, true);
        return;
    }
    if (m_bypassing) {
        m_bypassing = false;
        m_plugIn->activate(true);
    }

    IEventList* events = data.inputEvents;
    const int32 eventCount = events ? events->getEventCount() : 0;
    // The event list wrapper is pointed at this block's events before the plug-in runs.
    if (m_midiEventList)
        m_midiEventList->setEventList(events);

    if (m_plugIn->m_blockProcessing) {
        // The side chain goes over only when enabled, the aux bus is active and the host gave it
        // buffers.
        if (m_sideChain && audioInputs.size() > 1 && audioInputs[1]->isActive() &&
            data.numInputs > 1 && data.inputs[1].channelBuffers32) {
            audioProcessData aux{};
            aux.count = 1;
            aux.valid = true;
            aux.channels = static_cast<uint32_t>(data.inputs[1].numChannels);
            aux.buffers = data.inputs[1].channelBuffers32;
            m_plugIn->processAuxInputBus(&aux);
        }
        if (m_plugIn->m_outputOnly) {
            processWithoutInput(out, channels, n);
        } else {
            // Copies as non-const arrays for the plug-in's call; for mono the second pointers are
            // null.
            float* inputs[2] = {in[0], in[1]};
            float* outputs[2] = {out[0], out[1]};
            m_plugIn->processVSTAudioBuffer(inputs, outputs, static_cast<unsigned>(channels), n);
        }
        updateMeters(data, true);
        return;
    }

    // Per-frame mode: frames of two samples, events delivered at their offsets.
    const int32 frameChannels = channels;
    Event event{};
    bool pending = false;
    int32 next = 0;
    // Events are taken in list order, and each is delivered before the frame whose index equals
    // its offset.
    if (eventCount > 0) {
        pending = events->getEvent(next, event) == kResultOk;
        ++next;
    }
    float inFrame[2] = {0.f, 0.f};
    float outFrame[2] = {0.f, 0.f};
    float auxFrame[2] = {0.f, 0.f};
    // Each frame the aux bus gets its samples and the plug-in one sample of input; output-only
    // plug-ins get zeros.
    for (int32 i = 0; i < n; ++i) {
        if (m_sideChain && audioInputs.size() > 1 && audioInputs[1]->isActive() &&
            data.numInputs > 1 && data.inputs[1].channelBuffers32 &&
            data.inputs[1].numChannels > 0 && data.inputs[1].channelBuffers32[0]) {
            auxFrame[0] = data.inputs[1].channelBuffers32[0][i];
            // A mono aux bus leaves the second aux sample at whatever it last held.
            if (data.inputs[1].numChannels == 2 && data.inputs[1].channelBuffers32[1])
                auxFrame[1] = data.inputs[1].channelBuffers32[1][i];
            audioProcessData aux{};
            aux.count = 1;
            aux.valid = true;
            aux.channels = static_cast<uint32_t>(data.inputs[1].numChannels);
            aux.frame = auxFrame;
            m_plugIn->processAuxInputBus(&aux);
        }
        while (pending && event.sampleOffset == i) {
            doProcessEvent(event);
            pending = events->getEvent(next, event) == kResultOk;
            ++next;
        }
        if (!m_plugIn->m_outputOnly) {
            inFrame[0] = in[0][i];
            if (frameChannels == 2)
                inFrame[1] = in[1][i];
        }
        m_plugIn->processAudioFrame(inFrame, outFrame, static_cast<unsigned>(frameChannels),
                                    static_cast<unsigned>(frameChannels));
        out[0][i] = outFrame[0];
        if (frameChannels == 2)
            out[1][i] = outFrame[1];
        // The position advances one sample per frame, and the plug-in hears the timing after every
        // frame.
        timing.samplePosition += 1;
        timing.seconds = static_cast<double>(timing.samplePosition) * secondsPerSample;
        m_plugIn->processSorbelMessage(kMsgHostTiming, info);
    }
    // Meters report real readings after per-frame processing.
    updateMeters(data, false);
}

void Processor::processWithoutInput(float* const out[2], int32 channels, int32 frames)
{
    // In pieces of the silence's length; the silence is renewed for each, as a plug-in may
    // write into its inputs.
    for (int32 done = 0; done < frames;) {
        // Example: frames = 2 * kSilentFrames + 1 runs as three pieces of kSilentFrames,
        // kSilentFrames and 1.
        const int32 k = std::min(frames - done, kSilentFrames);
        std::fill(m_silence.begin(), m_silence.end(), 0.f);
        // The second channel's input is the second half of the silence buffer; for mono the second
        // output is null.
        float* inputs[2] = {m_silence.data(), m_silence.data() + kSilentFrames};
        float* outputs[2] = {out[0] + done, channels == 2 ? out[1] + done : nullptr};
        m_plugIn->processVSTAudioBuffer(inputs, outputs, static_cast<unsigned>(channels), k);
        done += k;
    }
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
