// The audio path: each block's parameter changes, events, audio and meters. Called on: audio
// thread.
#include "VSTProcessor.h"

#include "NormalizedValue.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

void silenceBus(AudioBusBuffers& bus, int32 n)
{
    if (!bus.channelBuffers32)
        return;
    for (int32 c = 0; c < bus.numChannels; ++c)
        if (float* dst = bus.channelBuffers32[c])
            std::fill(dst, dst + n, 0.f);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Audio path
// ---------------------------------------------------------------------------------------------

bool Processor::doControlUpdate(ProcessData& data)
{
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
        if (queue->getPoint(points - 1, offset, v) != kResultOk || !std::isfinite(v))
            continue;
        v = clampUnit(v);
        applied = true;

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
            noteHostValue(id);
            continue;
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
            m_bypass = v != 0.0;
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
        noteHostValue(id);
    }
    return applied;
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

tresult PLUGIN_API Processor::process(ProcessData& data)
{
    if (!m_plugIn)
        return kResultFalse;
    // 64-bit buffers (refused by canProcessSampleSize) are neither read nor written.
    if (data.symbolicSampleSize != kSample32)
        return kResultFalse;

    // Numbers the block for the controller values kept for getState.
    m_blocksBegun.fetch_add(1, std::memory_order_acq_rel);
    // Restored values first, then this block's changes (bypass included) whether or not the
    // block carries audio.
    applyPendingWrites();
    detachHostLists(data.numSamples);
    doControlUpdate(data);
    m_blocksTaken.fetch_add(1, std::memory_order_acq_rel);

    const int32 n = data.numSamples;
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
        in[1] = data.inputs[0].numChannels >= 2 && hostIn[1] ? hostIn[1] : hostIn[0];
    }
    if (!out[0] || (!m_plugIn->m_outputOnly && !in[0])) {
        silenceBus(outBus, n);
        return kResultOk;
    }

    processAudio(data, in, out, channels);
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
    const double secondsPerSample = 1.0 / static_cast<double>(m_plugIn->m_sampleRate);
    if (ProcessContext* ctx = data.processContext) {
        timing.tempo = ctx->tempo;
        timing.timeSigNumerator = static_cast<float>(ctx->timeSigNumerator);
        timing.timeSigDenominator = static_cast<uint32_t>(ctx->timeSigDenominator);
        timing.samplePosition = static_cast<uint32_t>(ctx->projectTimeSamples);
        timing.seconds = static_cast<double>(timing.samplePosition) * secondsPerSample;
        info.hostTiming = &timing;
        info.count = 0xFFFFFFFF;
        m_plugIn->processSorbelMessage(kMsgHostTiming, info);
    }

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
        updateMeters(data, true);
        return;
    }
    if (m_bypassing) {
        m_bypassing = false;
        m_plugIn->activate(true);
    }

    IEventList* events = data.inputEvents;
    const int32 eventCount = events ? events->getEventCount() : 0;
    if (m_midiEventList)
        m_midiEventList->setEventList(events);

    if (m_plugIn->m_blockProcessing) {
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
    if (eventCount > 0) {
        pending = events->getEvent(next, event) == kResultOk;
        ++next;
    }
    float inFrame[2] = {0.f, 0.f};
    float outFrame[2] = {0.f, 0.f};
    float auxFrame[2] = {0.f, 0.f};
    for (int32 i = 0; i < n; ++i) {
        if (m_sideChain && audioInputs.size() > 1 && audioInputs[1]->isActive() &&
            data.numInputs > 1 && data.inputs[1].channelBuffers32 &&
            data.inputs[1].numChannels > 0 && data.inputs[1].channelBuffers32[0]) {
            auxFrame[0] = data.inputs[1].channelBuffers32[0][i];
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
        timing.samplePosition += 1;
        timing.seconds = static_cast<double>(timing.samplePosition) * secondsPerSample;
        m_plugIn->processSorbelMessage(kMsgHostTiming, info);
    }
    updateMeters(data, false);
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
