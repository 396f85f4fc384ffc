// The in-block MIDI event list that block-processing plug-ins pull, one sample offset at a time.
#include "VSTMidiEventList.h"
#include "binding_host_fakes.h"

#include "plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Vodu2VST3;
using vlk::test::Events;

namespace {

// Adds a channel and poly-pressure events to the fakes' note helper. For poly pressure, the
// velocity argument becomes the pressure.
class HostEvents : public Events
{
public:
    void note(Event::EventTypes type, int32 offset, int16 pitch, float velocity, int16 channel = 0)
    {
        Event e{};
        e.type = type;
        e.sampleOffset = offset;
        if (type == Event::kPolyPressureEvent) {
            e.polyPressure.channel = channel;
            e.polyPressure.pitch = pitch;
            e.polyPressure.pressure = velocity;
        } else if (type == Event::kNoteOnEvent) {
            e.noteOn.channel = channel;
            e.noteOn.pitch = pitch;
            e.noteOn.velocity = velocity;
        } else {
            e.noteOff.channel = channel;
            e.noteOff.pitch = pitch;
            e.noteOff.velocity = velocity;
        }
        events.push_back(e);
    }
};

// One callback as the recorder saw it. For a message, a is the status byte and b packs data1 into
// the high byte and data2 into the low byte.
struct Call {
    char kind; // 'n' note on, 'f' note off, 'm' message
    unsigned channel, a, b;
    bool operator==(const Call& o) const
    {
        return kind == o.kind && channel == o.channel && a == o.a && b == o.b;
    }
};

// Records every MIDI callback in arrival order and reports each one as handled.
class MidiRecorder : public CPlugIn
{
public:
    bool midiNoteOn(unsigned channel, unsigned note, unsigned velocity) override
    {
        calls.push_back({'n', channel, note, velocity});
        return true;
    }
    bool midiNoteOff(unsigned channel, unsigned note, unsigned velocity, bool) override
    {
        calls.push_back({'f', channel, note, velocity});
        return true;
    }
    bool midiMessage(unsigned char channel, unsigned char status, unsigned char data1,
                     unsigned char data2) override
    {
        // For example, data1 64 and data2 31 pack to 64 << 8 | 31 = 16415.
        calls.push_back({'m', channel, status, static_cast<unsigned>(data1 << 8 | data2)});
        return true;
    }
    std::vector<Call> calls;
};

} // namespace

// Three events: two at offset 0 and one at offset 5, in a 64-sample block. The expected calls show
// velocities scaled by 127 and truncated: 1.0 gives 127, 0.5 gives 63, and pressure 0.25 gives 31.
// The poly-pressure event arrives as status 0xA0 with its channel, 9, passed separately.
TEST(MidiEventList, DeliversTheEventsOfEachOffsetOnce)
{
    MidiRecorder plugIn;
    CVSTMidiEventList list(&plugIn);
    HostEvents host;
    host.note(Event::kNoteOnEvent, 0, 60, 1.0f, 3);
    host.note(Event::kNoteOffEvent, 0, 62, 0.5f);
    host.note(Event::kPolyPressureEvent, 5, 64, 0.25f, 9);
    list.setEventList(&host, 64);
    EXPECT_EQ(list.getEventCount(), 3);

    EXPECT_TRUE(list.fireMidiEvent(0));
    EXPECT_EQ(plugIn.calls, (std::vector<Call>{{'n', 3, 60, 127}, {'f', 0, 62, 63}}));
    // Offsets 1 to 4 have no events, so each of these calls returns false.
    for (unsigned x = 1; x < 5; ++x)
        EXPECT_FALSE(list.fireMidiEvent(x)) << x;
    EXPECT_TRUE(list.fireMidiEvent(5));
    ASSERT_EQ(plugIn.calls.size(), 3u);
    EXPECT_EQ(plugIn.calls[2], (Call{'m', 9, 0xA0, 64u << 8 | 31u}));
    // The cursor has moved past offset 5, so asking for it again finds nothing.
    EXPECT_FALSE(list.fireMidiEvent(5)); // delivered once

    // A new block restarts at the list's first event.
    list.setEventList(&host, 64);
    // Both offset-0 events are delivered again, taking the count from 3 to 5.
    EXPECT_TRUE(list.fireMidiEvent(0));
    EXPECT_EQ(plugIn.calls.size(), 5u);
}

// The cursor moves only when the requested offset matches its current event. Asking for 3 while
// the next event sits at 2 returns false and stays put, so the event at 4 is blocked as well.
TEST(MidiEventList, SkippedOffsetLeavesTheCursorOnItsEvent)
{
    MidiRecorder plugIn;
    CVSTMidiEventList list(&plugIn);
    HostEvents host;
    host.note(Event::kNoteOnEvent, 2, 60, 1.0f);
    host.note(Event::kNoteOnEvent, 4, 61, 1.0f);
    list.setEventList(&host, 64);
    EXPECT_FALSE(list.fireMidiEvent(3)); // offset 2 was skipped: its event blocks the cursor
    EXPECT_FALSE(list.fireMidiEvent(4));
    EXPECT_TRUE(plugIn.calls.empty());
}

// A data event sharing offset 1 with a note is passed over. The firing still reports true because
// the note-on was delivered; a note-on with velocity 0 stays a note-on call. With only the data
// event in the list, the same offset returns false.
TEST(MidiEventList, OtherEventTypesArePassedOverWithoutACall)
{
    MidiRecorder plugIn;
    CVSTMidiEventList list(&plugIn);
    HostEvents host;
    Event other{};
    other.type = Event::kDataEvent;
    other.sampleOffset = 1;
    host.addEvent(other);
    host.note(Event::kNoteOnEvent, 1, 40, 0.0f);
    list.setEventList(&host, 64);
    EXPECT_TRUE(list.fireMidiEvent(1));
    EXPECT_EQ(plugIn.calls, (std::vector<Call>{{'n', 0, 40, 0}}));

    HostEvents onlyOther;
    onlyOther.addEvent(other);
    list.setEventList(&onlyOther, 64);
    EXPECT_FALSE(list.fireMidiEvent(1));
}

// Both before any list is set and after a null list, the count is 0 and firing does nothing.
TEST(MidiEventList, WithoutAListNothingHappens)
{
    MidiRecorder plugIn;
    CVSTMidiEventList list(&plugIn);
    EXPECT_EQ(list.getEventCount(), 0);
    EXPECT_FALSE(list.fireMidiEvent(0));
    list.setEventList(nullptr, 64);
    EXPECT_FALSE(list.fireMidiEvent(0));
    EXPECT_TRUE(plugIn.calls.empty());
}

// Expected mapping: 0.5 truncates 63.5 to 63; -0.5 and NaN land at 0; 2.0 is capped at 127.
TEST(MidiEventList, VelocitiesScaleBy127AndStayInsideTheMidiRange)
{
    MidiRecorder plugIn;
    CVSTMidiEventList list(&plugIn);
    HostEvents host;
    for (float v : {1.0f, 0.5f, 0.0f, -0.5f, 2.0f, std::nanf("")})
        host.note(Event::kNoteOnEvent, 0, 60, v);
    list.setEventList(&host, 64);
    EXPECT_TRUE(list.fireMidiEvent(0));
    std::vector<unsigned> velocities;
    for (const Call& c : plugIn.calls)
        velocities.push_back(c.b);
    EXPECT_EQ(velocities, (std::vector<unsigned>{127, 63, 0, 0, 127, 0}));
}
