// The processor's life cycle: its class id, construction and the plug-in it drives, initialize
// and terminate, bus arrangements, processing set-up, activation, latency and tail. Called on:
// main thread.
#include "VSTProcessor.h"

#include "SorbelPluginFactory.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// The product's fixed class id.
FUID Processor::cid(0x5A1C7E42, 0x9B3D4F60, 0xA8E21D7C, 0x3F6B0915);

namespace {

// The highest sample rate a set-up may name.
constexpr double kMaxSampleRate = 1e6;

// The longest latency a plug-in may state: 4 s at the highest rate, longer than any look-ahead,
// while the bypass delay (twice the latency on two channels) stays within 64 MB and the plug-in
// hears it again in a bounded time when bypass switches off. A plug-in that states more is
// refused activation rather than left to exhaust the memory zero-filling its delay.
constexpr uint32 kMaxLatency = static_cast<uint32>(4.0 * kMaxSampleRate);

// A set-up's rate as the plug-in takes it, rounded to the nearest integer (a host's 44099.9999
// means 44100); 0 for a rate that is not a number, not above 0 or above kMaxSampleRate.
int hostRateOf(double rate)
{
    if (!(rate > 0.0 && rate <= kMaxSampleRate))
        return 0;
    return static_cast<int>(std::lround(rate));
}

// The plug-in's stated latency in whole samples.
uint32 latencyOf(const CPlugIn* plugIn)
{
    const float samples = plugIn->m_optionFloats[0];
    return samples >= 1.f && samples < 4294967040.f ? static_cast<uint32>(samples) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------------

Processor::Processor()
{
    createPlugIn();
    m_joystickX = m_joystickY = 0.5;
    m_bypass = false;
}

Processor::Processor(CPlugIn* plugIn)
{
    bindPlugIn(plugIn);
}

Processor::~Processor()
{
    for (auto& list : m_programLists)
        list->removeDependent(this);
    delete m_plugIn;
    m_plugIn = nullptr;
}

void Processor::createPlugIn()
{
    bindPlugIn(CSorbelPluginFactory::getSorbelPlugIn());
}

void Processor::bindPlugIn(CPlugIn* plugIn)
{
    m_plugIn = plugIn;
    if (!m_plugIn)
        return;
    m_plugIn->initialize();
    m_latencySamples = latencyOf(m_plugIn);
    if (m_plugIn->m_outputOnly)
        m_silence.assign(2 * static_cast<size_t>(kSilentFrames), 0.f);
    m_sideChain = m_plugIn->m_optionInts[4] != 0;
    m_sampleAccurate = m_plugIn->m_optionInts[5] != 0;
    m_queueGranularity = m_plugIn->m_optionInts[6];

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
    allocateStateRecords();
    updateSilenceGate();
}

FUnknown* Processor::createInstance(void* /*context*/)
{
    return static_cast<IAudioProcessor*>(new Processor);
}

tresult PLUGIN_API Processor::initialize(FUnknown* context)
{
    tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk)
        return result;

    addAudioOutput(STR16("Audio Output"), SpeakerArr::kStereo);
    if (!m_plugIn || !m_plugIn->m_outputOnly) {
        addAudioInput(STR16("AudioInput"), SpeakerArr::kStereo);
        if (m_sideChain)
            addAudioInput(STR16("AuxInput"), SpeakerArr::kStereo, kAux);
    }
    addEventInput(STR16("Event Input"), 16);

    if (!m_plugIn)
        createPlugIn();
    if (m_plugIn) {
        createEventListAndQueues();
        int32 count = m_plugIn->getControlCount();
        for (int32 i = 0; i < count; ++i)
            if (CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i)))
                addControlParameter(i, ctrl);
    }
    addFixedParameters();
    addUnitsAndPresets();
    m_queueLimit = std::max(kTrackedQueues, getParameterCount());
    return result;
}

tresult PLUGIN_API Processor::terminate()
{
    // A host may terminate an active processor: it ends inactive, so that a later set-up
    // reaches the plug-in.
    if (m_active)
        setActive(false);
    m_meterParams.clear();
    releaseEventListAndQueues();
    return SingleComponentEffect::terminate();
}

tresult PLUGIN_API Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
    if (!m_plugIn || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
        return kResultFalse;
    // The plug-in processes one or two channels: mono or stereo, the same in as out.
    bool accepted = m_plugIn->m_outputOnly
                        ? (numIns == 0 && numOuts == 1 && outputs[0] == SpeakerArr::kStereo)
                        : (numIns == 1 && numOuts == 1 && inputs[0] == outputs[0] &&
                           (outputs[0] == SpeakerArr::kMono || outputs[0] == SpeakerArr::kStereo));
    if (!accepted)
        return kResultFalse;
    return SingleComponentEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API Processor::canProcessSampleSize(int32 symbolicSampleSize)
{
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
    const int rate = hostRateOf(setup.sampleRate);
    if (rate == 0 || canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) {
        noteRefusedSetUp();
        return kResultFalse;
    }
    // While active the plug-in belongs to the audio thread: the set-up waits for the next
    // activation, and the one in force stays so until then.
    if (m_active) {
        m_setUps = SetUpHistory::Accepted;
        return SingleComponentEffect::setupProcessing(setup);
    }
    if (m_plugIn && !prepareAt(rate)) {
        // A rate the plug-in cannot run at changes nothing the host sees: the set-up in force
        // keeps its latency and tail. The plug-in is left as that prepare left it, since every
        // activation prepares it again for the set-up it takes.
        noteRefusedSetUp();
        return kResultFalse;
    }
    const tresult stored = SingleComponentEffect::setupProcessing(setup);
    m_setUpInForce = processSetup;
    m_setUps = SetUpHistory::Accepted;
    updateLatency();
    updateSilenceGate();
    return stored;
}

bool Processor::prepareAt(int rate)
{
    m_plugIn->m_sampleRate = rate;
    return m_plugIn->prepareForPlay();
}

void Processor::noteRefusedSetUp()
{
    if (m_setUps == SetUpHistory::None)
        m_setUps = SetUpHistory::Refused;
}

void Processor::updateLatency()
{
    const uint32 latency = latencyOf(m_plugIn);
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
        // Some hosts activate again while active, without deactivating, to apply a set-up made
        // while active: taken as deactivating and activating would take it. A set-up at the rate
        // in force (or none) is nothing new, and the amplifier plays on untouched.
        const bool again =
            m_plugIn && m_active &&
            hostRateOf(processSetup.sampleRate) != hostRateOf(m_setUpInForce.sampleRate);
        if (again)
            takePlugIn();
        if (m_plugIn && (!m_active || again)) {
            // The main thread still owns the plug-in: what the host handed over in blocks
            // since a refused activation goes in before it is prepared.
            applyHeldChanges();
            // The stored set-up is the one in force, or one made while active, which reaches
            // the plug-in only here. A host none of whose set-ups was accepted is refused.
            bool playable = m_setUps != SetUpHistory::Refused &&
                            prepareAt(hostRateOf(processSetup.sampleRate));
            if (playable) {
                m_setUpInForce = processSetup;
            } else if (m_setUps != SetUpHistory::Refused) {
                // A set-up made while active at a rate the plug-in cannot run at: refused, so
                // that the host learns of it, and the set-up in force stays.
                processSetup = m_setUpInForce;
                prepareAt(hostRateOf(m_setUpInForce.sampleRate));
            }
            updateLatency();
            updateSilenceGate();
            m_bypassing = false;
            m_silentFrames = 0;
            playable = resetBypassDelay() && playable;
            if (!playable) {
                // A refused processor stays inactive, so that the next set-up reaches the
                // plug-in; a host that processes regardless hears its input unprocessed.
                m_refused = true;
                // Refused while active, it ends inactive, as after a deactivation.
                if (again)
                    Processor::setActive(false);
                return kResultFalse;
            }
            handPlugInBack();
        }
        m_active = true;
    } else {
        m_active = false;
        // A restore published during the last blocks and not yet taken by the audio thread.
        std::lock_guard<std::mutex> lock(m_handoffWriter);
        applyPendingWrites();
    }
    return SingleComponentEffect::setActive(state);
}

void Processor::takePlugIn()
{
    // From here on blocks pass their input through and hold their changes; the plug-in is the
    // main thread's once the block under way has ended.
    m_refused = true;
    waitForBlocks();
    // A restore published during the last blocks and not yet taken by the audio thread.
    std::lock_guard<std::mutex> lock(m_handoffWriter);
    applyPendingWrites();
}

void Processor::handPlugInBack()
{
    while (m_refused) {
        const uint64_t seen = waitForBlocks();
        applyHeldChanges();
        m_refused = false;
        // A block that began since `seen` and read m_refused before it was cleared may have held
        // a change after the held ones were applied: the count moved, so the plug-in is taken
        // back and that change applied too. Blocks that begin later play the plug-in.
        if (m_blocks.load() == seen)
            return;
        m_refused = true;
    }
}

uint64_t Processor::waitForBlocks() const
{
    for (;;) {
        const uint64_t blocks = m_blocks.load();
        if ((blocks & (kBlockHeld - 1)) == 0)
            return blocks;
        std::this_thread::yield();
    }
}

bool Processor::resetBypassDelay()
{
    const uint32 latency = m_latencySamples;
    m_bypassAt = 0;
    m_bypassDelay = 0;
    m_bypassLine.clear();
    m_resumeBuffers.clear();
    if (latency == 0)
        return true;
    if (latency <= kMaxLatency) {
        try {
            m_bypassLine.assign(4 * static_cast<size_t>(latency), 0.f);
            m_resumeBuffers.assign(4 * static_cast<size_t>(kResumeFrames), 0.f);
            m_bypassDelay = static_cast<int32>(latency);
            return true;
        } catch (const std::bad_alloc&) {
        }
    }
    // No delay held: what a line of an earlier activation held is given back too.
    std::vector<float>().swap(m_bypassLine);
    std::vector<float>().swap(m_resumeBuffers);
    return false;
}

void Processor::applyHeldChanges()
{
    if (!m_held)
        return;
    std::lock_guard<std::mutex> lock(m_handoffWriter);
    // By state slot: the controls, then the bypass and the joystick's X and Y.
    const ParamID fixed[] = {kParamBypass, kParamJoystickX, kParamJoystickY};
    for (size_t slot = 0; slot < m_shownCount + 3; ++slot) {
        // A restore or preset load handed over after the block that held the value is newer.
        if (!m_held[slot].exchange(false, std::memory_order_acq_rel))
            continue;
        const ParamValue v = m_hostValues[slot].load(std::memory_order_relaxed);
        const uint64_t heldAt = m_hostValueAt[slot].load(std::memory_order_acquire);
        if (heldAt > m_handedAt[slot])
            applyHostValue(slot < m_shownCount ? static_cast<ParamID>(slot)
                                               : fixed[slot - m_shownCount],
                           v);
    }
}

void Processor::updateSilenceGate()
{
    // A plug-in without an input, or that states no tail or an infinite one, may sound from
    // silence: its output is left as it writes it.
    const uint32 tail = m_plugIn && !m_plugIn->m_outputOnly ? getTailSamples() : 0;
    m_silenceAfter.store(tail == kInfiniteTail ? 0 : tail, std::memory_order_relaxed);
}

uint32 PLUGIN_API Processor::getTailSamples()
{
    if (!m_plugIn)
        return 0;
    if (m_plugIn->m_optionInts[7] == 1)
        return kInfiniteTail;
    double samples = m_setUpInForce.sampleRate * (m_plugIn->m_optionFloats[1] / 1000.0);
    if (!(samples > 0.0))
        return 0;
    if (samples >= 4294967295.0)
        return kInfiniteTail;
    return static_cast<uint32>(samples);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
