// The host side of a block's parameter changes: one queue per parameter, points in offset
// order. Queues are kept from block to block, so that filling a block allocates only when it
// needs more queues or points than any block before.
#pragma once

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "vst3/uncountedunknown.h"

#include <deque>
#include <vector>

namespace vlk {
namespace host {

class ParamValueQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    explicit ParamValueQueue(Steinberg::Vst::ParamID id = 0);
    virtual ~ParamValueQueue() = default;

    void reset(Steinberg::Vst::ParamID id);

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return paramId; }
    Steinberg::int32 PLUGIN_API getPointCount() override;
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                           Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    // Lives as long as its owner: no reference counting.
    VLK_UNCOUNTED_UNKNOWN(Steinberg::Vst::IParamValueQueue)

private:
    struct Point
    {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };
    Steinberg::Vst::ParamID paramId;
    std::vector<Point> points;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    ParameterChanges() = default;
    virtual ~ParameterChanges() = default;

    void clear() { used = 0; }
    // Adds one point, keeping the queue of `id` if the block already has one.
    void add(Steinberg::Vst::ParamID id, Steinberg::int32 offset,
             Steinberg::Vst::ParamValue value);

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;

    VLK_UNCOUNTED_UNKNOWN(Steinberg::Vst::IParameterChanges)

private:
    // Queues are reused from block to block; `used` of them belong to the current block. A queue
    // handed out stays where it is while the block gains more (the plug-in may hold it).
    std::deque<ParamValueQueue> queues;
    size_t used = 0;
};

} // namespace host
} // namespace vlk
