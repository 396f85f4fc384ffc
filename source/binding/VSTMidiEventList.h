// The MIDI events of the current block for a plug-in that processes whole blocks: the audio path
// attaches the host's event list of each block, and the plug-in pulls the note events of each
// sample offset with fireMidiEvent, in rising offset order, which calls its MIDI hooks.
// Velocities and pressures reach the hooks as the host's 0..1 times 127, cut toward zero and held
// to 0..127.
#pragma once

#include "core/pluginconstants.h"

#include "pluginterfaces/vst/ivstevents.h"

class CPlugIn;

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// Hands a note-on, note-off or poly-pressure event to the plug-in's MIDI hook, its velocity or
// pressure as 0..1 times 127, cut toward zero and held to 0..127; false (no call) for any other
// event type. Called on: audio thread.
bool deliverNoteEvent(CPlugIn* plugIn, const Event& event);

class CVSTMidiEventList final : public IMidiEventList
{
public:
    explicit CVSTMidiEventList(CPlugIn* plugIn) : m_plugIn(plugIn) {}

    // Attaches the host's list of a block of `frames` samples (may be null; not owned) and
    // restarts at its first event, with offsets counted from the block's start. No more events
    // are read than the block can use (eventsUsable), whatever the list claims or answers.
    // Called on: audio thread.
    void setEventList(IEventList* eventList, int32 frames);
    // The plug-in is handed the part of the host block from `start` on: its offsets count from
    // there, and events before it that it was not handed are passed over. Called on: audio
    // thread.
    void setBlockStart(int32 start);

    // Events in the attached list; 0 without one. Called on: audio thread.
    int32_t getEventCount() override;
    // Delivers the note-on, note-off and poly-pressure events at the cursor that lie at this
    // offset; true when at least one was delivered. Called on: audio thread.
    bool fireMidiEvent(unsigned sampleOffset) override;

private:
    bool fetch(Event& event);

    CPlugIn* m_plugIn;
    IEventList* m_eventList = nullptr;
    int32 m_eventIndex = 0;
    int32 m_eventLimit = 0;
    int32 m_blockStart = 0;
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
