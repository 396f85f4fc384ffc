// Host-side fakes for the binding tests: a parameter queue, the block's parameter changes and
// an event list, as a host hands them to process.
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <utility>
#include <vector>
#include "vst3/uncountedunknown.h"

namespace vlk {
namespace test {

using namespace Steinberg;
using namespace Steinberg::Vst;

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
    std::vector<std::pair<int32, double>> points;
};

class Changes : public IParameterChanges
{
public:
    virtual ~Changes() = default;
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 i) override
    {
        return i >= 0 && i < getParameterCount() ? &queues[static_cast<size_t>(i)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
    {
        queues.emplace_back(id, std::vector<std::pair<int32, double>>{});
        index = getParameterCount() - 1;
        return &queues.back();
    }
    VLK_UNCOUNTED_UNKNOWN(IParameterChanges)

    std::vector<Queue> queues;
};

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
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = offset;
        e.noteOn.pitch = pitch;
        e.noteOn.velocity = velocity;
        events.push_back(e);
    }
    std::vector<Event> events;
};

// A stereo 32-bit block for process over the caller's channel arrays, with its changes and events.
struct StereoBlock
{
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
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = changes;
        data.inputEvents = events;
    }
    StereoBlock(const StereoBlock&) = delete;
    AudioBusBuffers inBus{};
    AudioBusBuffers outBus{};
    ProcessData data{};
};

} // namespace test
} // namespace vlk
