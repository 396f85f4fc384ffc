// Host-side fakes for the binding tests: a parameter queue, the block's parameter changes and
// an event list, as a host hands them to process; a peer's text message.
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "vst3/uncountedunknown.h"

namespace vlk {
namespace test {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Holds one parameter's points in the order they were added. getPoint returns kResultFalse for an
// index outside [0, count) and leaves offset and value as they were. addPoint appends without
// sorting and without merging a repeated offset, and it reports the new point's position: for
// example, the third point added gets index 2.
class Queue : public IParamValueQueue
{
public:
    Queue(ParamID id, std::vector<std::pair<int32, double>> points) : id(id), points(points) {}
    virtual ~Queue() = default;
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 i, int32& offset, ParamValue& value) override
    {
        if (i < 0 || i >= getPointCount())
            return kResultFalse;
        offset = points[static_cast<size_t>(i)].first;
        value = points[static_cast<size_t>(i)].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override
    {
        points.emplace_back(offset, value);
        index = getPointCount() - 1;
        return kResultOk;
    }
    VLK_UNCOUNTED_UNKNOWN(IParamValueQueue)

    ParamID id;
    // Public so tests can fill or inspect the points directly. Each pair is a sample offset and
    // the value getPoint hands out as a ParamValue.
    std::vector<std::pair<int32, double>> points;
};

// Keeps its queues by value in a vector and hands out pointers into that vector. A later
// addParameterData may reallocate the vector, so take queue pointers only after the last add.
class Changes : public IParameterChanges
{
public:
    virtual ~Changes() = default;
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 i) override
    {
        // An index out of range yields nullptr, not an error code.
        return i >= 0 && i < getParameterCount() ? &queues[static_cast<size_t>(i)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
    {
        // Always appends a new, empty queue, even when the id already has one, so two queues can
        // carry the same id.
        queues.emplace_back(id, std::vector<std::pair<int32, double>>{});
        index = getParameterCount() - 1;
        return &queues.back();
    }
    VLK_UNCOUNTED_UNKNOWN(IParameterChanges)

    std::vector<Queue> queues;
};

// Keeps whole Event values: addEvent stores a copy of the caller's event, and getEvent copies one
// out into the caller's Event.
class Events : public IEventList
{
public:
    virtual ~Events() = default;
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(events.size()); }
    tresult PLUGIN_API getEvent(int32 i, Event& e) override
    {
        if (i < 0 || i >= getEventCount())
            return kResultFalse;
        e = events[static_cast<size_t>(i)];
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event& e) override
    {
        events.push_back(e);
        return kResultOk;
    }
    VLK_UNCOUNTED_UNKNOWN(IEventList)

    void noteOn(int32 offset, int16 pitch, float velocity)
    {
        addNote(Event::kNoteOnEvent, offset, pitch, velocity);
    }
    void noteOff(int32 offset, int16 pitch, float velocity)
    {
        addNote(Event::kNoteOffEvent, offset, pitch, velocity);
    }
    // The zero-initialised Event leaves every field that is not set here at zero, such as the
    // note's channel.
    void addNote(Event::EventTypes type, int32 offset, int16 pitch, float velocity)
    {
        Event e{};
        e.type = type;
        e.sampleOffset = offset;
        // Every type other than note-on is written through the noteOff member of the event union.
        if (type == Event::kNoteOnEvent) {
            e.noteOn.pitch = pitch;
            e.noteOn.velocity = velocity;
        } else {
            e.noteOff.pitch = pitch;
            e.noteOff.velocity = velocity;
        }
        events.push_back(e);
    }
    std::vector<Event> events;
};

// A stereo 32-bit block for process over the caller's channel arrays, with its changes and events.
struct StereoBlock
{
    // Stores only the pointers it is given, so the channel arrays, changes and events must outlive
    // the block. Both buses claim two channels, so in and out must each hold at least two arrays
    // of n samples.
    StereoBlock(float** in, float** out, int32 n, IParameterChanges* changes, IEventList* events)
    {
        inBus.numChannels = 2;
        inBus.channelBuffers32 = in;
        outBus.numChannels = 2;
        outBus.channelBuffers32 = out;
        data.numSamples = n;
        data.symbolicSampleSize = kSample32;
        data.numInputs = 1;
        data.numOutputs = 1;
        // The ProcessData points at this object's own buses, which is why copying is deleted: a
        // copy's data would still point at the original's buses.
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = changes;
        data.inputEvents = events;
    }
    StereoBlock(const StereoBlock&) = delete;
    AudioBusBuffers inBus{};
    AudioBusBuffers outBus{};
    // The brace-initialisation leaves the fields not set in the constructor, such as the output
    // changes and the process context, zeroed.
    ProcessData data{};
};

// A message from a connected peer. getString writes what fits into the plug-in's buffer and,
// like some hosts, leaves a text that was cut without its terminating zero.
class TextAttributes : public IAttributeList
{
public:
    explicit TextAttributes(std::u16string text) : text(std::move(text)) {}
    tresult PLUGIN_API setInt(AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API getInt(AttrID, int64&) override { return kResultFalse; }
    tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const TChar*) override { return kResultFalse; }
    // Only the "Text" attribute is answered. Capacity is counted in TChars from the byte size: 10
    // bytes give room for 5. An 8-character text then copies 5 characters and no zero. A
    // 3-character text copies 3 and writes the zero at index 3.
    tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 sizeInBytes) override
    {
        if (std::string(id) != "Text")
            return kResultFalse;
        const size_t room = sizeInBytes / sizeof(TChar);
        const size_t n = std::min(room, text.size());
        std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), string);
        if (n < room)
            string[n] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }
    VLK_UNCOUNTED_UNKNOWN(IAttributeList)

private:
    std::u16string text;
};

// Keeps the id and attribute pointers without owning them, and setMessageID changes nothing.
class TextMessage : public IMessage
{
public:
    TextMessage(const char* id, IAttributeList* attributes) : id(id), attributes(attributes) {}
    FIDString PLUGIN_API getMessageID() override { return id; }
    void PLUGIN_API setMessageID(FIDString) override {}
    IAttributeList* PLUGIN_API getAttributes() override { return attributes; }
    VLK_UNCOUNTED_UNKNOWN(IMessage)

private:
    const char* id;
    IAttributeList* attributes;
};

} // namespace test
} // namespace vlk
