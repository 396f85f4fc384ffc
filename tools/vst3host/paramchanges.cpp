/*
 * Implements the host's parameter change lists. ParameterChanges hands out one ParamValueQueue per
 * parameter id for the current block, and each queue keeps its points sorted by sample offset.
 * clear only resets the count of queues in use, so the next block reuses the same queue objects
 * and their point storage. reset empties a reused queue and gives it its new id.
 */
#include "paramchanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace vlk {
namespace host {

ParamValueQueue::ParamValueQueue(ParamID id) : paramId(id)
{
    // Sixteen points fit before the first reallocation of this queue.
    points.reserve(16);
}

void ParamValueQueue::reset(ParamID id)
{
    paramId = id;
    points.clear();
}

int32 PLUGIN_API ParamValueQueue::getPointCount()
{
    return static_cast<int32>(points.size());
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= static_cast<int32>(points.size()))
        return kResultFalse;
    sampleOffset = points[static_cast<size_t>(index)].offset;
    value = points[static_cast<size_t>(index)].value;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Points stay in offset order; a second point at one offset replaces the first.
    size_t pos = 0;
    // Linear scan to the first point not before sampleOffset. Adding offsets 10, 0 and then 10
    // again gives points at 0 and 10: the second value at 10 replaces the first, and index 1 is
    // returned.
    while (pos < points.size() && points[pos].offset < sampleOffset)
        ++pos;
    if (pos < points.size() && points[pos].offset == sampleOffset)
        points[pos].value = value;
    else
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(pos), Point{sampleOffset, value});
    index = static_cast<int32>(pos);
    return kResultOk;
}

void ParameterChanges::add(ParamID id, int32 offset, ParamValue value)
{
    int32 index = 0;
    // The index from addParameterData is not kept. The point lands in the block's existing queue
    // for `id`, or in a fresh one.
    if (IParamValueQueue* queue = addParameterData(id, index))
        queue->addPoint(offset, value, index);
}

int32 PLUGIN_API ParameterChanges::getParameterCount()
{
    return static_cast<int32>(used);
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || static_cast<size_t>(index) >= used)
        return nullptr;
    return &queues[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // An id already in the current block gets its existing queue back, so a parameter never has
    // two queues in one block.
    for (size_t i = 0; i < used; ++i) {
        if (queues[i].getParameterId() == id) {
            index = static_cast<int32>(i);
            return &queues[i];
        }
    }
    // A new queue is created only when every stored queue is already in use; otherwise the stale
    // queue at `used` is reset and reused. The deque keeps earlier queues at their addresses while
    // it grows.
    if (used == queues.size())
        queues.emplace_back(id);
    queues[used].reset(id);
    index = static_cast<int32>(used);
    return &queues[used++];
}

} // namespace host
} // namespace vlk
