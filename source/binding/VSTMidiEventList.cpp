/*
 * Passes the host's block events to the plug-in's MIDI hooks through one cursor: setBlockStart
 * skips events before the handed part, and fireMidiEvent consumes each offset's run.
 */
#include "VSTMidiEventList.h"

#include "BlockLimits.h"

#include "core/plugin.h"
#include "core/synthfunctions.h"

#include <cstring>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

bool deliverNoteEvent(CPlugIn* plugIn, const Event& event)
{
    switch (event.type) {
    case Event::kNoteOnEvent:
        plugIn->midiNoteOn(static_cast<unsigned>(event.noteOn.channel),
                           static_cast<unsigned>(event.noteOn.pitch),
                           unipolarToMIDI(event.noteOn.velocity));
        return true;
    case Event::kNoteOffEvent:
        plugIn->midiNoteOff(static_cast<unsigned>(event.noteOff.channel),
                            static_cast<unsigned>(event.noteOff.pitch),
                            unipolarToMIDI(event.noteOff.velocity), false);
        return true;
    case Event::kPolyPressureEvent: {
        const unsigned pressure = unipolarToMIDI(event.polyPressure.pressure);
        // 0xA0 is the MIDI polyphonic key pressure status; the channel goes in its own argument.
        plugIn->midiMessage(static_cast<unsigned char>(event.polyPressure.channel), 0xA0,
                            static_cast<unsigned char>(event.polyPressure.pitch),
                            static_cast<unsigned char>(pressure));
        return true;
    }
    default:
        return false;
    }
}

void CVSTMidiEventList::setEventList(IEventList* eventList, int32 frames)
{
    m_eventList = eventList;
    // Caps the cursor so no more events are read than the block can use.
    m_eventLimit = eventsUsable(frames);
    m_eventIndex = 0;
    m_blockStart = 0;
}

void CVSTMidiEventList::setBlockStart(int32 start)
{
    m_blockStart = start;
    Event event;
    // Continues from the cursor: with start 64, events at 10 and 63 are passed over and one at 64
    // stays.
    while (fetch(event) && event.sampleOffset < start)
        ++m_eventIndex;
}

int32_t CVSTMidiEventList::getEventCount()
{
    return m_eventList ? m_eventList->getEventCount() : 0;
}

bool CVSTMidiEventList::fetch(Event& event)
{
    std::memset(&event, 0, sizeof(event));
    return m_eventList && m_eventIndex < m_eventLimit &&
           m_eventList->getEvent(m_eventIndex, event) == kResultOk;
}

bool CVSTMidiEventList::fireMidiEvent(unsigned sampleOffset)
{
    if (!m_plugIn)
        return false;
    // Offsets are the plug-in's, counted from its part: block start 64 plus offset 3 looks for
    // host offset 67.
    const int32 at = m_blockStart + static_cast<int32>(sampleOffset);
    Event event;
    if (!fetch(event) || event.sampleOffset != at)
        return false;
    bool delivered = false;
    do {
        // Every event at this offset is consumed, undelivered types too; calling first keeps
        // delivery going after a success.
        delivered = deliverNoteEvent(m_plugIn, event) || delivered;
        ++m_eventIndex;
    } while (fetch(event) && event.sampleOffset == at);
    return delivered;
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
