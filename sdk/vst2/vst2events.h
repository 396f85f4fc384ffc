// What the VST 2 wrapper hands its VST 3 processor with each block, built in fixed storage on the
// audio thread: the parameter changes (the host's values at the block's start, MIDI controllers
// at their offsets), the note events of the host's MIDI, and the host's transport as a process
// context.
#pragma once

#include "vst2/audioeffect.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "vst3/uncountedunknown.h"

#include <array>
#include <vector>

namespace Steinberg {
namespace Vst {

// One parameter's points of a block, in offset order. A point beyond the capacity replaces the
// last one, so the parameter still ends on the last value.
class Vst2ParamQueue final : public IParamValueQueue
{
public:
    static constexpr int32 kMaxPoints = 32;

    void reset(ParamID parameter);
    void add(int32 offset, ParamValue value);

    ParamID PLUGIN_API getParameterId() SMTG_OVERRIDE { return id; }
    int32 PLUGIN_API getPointCount() SMTG_OVERRIDE { return count; }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& v) SMTG_OVERRIDE;
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) SMTG_OVERRIDE { return kResultFalse; }
    VLK_UNCOUNTED_UNKNOWN(IParamValueQueue)

private:
    ParamID id = 0;
    int32 count = 0;
    std::array<int32, kMaxPoints> offsets{};
    std::array<ParamValue, kMaxPoints> values{};
};

// The block's inbound changes: one queue per changed parameter, at most `capacity` parameters
// (made on the main thread; the audio thread only fills them).
class Vst2ParameterChanges final : public IParameterChanges
{
public:
    explicit Vst2ParameterChanges(size_t capacity) : queues(capacity) {}
    void clear() { count = 0; }
    // A point for the parameter; its queue is the one already in the block or a new one.
    void add(ParamID id, int32 offset, ParamValue value);

    int32 PLUGIN_API getParameterCount() SMTG_OVERRIDE { return static_cast<int32>(count); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) SMTG_OVERRIDE;
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) SMTG_OVERRIDE
    {
        return nullptr;
    }
    VLK_UNCOUNTED_UNKNOWN(IParameterChanges)

private:
    std::vector<Vst2ParamQueue> queues;
    size_t count = 0;
};

// The block's note events, in the host's order.
class Vst2EventList final : public IEventList
{
public:
    static constexpr int32 kMaxEvents = 512;

    void clear() { count = 0; }

    int32 PLUGIN_API getEventCount() SMTG_OVERRIDE { return count; }
    tresult PLUGIN_API getEvent(int32 index, Event& e) SMTG_OVERRIDE;
    // Refused (kResultFalse) once the list is full.
    tresult PLUGIN_API addEvent(Event& e) SMTG_OVERRIDE;
    VLK_UNCOUNTED_UNKNOWN(IEventList)

private:
    std::array<Event, kMaxEvents> events{};
    int32 count = 0;
};

// The host's MIDI messages for its next processing call (kEffProcessEvents, on the audio
// thread), until that call has handed them on.
class Vst2MidiInput
{
public:
    static constexpr int32 kMaxMessages = 1024;

    // Keeps the MIDI events of the host's list; other event types and messages beyond the
    // capacity are passed over.
    void receive(const Vst2Events* events);
    void clear() { count = 0; }

    // Hands on the messages of the samples [first, first + frames) of a call of `total` frames
    // (an offset beyond the call counts as its last sample): notes and poly pressure into
    // `notes`, controllers (control change, channel pressure as controller 128, pitch bend as
    // 129) through `controller(channel, number, value 0..1, offset in the piece)`.
    template <typename Controller>
    void handOn(int32 first, int32 frames, int32 total, Vst2EventList& notes,
                Controller&& controller) const;

private:
    struct Message
    {
        int32 offset;
        unsigned char status, data1, data2;
    };
    // Adds the note event of a message to the list; false for other messages.
    static bool addNote(const Message& m, int32 offset, Vst2EventList& notes);

    std::array<Message, kMaxMessages> messages{};
    int32 count = 0;
};

// The process context of a block that starts `offset` samples into a host call whose transport
// is `time` (rate: the set-up's sample rate).
void contextFromTime(const Vst2TimeInfo& time, double rate, int32 offset, ProcessContext& context);

// The transport fields the wrapper asks the host for.
constexpr int32_t kVst2TimeAsked = kVst2NanosValid | kVst2PpqPosValid | kVst2TempoValid |
                                   kVst2BarsValid | kVst2CyclePosValid | kVst2TimeSigValid;

template <typename Controller>
void Vst2MidiInput::handOn(int32 first, int32 frames, int32 total, Vst2EventList& notes,
                           Controller&& controller) const
{
    for (int32 k = 0; k < count; ++k) {
        const Message& m = messages[static_cast<size_t>(k)];
        const int32 at = m.offset < total ? m.offset : total - 1;
        if (at < first || at >= first + frames)
            continue;
        const int32 offset = at - first;
        if (addNote(m, offset, notes))
            continue;
        const int16 channel = static_cast<int16>(m.status & 0x0F);
        switch (m.status & 0xF0) {
        case 0xB0:
            controller(channel, static_cast<int16>(m.data1), m.data2 / 127.0, offset);
            break;
        case 0xD0:
            controller(channel, static_cast<int16>(kAfterTouch), m.data1 / 127.0, offset);
            break;
        case 0xE0:
            controller(channel, static_cast<int16>(kPitchBend),
                       ((m.data2 & 0x7F) << 7 | (m.data1 & 0x7F)) / 16383.0, offset);
            break;
        default:
            break;
        }
    }
}

} // namespace Vst
} // namespace Steinberg
