// The audio path: each block's parameter changes, events, audio and meters. Called on: audio
// thread.
#include "VSTProcessor.h"

#include "BlockLimits.h"
#include "NormalizedValue.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

namespace {

int32 channelCountOf(SpeakerArrangement arr)
{
    return SpeakerArr::getChannelCount(arr);
}

// Writes samples [0, n) of channel c of the bus: a copy of channel 0 for channel 1, silence for
// any other; a channel without a buffer is passed over.
void completeChannel(AudioBusBuffers& bus, int32 c, int32 n)
{
    float* dst = bus.channelBuffers32[c];
    if (!dst)
        return;
    const float* first = bus.channelBuffers32[0];
    if (c == 1 && first) {
        if (dst != first)
            std::memmove(dst, first, sizeof(float) * static_cast<size_t>(n));
    } else {
        std::fill(dst, dst + n, 0.f);
    }
}

// Side-chain channels a plug-in is handed in a later piece of a long block.
constexpr int32 kMaxAuxChannels = 8;

// Silence flags with every channel of the bus set.
uint64 everyChannel(const AudioBusBuffers& bus)
{
    if (bus.numChannels <= 0)
        return 0;
    return bus.numChannels >= 64 ? ~uint64{0} : (uint64{1} << bus.numChannels) - 1;
}

void silenceBus(AudioBusBuffers& bus, int32 n)
{
    if (!bus.channelBuffers32)
        return;
    for (int32 c = 0; c < bus.numChannels; ++c)
        if (float* dst = bus.channelBuffers32[c])
            std::fill(dst, dst + n, 0.f);
    bus.silenceFlags = everyChannel(bus);
}

// The host's output buses that the processor has (`declared`); a host may pass more, or fewer.
int32 outputBusesOf(const ProcessData& data, size_t declared)
{
    return static_cast<int32>(std::min(static_cast<size_t>(std::max(data.numOutputs, 0)), declared));
}

// Input channel 0 unprocessed on the first output bus (its first two channels), silence on
// every other output channel and bus; `buses` is how many output buses there are.
void passInputThrough(ProcessData& data, int32 buses)
{
    const int32 n = data.numSamples;
    if (n <= 0 || !data.outputs || buses < 1)
        return;
    for (int32 b = 1; b < buses; ++b)
        silenceBus(data.outputs[b], n);
    AudioBusBuffers& out = data.outputs[0];
    if (!out.channelBuffers32 || out.numChannels < 1)
        return;
    const bool hasInput = data.inputs && data.numInputs >= 1 &&
                          data.inputs[0].channelBuffers32 && data.inputs[0].numChannels >= 1 &&
                          data.inputs[0].channelBuffers32[0];
    float* dst = out.channelBuffers32[0];
    if (!hasInput || !dst) {
        silenceBus(out, n);
        return;
    }
    if (dst != data.inputs[0].channelBuffers32[0])
        std::memmove(dst, data.inputs[0].channelBuffers32[0], sizeof(float) * static_cast<size_t>(n));
    for (int32 c = 1; c < out.numChannels; ++c)
        completeChannel(out, c, n);
    out.silenceFlags = 0;
}

// Point `index` of a queue: refused by the host, or read, with its value.
enum class Point { Refused, NotFinite, Finite };

Point readPoint(IParamValueQueue* queue, int32 index, ParamValue& value)
{
    int32 offset = 0;
    if (queue->getPoint(index, offset, value) != kResultOk)
        return Point::Refused;
    return std::isfinite(value) ? Point::Finite : Point::NotFinite;
}

// The value of a queue's last point that is a finite number. A point that is not (not a number,
// infinite) is passed over and the queue's other points kept, here, in takePointsBefore and in
// the sample-accurate queue alike: a value that is not a finite number is ignored wherever it
// arrives, while the queue's other points are changes the host meant, each at its own offset.
// So a block applies the same value whether it is taken whole or in pieces.
//
// A queue's points are those it gives, up to the first it refuses, and no more than a block of
// `frames` samples can use (pointsUsable): a host whose count claims more points than it holds
// refuses the reads past them, or answers them all, and every reader stops there, so that a
// count of billions costs what the block can use, not what the queue claims.
bool lastFiniteValue(IParamValueQueue* queue, int32 frames, ParamValue& value)
{
    // From the last point back: an honest queue answers at its last finite point, the one the
    // host means whatever else it holds.
    const int32 usable = pointsUsable(frames);
    ParamValue v = 0.0;
    bool refused = false;
    int32 i = queue->getPointCount() - 1;
    for (int32 reads = 0; i >= 0 && reads < usable; --i, ++reads) {
        const Point p = readPoint(queue, i, v);
        if (p == Point::Refused) {
            refused = true;
            break;
        }
        if (p == Point::Finite) {
            value = v;
            return true;
        }
    }
    if (i < 0)
        return false;
    // It refused a point it counts (it holds fewer than it claims), or more of its points than
    // a block can use are not numbers: its points are read from the first on, as many as the
    // pieces of a long block and the sample-accurate queue read.
    const int32 unread = std::min(refused ? i : i + 1, usable);
    bool found = false;
    for (int32 k = 0; k < unread; ++k) {
        const Point p = readPoint(queue, k, v);
        if (p == Point::Refused)
            break;
        if (p == Point::Finite) {
            found = true;
            value = v;
        }
    }
    return found;
}

// Event `index` of a block's list: false once the list refuses it, or past the events the block
// can use (`usable`).
bool readEvent(IEventList* list, int32 index, int32 usable, Event& e)
{
    return index < usable && list->getEvent(index, e) == kResultOk;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Audio path
// ---------------------------------------------------------------------------------------------

bool Processor::doControlUpdate(ProcessData& data, int32 pieceEnd, ChangesTo to)
{
    IParameterChanges* changes = data.inputParameterChanges;
    if (!changes)
        return false;
    const int32 count = queuesUsable(changes);
    bool applied = false;
    for (int32 k = 0; k < count; ++k) {
        // A host whose count claims more queues than it holds has none past them: its list ends
        // at the first index it gives no queue for.
        IParamValueQueue* queue = changes->getParameterData(k);
        if (!queue)
            break;
        // An empty queue carries nothing; the queues after it still do.
        const int32 points = queue->getPointCount();
        if (points <= 0)
            continue;
        const ParamID id = queue->getParameterId();
        ParamValue v = 0.0;
        if (pieceEnd > 0 ? !takePointsBefore(data, k, pieceEnd, v)
                         : !lastFiniteValue(queue, data.numSamples, v))
            continue;
        v = clampUnit(v);
        applied = true;
        if (to == ChangesTo::PlugIn) {
            // Without sample-accurate queues the link stays null and is left alone; in a block
            // handed over in pieces it was made for the whole block.
            if (m_sampleAccurate && pieceEnd == 0 && id < m_shownCount)
                if (CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(id)))
                    ctrl->paramQueue = attachQueue(static_cast<int32>(id), queue, data.numSamples);
            applyHostValue(id, v);
        }
        noteHostValue(id, v, to == ChangesTo::Held);
    }
    return applied;
}

void Processor::applyHostValue(ParamID id, ParamValue v)
{
    CUICtrl* ctrl =
        id < m_shownCount ? m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(id)) : nullptr;
    if (ctrl) {
        // The plain value in double precision, as the controller's parameter shows it, so that
        // the plug-in holds exactly what the host shows (and a re-sent value what it held).
        m_plugIn->setParameterValue(static_cast<unsigned>(id), plainFromHostValue(ctrl, v));
        showControlValue(static_cast<int32>(id));
        return;
    }
    switch (id) {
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
        m_bypass = switchedOn(v);
        break;
    case kParamPitchBend: {
        const double b = unipolarToBipolar(v);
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
        const unsigned char cc = id == kParamMidiVolume ? 7 : (id == kParamMidiPan ? 10 : 11);
        m_plugIn->midiMessage(0, 0xB0, cc,
                              static_cast<unsigned char>(unipolarToMIDI(static_cast<float>(v))));
        break;
    }
    case kParamSustainPedal:
        m_plugIn->midiMessage(0, 0xB0, 64, v > 0.5 ? 127 : 0);
        break;
    case kParamChannelPressure:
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

bool Processor::takePointsBefore(ProcessData& data, int32 k, int32 end, ParamValue& value)
{
    IParamValueQueue* queue = data.inputParameterChanges->getParameterData(k);
    const int32 points = std::min(queue->getPointCount(), pointsUsable(data.numSamples));
    if (k >= kTrackedQueues)
        return end == 1 && lastFiniteValue(queue, data.numSamples, value);
    // Points are taken in list order; one whose offset lies outside the block counts at the
    // nearest end of it.
    const int32 last = data.numSamples - 1;
    int32& cursor = m_queueCursors[static_cast<size_t>(k)];
    bool found = false;
    for (; cursor < points; ++cursor) {
        int32 offset = 0;
        ParamValue v = 0.0;
        if (queue->getPoint(cursor, offset, v) != kResultOk) {
            // The queue holds no more points than it gives: none is read past this one.
            cursor = points;
            break;
        }
        if (std::clamp(offset, 0, last) >= end)
            break;
        if (std::isfinite(v)) {
            found = true;
            value = v;
        }
    }
    return found;
}

int32 Processor::queuesUsable(IParameterChanges* changes) const
{
    return changes ? std::min(changes->getParameterCount(), m_queueLimit) : 0;
}

int32 Processor::nextChangeAfter(ProcessData& data, int32 start, int32 limit)
{
    IParameterChanges* changes = data.inputParameterChanges;
    const int32 count = std::min(queuesUsable(changes), kTrackedQueues);
    const int32 usable = pointsUsable(data.numSamples);
    for (int32 k = 0; k < count; ++k) {
        IParamValueQueue* queue = changes->getParameterData(k);
        if (!queue)
            break;
        const int32 cursor = m_queueCursors[static_cast<size_t>(k)];
        int32 offset = 0;
        ParamValue v = 0.0;
        if (cursor < std::min(queue->getPointCount(), usable) &&
            queue->getPoint(cursor, offset, v) == kResultOk)
            if (const int32 at = std::clamp(offset, 0, data.numSamples - 1); at > start)
                limit = std::min(limit, at);
    }
    return limit;
}

bool Processor::doProcessEvent(Event& event)
{
    switch (event.type) {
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
        while (n < 256 && c.text[n])
            ++n;
        if (n != sizeof(tag) - 1)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (c.text[i] != static_cast<TChar>(tag[i]))
                return false;
        const auto channel = static_cast<unsigned char>(c.root);
        const auto status = static_cast<unsigned char>(c.bassNote);
        const auto data1 = static_cast<unsigned char>(c.mask);
        const auto data2 = static_cast<unsigned char>(c.textLen);
        if (status == 0xB0 && data1 == 1) {
            m_plugIn->midiModWheel(channel, data2);
        } else if (status == 0xF8) {
            m_plugIn->midiClock();
        } else if (status == 0xB0 && data1 == 123) {
            m_plugIn->midiNoteOff(channel, 0, 0, true);
        } else if (status == 0xE0) {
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
        queue->addPoint(static_cast<int32>(k), zero ? 0.0 : static_cast<double>(*ctrl->pMeter),
                        index);
    }
}

class Processor::BlockUnderWay
{
public:
    explicit BlockUnderWay(std::atomic<uint64_t>& blocks) : blocks(blocks)
    {
        blocks.fetch_add(kBlockUnderWay);
    }
    ~BlockUnderWay()
    {
        if (held)
            blocks.fetch_add(kBlockHeld - kBlockUnderWay);
        else
            blocks.fetch_sub(kBlockUnderWay);
    }
    BlockUnderWay(const BlockUnderWay&) = delete;
    BlockUnderWay& operator=(const BlockUnderWay&) = delete;
    void holdsChanges() { held = true; }

private:
    std::atomic<uint64_t>& blocks;
    bool held = false;
};

tresult PLUGIN_API Processor::process(ProcessData& data)
{
    if (!m_plugIn)
        return kResultFalse;
    // 64-bit buffers (refused by canProcessSampleSize) are neither read nor written.
    if (data.symbolicSampleSize != kSample32)
        return kResultFalse;
    const int32 buses = outputBusesOf(data, audioOutputs.size());
    // Counted before it reads m_refused, so that the main thread, which sets m_refused before
    // it counts the blocks under way, either sees this block or is seen by it.
    BlockUnderWay block(m_blocks);
    // Dates the block's host values for getState.
    m_blockDate = m_stateClock.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (m_refused.load()) {
        // The main thread owns the plug-in: the block's changes wait for the next activation.
        block.holdsChanges();
        doControlUpdate(data, 0, ChangesTo::Held);
        m_blocksTaken.fetch_add(1, std::memory_order_acq_rel);
        passInputThrough(data, buses);
        return kResultOk;
    }

    // Restored values first, then this block's changes (bypass included) whether or not the
    // block carries audio; a long block with audio takes them piece by piece.
    applyPendingWrites();
    detachHostLists(data.numSamples);
    const int32 n = data.numSamples;
    const bool inPieces = n > CPlugIn::kMaxBlockFrames && data.outputs && buses >= 1;
    if (!inPieces) {
        doControlUpdate(data);
        m_blocksTaken.fetch_add(1, std::memory_order_acq_rel);
    }

    if (n <= 0 || !data.outputs || buses < 1)
        return kResultOk;
    // Output buses the processor has besides the main one: silence.
    for (int32 b = 1; b < buses; ++b)
        silenceBus(data.outputs[b], n);
    AudioBusBuffers& outBus = data.outputs[0];

    // The channels the plug-in serves: those of the output arrangement (one or two), as far as
    // the host's buffers reach.
    float* out[2] = {nullptr, nullptr};
    int32 channels = 1;
    if (outBus.channelBuffers32 && outBus.numChannels >= 1) {
        SpeakerArrangement arr = 0;
        getBusArrangement(kOutput, 0, arr);
        out[0] = outBus.channelBuffers32[0];
        if (channelCountOf(arr) >= 2 && outBus.numChannels >= 2 && outBus.channelBuffers32[1]) {
            out[1] = outBus.channelBuffers32[1];
            channels = 2;
        }
    }
    // The input: its first channel at least; a mono input feeds both channels.
    float* in[2] = {nullptr, nullptr};
    if (!m_plugIn->m_outputOnly && data.inputs && data.numInputs >= 1 &&
        data.inputs[0].channelBuffers32 && data.inputs[0].numChannels >= 1) {
        float** hostIn = data.inputs[0].channelBuffers32;
        in[0] = hostIn[0];
        in[1] = data.inputs[0].numChannels >= 2 && hostIn[1] ? hostIn[1] : hostIn[0];
    }
    const bool audio = out[0] && (m_plugIn->m_outputOnly || in[0]);
    if (inPieces && !audio) {
        // Nothing to process: the block's changes arrive whole, as in a short block.
        doControlUpdate(data);
        m_blocksTaken.fetch_add(1, std::memory_order_acq_rel);
    }
    if (!outBus.channelBuffers32 || outBus.numChannels < 1)
        return kResultOk;
    if (!audio) {
        silenceBus(outBus, n);
        return kResultOk;
    }

    BlockProgress progress;
    if (inPieces) {
        processInPieces(data, in, out, channels, progress);
        m_blocksTaken.fetch_add(1, std::memory_order_acq_rel);
    } else {
        processAudio(data, in, out, channels, 0, n, progress);
    }
    updateMeters(data, progress.metersZero);
    for (int32 c = channels; c < outBus.numChannels; ++c)
        completeChannel(outBus, c, n);
    outBus.silenceFlags = progress.silenced ? everyChannel(outBus) : 0;
    return kResultOk;
}

void Processor::processInPieces(ProcessData& data, float* const in[2], float* const out[2],
                                int32 channels, BlockProgress& progress)
{
    const int32 n = data.numSamples;
    IParameterChanges* changes = data.inputParameterChanges;
    const int32 count = queuesUsable(changes);
    // Sample-accurate queues are attached for the whole block, so that the offsets a plug-in
    // pulls at run on from piece to piece.
    for (int32 k = 0; k < count; ++k) {
        IParamValueQueue* queue = changes->getParameterData(k);
        if (!queue)
            break;
        if (k < kTrackedQueues)
            m_queueCursors[static_cast<size_t>(k)] = 0;
        if (!m_sampleAccurate || queue->getPointCount() <= 0)
            continue;
        const ParamID id = queue->getParameterId();
        if (id < m_shownCount)
            if (CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(id)))
                ctrl->paramQueue = attachQueue(static_cast<int32>(id), queue, n);
    }
    for (int32 start = 0; start < n;) {
        doControlUpdate(data, start + 1);
        const int32 end =
            nextChangeAfter(data, start, std::min(n, start + CPlugIn::kMaxBlockFrames));
        for (auto& queue : m_paramQueues)
            if (queue)
                queue->setBlockStart(start);
        processAudio(data, in, out, channels, start, end - start, progress);
        start = end;
    }
}

void Processor::processAudio(ProcessData& data, float* const in[2], float* const out[2],
                             int32 channels, int32 start, int32 n, BlockProgress& progress)
{
    HOST_TIMING_INFO timing{};
    PROCESS_INFO info{};
    const double secondsPerSample = 1.0 / static_cast<double>(m_plugIn->m_sampleRate);
    if (ProcessContext* ctx = data.processContext) {
        timing.tempo = ctx->tempo;
        timing.timeSigNumerator = static_cast<float>(ctx->timeSigNumerator);
        timing.timeSigDenominator = static_cast<uint32_t>(ctx->timeSigDenominator);
        timing.samplePosition = static_cast<uint32_t>(ctx->projectTimeSamples);
        timing.samplePosition += static_cast<uint64_t>(start);
        timing.seconds = static_cast<double>(timing.samplePosition) * secondsPerSample;
        info.hostTiming = &timing;
        info.count = 0xFFFFFFFF;
        m_plugIn->processSorbelMessage(kMsgHostTiming, info);
    }

    // The plug-in's channels from this piece's first sample on.
    float* const pieceOut[2] = {out[0] + start, out[1] ? out[1] + start : nullptr};
    float* const pieceIn[2] = {in[0] ? in[0] + start : nullptr, in[1] ? in[1] + start : nullptr};

    if (!m_plugIn->m_outputOnly && m_bypass) {
        // The plug-in hears of the blocks it does not process.
        if (!m_bypassing) {
            m_bypassing = true;
            m_plugIn->activate(false);
        }
        if (m_bypassDelay > 0) {
            runBypassDelay(pieceIn, pieceOut, n);
        } else {
            // Hosts may process in place (the same buffer for input and output).
            for (int32 c = 0; c < channels; ++c)
                if (pieceOut[c] != pieceIn[c])
                    std::memmove(pieceOut[c], pieceIn[c], sizeof(float) * static_cast<size_t>(n));
        }
        progress.metersZero = true;
        progress.silenced = false;
        return;
    }
    if (m_bypassing)
        resumeAfterBypass(data, channels, progress);
    // The input, before the plug-in may write over it (in place), for a bypass to come.
    if (!m_plugIn->m_outputOnly && m_bypassDelay > 0) {
        float* const none[2] = {nullptr, nullptr};
        runBypassDelay(pieceIn, none, n);
    }

    // The side chain, when the plug-in has one and the host hands it over.
    AudioBusBuffers* const sideChain = m_sideChain && audioInputs.size() > 1 &&
                                               audioInputs[1]->isActive() && data.numInputs > 1 &&
                                               data.inputs[1].channelBuffers32
                                           ? &data.inputs[1]
                                           : nullptr;

    // Where the input sounds, read before the plug-in may write over it (in place).
    const uint32 tail = m_silenceAfter.load(std::memory_order_relaxed);
    int32 first = n;
    int32 last = -1;
    if (tail > 0) {
        // Each channel read once at most: forward to its first sound, back to its last.
        auto scan = [&](const float* x) {
            int32 i = 0;
            while (i < first && x[i] == 0.f)
                ++i;
            first = std::min(first, i);
            const int32 floor = std::max(last + 1, i);
            int32 j = n - 1;
            while (j >= floor && x[j] == 0.f)
                --j;
            if (j >= floor)
                last = j;
        };
        for (const float* x : {pieceIn[0], pieceIn[1] != pieceIn[0] ? pieceIn[1] : nullptr})
            if (x)
                scan(x);
        if (sideChain)
            for (int32 c = 0; c < sideChain->numChannels; ++c)
                if (const float* x = sideChain->channelBuffers32[c])
                    scan(x + start);
        if (IEventList* list = data.inputEvents)
            findNoteEvents(list, data.numSamples, start, n, progress, first, last);
    }

    IEventList* events = data.inputEvents;
    const int32 eventCount = events ? events->getEventCount() : 0;
    const int32 usableEvents = eventsUsable(data.numSamples);
    if (!progress.eventsAttached) {
        progress.eventsAttached = true;
        if (m_midiEventList)
            m_midiEventList->setEventList(events, data.numSamples);
        if (eventCount > 0) {
            progress.pending = readEvent(events, progress.next, usableEvents, progress.event);
            ++progress.next;
        }
    }
    if (m_midiEventList && start > 0)
        m_midiEventList->setBlockStart(start);

    if (m_plugIn->m_blockProcessing) {
        if (sideChain) {
            audioProcessData aux{};
            aux.count = 1;
            aux.valid = true;
            aux.channels = static_cast<uint32_t>(sideChain->numChannels);
            aux.buffers = sideChain->channelBuffers32;
            // A later piece: the side chain's channels from its first sample on.
            float* shifted[kMaxAuxChannels] = {};
            if (start > 0) {
                const int32 count = std::clamp(sideChain->numChannels, 0, kMaxAuxChannels);
                for (int32 c = 0; c < count; ++c)
                    if (float* x = sideChain->channelBuffers32[c])
                        shifted[c] = x + start;
                aux.channels = static_cast<uint32_t>(count);
                aux.buffers = shifted;
            }
            m_plugIn->processAuxInputBus(&aux);
        }
        if (m_plugIn->m_outputOnly) {
            processWithoutInput(pieceOut, channels, n);
        } else {
            float* inputs[2] = {pieceIn[0], pieceIn[1]};
            float* outputs[2] = {pieceOut[0], pieceOut[1]};
            m_plugIn->processVSTAudioBuffer(inputs, outputs, static_cast<unsigned>(channels), n);
        }
        progress.metersZero = true;
    } else {
        // Per-frame mode: frames of two samples, events delivered at their offsets; in a later
        // piece, events before it (in bypassed pieces) are passed over.
        const int32 frameChannels = channels;
        Event& event = progress.event;
        while (start > 0 && progress.pending && event.sampleOffset < start) {
            progress.pending = readEvent(events, progress.next, usableEvents, event);
            ++progress.next;
        }
        float inFrame[2] = {0.f, 0.f};
        float outFrame[2] = {0.f, 0.f};
        float auxFrame[2] = {0.f, 0.f};
        for (int32 i = start; i < start + n; ++i) {
            if (sideChain && sideChain->numChannels > 0 && sideChain->channelBuffers32[0]) {
                auxFrame[0] = sideChain->channelBuffers32[0][i];
                if (sideChain->numChannels == 2 && sideChain->channelBuffers32[1])
                    auxFrame[1] = sideChain->channelBuffers32[1][i];
                audioProcessData aux{};
                aux.count = 1;
                aux.valid = true;
                aux.channels = static_cast<uint32_t>(sideChain->numChannels);
                aux.frame = auxFrame;
                m_plugIn->processAuxInputBus(&aux);
            }
            while (progress.pending && event.sampleOffset == i) {
                doProcessEvent(event);
                progress.pending = readEvent(events, progress.next, usableEvents, event);
                ++progress.next;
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
            timing.samplePosition += 1;
            timing.seconds = static_cast<double>(timing.samplePosition) * secondsPerSample;
            m_plugIn->processSorbelMessage(kMsgHostTiming, info);
        }
        progress.metersZero = false;
    }
    if (!silenceAfterTail(pieceOut, channels, n, tail, first, last))
        progress.silenced = false;
}

void Processor::findNoteEvents(IEventList* list, int32 frames, int32 start, int32 n,
                               BlockProgress& progress, int32& first, int32& last)
{
    const int32 usable = eventsUsable(frames);
    const int32 count = std::min(list->getEventCount(), usable);
    // The block's first scan reads every event the block can use; a list it finds in offset
    // order is read in later pieces from the piece's first event to the first past it, so that
    // a long block in many pieces reads each event a few times, not once for every piece.
    // Reads for a list out of order are counted against the block, enough for a scan of every
    // event in a few pieces.
    const bool firstScan = progress.noteReads < 0;
    if (firstScan)
        progress.noteReads = 4 * int64_t{usable};
    bool inOrder = true;
    int32 previous = std::numeric_limits<int32>::min();
    Event e{};
    for (int32 k = progress.notesFrom; k < count; ++k) {
        if (progress.noteReads == 0) {
            // Spent: the piece counts as sound throughout, and keeps the output the plug-in
            // writes.
            first = 0;
            last = n - 1;
            return;
        }
        --progress.noteReads;
        if (list->getEvent(k, e) != kResultOk)
            break;
        inOrder = inOrder && e.sampleOffset >= previous;
        previous = e.sampleOffset;
        if (progress.notesInOrder) {
            if (e.sampleOffset < start) {
                progress.notesFrom = k + 1;
                continue;
            }
            if (e.sampleOffset - start >= n)
                break;
        }
        // A note event is sound at its offset, as the input's sound is: a note-on starts a
        // voice, a note-off its release, which may sound on for the tail.
        const bool note = e.type == Event::kNoteOnEvent || e.type == Event::kNoteOffEvent;
        if (note && e.sampleOffset >= start && e.sampleOffset - start < n) {
            first = std::min(first, e.sampleOffset - start);
            last = std::max(last, e.sampleOffset - start);
        }
    }
    if (firstScan)
        progress.notesInOrder = inOrder;
}

void Processor::runBypassDelay(float* const in[2], float* const out[2], int32 frames)
{
    const int32 delay = m_bypassDelay;
    const int32 length = 2 * delay;
    float* const line[2] = {m_bypassLine.data(), m_bypassLine.data() + length};
    int32 at = m_bypassAt;
    // Without an output only the input of the last `length` samples stays in the line.
    for (int32 i = out[0] ? 0 : std::max(frames - length, 0); i < frames;) {
        // The sample `delay` after the oldest leaves; up to where either place comes round to
        // the line's start.
        const int32 from = at < delay ? at + delay : at - delay;
        const int32 run = std::min({frames - i, length - at, length - from});
        for (int32 k = 0; k < run; ++k, ++i) {
            // Both inputs are read before an output is written: in place, an input buffer is an
            // output buffer too, and a mono input feeds both channels.
            const float x0 = in[0][i];
            const float x1 = in[1][i];
            if (out[0])
                out[0][i] = line[0][from + k];
            if (out[1])
                out[1][i] = line[1][from + k];
            line[0][at + k] = x0;
            line[1][at + k] = x1;
        }
        at += run;
        if (at == length)
            at = 0;
    }
    m_bypassAt = at;
}

void Processor::resumeAfterBypass(ProcessData& data, int32 channels, const BlockProgress& progress)
{
    m_bypassing = false;
    m_plugIn->activate(true);
    const int32 length = 2 * m_bypassDelay;
    if (length == 0)
        return;
    // The input heard again carries none of the block's changes and events: they belong to the
    // block's own samples. A control is linked to its queue while the host's queue of this
    // block is attached to it.
    auto linkQueues = [this](bool linked) {
        for (size_t i = 0; i < m_paramQueues.size(); ++i)
            if (m_paramQueues[i] && m_paramQueues[i]->getParameterIndex() >= 0)
                if (CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i)))
                    ctrl->paramQueue = linked ? m_paramQueues[i].get() : nullptr;
    };
    linkQueues(false);
    if (m_midiEventList)
        m_midiEventList->setEventList(nullptr, 0);

    const float* const line[2] = {m_bypassLine.data(), m_bypassLine.data() + length};
    float* const in[2] = {m_resumeBuffers.data(), m_resumeBuffers.data() + kResumeFrames};
    float* const out[2] = {in[1] + kResumeFrames,
                           channels == 2 ? in[1] + 2 * kResumeFrames : nullptr};
    int32 at = m_bypassAt;
    int32 sound = -1; // the last sample heard again that is not zero
    for (int32 done = 0; done < length;) {
        // A copy of the line, oldest first: a plug-in may write into its inputs.
        const int32 k = std::min({kResumeFrames, length - done, length - at});
        for (int32 c = 0; c < 2; ++c)
            std::memcpy(in[c], line[c] + at, sizeof(float) * static_cast<size_t>(k));
        for (int32 i = 0; i < k; ++i)
            if (in[0][i] != 0.f || in[1][i] != 0.f)
                sound = done + i;
        if (m_plugIn->m_blockProcessing) {
            float* inputs[2] = {in[0], in[1]};
            float* outputs[2] = {out[0], out[1]};
            m_plugIn->processVSTAudioBuffer(inputs, outputs, static_cast<unsigned>(channels), k);
        } else {
            for (int32 i = 0; i < k; ++i) {
                float inFrame[2] = {in[0][i], channels == 2 ? in[1][i] : 0.f};
                float outFrame[2] = {0.f, 0.f};
                m_plugIn->processAudioFrame(inFrame, outFrame, static_cast<unsigned>(channels),
                                            static_cast<unsigned>(channels));
            }
        }
        done += k;
        at += k;
        if (at == length)
            at = 0;
    }
    // The plug-in plays that input now: its silence counts toward the tail as a piece's does.
    if (sound >= 0)
        m_silentFrames = static_cast<uint64_t>(length - 1 - sound);
    else
        m_silentFrames += static_cast<uint64_t>(length);

    linkQueues(true);
    if (m_midiEventList && progress.eventsAttached)
        m_midiEventList->setEventList(data.inputEvents, data.numSamples);
}

bool Processor::silenceAfterTail(float* const out[2], int32 channels, int32 n, uint32 tail,
                                 int32 first, int32 last)
{
    if (tail == 0)
        return false;
    // Sample i is silenced when the input has been zero for more than `tail` samples up to and
    // including it: before the first sound counting the silence that ran into this piece, after
    // the last sound counting from there.
    auto silence = [&](uint64_t from, int32 to) {
        for (int32 c = 0; c < channels; ++c)
            if (from < static_cast<uint64_t>(to))
                std::fill(out[c] + from, out[c] + to, 0.f);
    };
    const uint64_t held = tail > m_silentFrames ? tail - m_silentFrames : 0;
    if (last < first) {
        silence(held, n);
        m_silentFrames += static_cast<uint64_t>(n);
        return held == 0;
    }
    silence(held, first);
    silence(static_cast<uint64_t>(last) + 1 + tail, n);
    m_silentFrames = static_cast<uint64_t>(n - 1 - last);
    return false;
}

void Processor::processWithoutInput(float* const out[2], int32 channels, int32 frames)
{
    // In pieces of the silence's length; the silence is renewed for each, as a plug-in may
    // write into its inputs.
    for (int32 done = 0; done < frames;) {
        const int32 k = std::min(frames - done, kSilentFrames);
        std::fill(m_silence.begin(), m_silence.end(), 0.f);
        float* inputs[2] = {m_silence.data(), m_silence.data() + kSilentFrames};
        float* outputs[2] = {out[0] + done, channels == 2 ? out[1] + done : nullptr};
        m_plugIn->processVSTAudioBuffer(inputs, outputs, static_cast<unsigned>(channels), k);
        done += k;
    }
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
