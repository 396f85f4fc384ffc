/*
 * Turns a VST 2 host's input for each block into the VST 3 structures a wrapped processor reads.
 * These are parameter point queues, a note event list, received MIDI converted to note events, and
 * a process context built from the host's transport. Every container has a fixed capacity and
 * drops or overwrites input beyond it rather than allocating. A reused queue needs reset before
 * add.
 */
#include "vst2/vst2events.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Vst {

void Vst2ParamQueue::reset(ParamID parameter)
{
    id = parameter;
    count = 0;
}

void Vst2ParamQueue::add(int32 offset, ParamValue value)
{
    // Points never go back in time, whatever order the host's events came in.
    if (count > 0)
        offset = std::max(offset, offsets[static_cast<size_t>(count - 1)]);
    // When the queue is full, the newest point replaces the last one, so the earlier points stay
    // and the latest value wins.
    if (count == kMaxPoints)
        --count;
    offsets[static_cast<size_t>(count)] = offset;
    values[static_cast<size_t>(count)] = value;
    ++count;
}

tresult PLUGIN_API Vst2ParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& v)
{
    if (index < 0 || index >= count)
        return kResultFalse;
    sampleOffset = offsets[static_cast<size_t>(index)];
    v = values[static_cast<size_t>(index)];
    return kResultOk;
}

void Vst2ParameterChanges::add(ParamID id, int32 offset, ParamValue value)
{
    // A parameter already seen gets its point in its own queue; a new one takes the next free
    // queue and is dropped once all queues are in use.
    for (size_t k = 0; k < count; ++k) {
        if (queues[k].getParameterId() == id) {
            queues[k].add(offset, value);
            return;
        }
    }
    if (count >= queues.size())
        return;
    queues[count].reset(id);
    queues[count].add(offset, value);
    ++count;
}

IParamValueQueue* PLUGIN_API Vst2ParameterChanges::getParameterData(int32 index)
{
    return index >= 0 && static_cast<size_t>(index) < count ? &queues[static_cast<size_t>(index)]
                                                           : nullptr;
}

tresult PLUGIN_API Vst2EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    e = events[static_cast<size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API Vst2EventList::addEvent(Event& e)
{
    // A full list refuses the event; addNote ignores this answer, so the note is not kept.
    if (count >= kMaxEvents)
        return kResultFalse;
    events[static_cast<size_t>(count++)] = e;
    return kResultOk;
}

void Vst2MidiInput::receive(const Vst2Events* list)
{
    if (!list)
        return;
    // Reading stops once the buffer is full; null entries and non-MIDI events are skipped.
    for (int32 k = 0; k < list->numEvents && count < kMaxMessages; ++k) {
        const Vst2Event* e = list->events[k];
        if (!e || e->type != kVst2MidiType)
            continue;
        const auto* midi = reinterpret_cast<const Vst2MidiEvent*>(e);
        // A negative offset is clamped to the start of the block.
        messages[static_cast<size_t>(count++)] = {std::max(midi->deltaFrames, 0),
                                                  midi->midiData[0], midi->midiData[1],
                                                  midi->midiData[2]};
    }
}

bool Vst2MidiInput::addNote(const Message& m, int32 offset, Vst2EventList& notes)
{
    Event e{};
    e.busIndex = 0;
    e.sampleOffset = offset;
    e.flags = Event::kIsLive;
    // The low nibble is the channel and the high nibble the message kind; data bytes are masked to
    // 7 bits, so velocity 127 gives 1.0 and 64 about 0.504.
    const int16 channel = static_cast<int16>(m.status & 0x0F);
    const int16 pitch = static_cast<int16>(m.data1 & 0x7F);
    const float amount = static_cast<float>(m.data2 & 0x7F) / 127.f;
    switch (m.status & 0xF0) {
    case 0x90:
        if (m.data2 != 0) {
            e.type = Event::kNoteOnEvent;
            // Tuning 0, length 0, and note id -1 for no id.
            e.noteOn = {channel, pitch, 0.f, amount, 0, -1};
            break;
        }
        // A note-on of velocity 0 ends the note.
        e.type = Event::kNoteOffEvent;
        e.noteOff = {channel, pitch, 0.f, -1, 0.f};
        break;
    case 0x80:
        e.type = Event::kNoteOffEvent;
        e.noteOff = {channel, pitch, amount, -1, 0.f};
        break;
    case 0xA0:
        e.type = Event::kPolyPressureEvent;
        e.polyPressure = {channel, pitch, amount, -1};
        break;
    // Other messages, such as controllers and pitch bend, add no event and answer false.
    default:
        return false;
    }
    notes.addEvent(e);
    return true;
}

void contextFromTime(const Vst2TimeInfo& time, double rate, int32 offset, ProcessContext& context)
{
    context = ProcessContext{};
    context.sampleRate = rate;
    // The block's start is rounded to a whole sample, plus the offset of the piece being run.
    context.projectTimeSamples = static_cast<TSamples>(std::llround(time.samplePos)) + offset;
    const int32 flags = time.flags;
    if (flags & kVst2TransportPlaying)
        context.state |= ProcessContext::kPlaying;
    if (flags & kVst2TransportCycleActive)
        context.state |= ProcessContext::kCycleActive;
    if (flags & kVst2TransportRecording)
        context.state |= ProcessContext::kRecording;
    if (flags & kVst2NanosValid) {
        context.systemTime = static_cast<int64>(time.nanoSeconds);
        context.state |= ProcessContext::kSystemTimeValid;
    }
    // A zero or negative tempo counts as absent, which also keeps it out of the quarter-note
    // offset below.
    const bool tempoValid = (flags & kVst2TempoValid) && time.tempo > 0.0;
    if (tempoValid) {
        context.tempo = time.tempo;
        context.state |= ProcessContext::kTempoValid;
    }
    if (flags & kVst2PpqPosValid) {
        // A later piece of the host's block starts that many quarter notes further on.
        const double ahead =
            tempoValid && rate > 0.0 ? offset / rate * time.tempo / 60.0 : 0.0;
        context.projectTimeMusic = time.ppqPos + ahead;
        context.state |= ProcessContext::kProjectTimeMusicValid;
    }
    if (flags & kVst2BarsValid) {
        context.barPositionMusic = time.barStartPos;
        context.state |= ProcessContext::kBarPositionValid;
    }
    if (flags & kVst2CyclePosValid) {
        context.cycleStartMusic = time.cycleStartPos;
        context.cycleEndMusic = time.cycleEndPos;
        context.state |= ProcessContext::kCycleValid;
    }
    // A time signature is taken only when both of its parts are positive.
    if ((flags & kVst2TimeSigValid) && time.timeSigNumerator > 0 &&
        time.timeSigDenominator > 0) {
        context.timeSigNumerator = time.timeSigNumerator;
        context.timeSigDenominator = time.timeSigDenominator;
        context.state |= ProcessContext::kTimeSigValid;
    }
}

} // namespace Vst
} // namespace Steinberg
