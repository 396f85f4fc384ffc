// Sample-accurate values of one host parameter inside a block. The queue draws straight lines
// between the host's points (sample offset, normalized value) and yields a value at an offset only
// when one is due: at the ends of a segment always, in between at every multiple of the shared
// granularity (0: only at segment ends), and only when it differs from the last value yielded.
// Segments carry over from block to block; after the host's last point the last line continues to
// the block's end. Host points whose value is not a finite number are passed over, as the block's
// own change passes them over. Values handed out are clamped to 0..1.
#pragma once

#include "core/pluginconstants.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

class CVSTParamUpdateQueue final : public IParamUpdateQueue
{
public:
    CVSTParamUpdateQueue() = default;

    // Starts the queue afresh; the three values take no part in what it yields. The granularity is
    // read through the pointer at every step (shared by all queues of one processor).
    // Called on: main thread.
    void initialize(ParamValue initialValue, ParamValue minValue, ParamValue maxValue,
                    int32* granularity);
    // Attaches the host queue of this block (not owned; valid for this block only); null
    // detaches it, after which nothing is due. Called on: audio thread.
    void setParamValueQueue(IParamValueQueue* queue, int32 blockSize);
    // The plug-in is handed the part of the block from `start` on: the offsets it asks for
    // count from there. Called on: audio thread.
    void setBlockStart(int32 start) { m_blockStart = start; }

    // The attached host queue's parameter id; -1 without one. Called on: audio thread.
    int32_t getParameterIndex() override;
    // The value due at an offset; the running offset continues from there. Called on: audio thread.
    bool getValueAtOffset(long sampleOffset, double previousValue, double& value) override;
    // The value due at the running offset, which then moves on by one. Called on: audio thread.
    bool getNextValue(double& value) override;

    enum Update { kNothingDue = 0, kNewValue = 1, kSameValue = 2 };
    // What is due at an offset; the value is written for kNewValue only.
    int32 needsUpdate(int32 x, double& value);

private:
    // Loads the next segment from the host's points; true when points at one offset were
    // collapsed into a step to the last of them.
    bool setSlope();
    // The first host point from `index` on whose value is finite, `index` moved to it; false
    // when there is none among the points a block of m_bufferSize can use (pointsUsable) or a
    // point cannot be read.
    bool readPoint(int32& index, int32& offset, ParamValue& value);
    double interpolate(int32 x1, int32 x2, double y1, double y2, int32 x) const;

    int32 m_bufferSize = 0;
    double m_lastValue = 0.0;
    double m_slope = 1.0;
    double m_intercept = 0.0;
    int32* m_granularity = nullptr;
    int32 m_pointIndex = 0;
    IParamValueQueue* m_hostQueue = nullptr;
    int32 m_x1 = 0;
    int32 m_x2 = 0;
    double m_y1 = 0.0;
    double m_y2 = 0.0;
    bool m_lastSegment = false;
    bool m_hasSegment = false; // a segment was loaded since initialize
    int32 m_runningOffset = 0;
    int32 m_blockStart = 0;
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
