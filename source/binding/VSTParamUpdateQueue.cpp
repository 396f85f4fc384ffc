#include "VSTParamUpdateQueue.h"

#include "BlockLimits.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

void CVSTParamUpdateQueue::initialize(ParamValue /*initialValue*/, ParamValue /*minValue*/,
                                      ParamValue /*maxValue*/, int32* granularity)
{
    m_bufferSize = 0;
    m_lastValue = 0.0;
    m_granularity = granularity;
    m_hasSegment = false;
}

void CVSTParamUpdateQueue::setParamValueQueue(IParamValueQueue* queue, int32 blockSize)
{
    m_hostQueue = queue;
    m_bufferSize = blockSize;
    m_pointIndex = 0;
    m_runningOffset = 0;
    m_blockStart = 0;
}

int32_t CVSTParamUpdateQueue::getParameterIndex()
{
    return m_hostQueue ? static_cast<int32_t>(m_hostQueue->getParameterId()) : -1;
}

bool CVSTParamUpdateQueue::getValueAtOffset(long sampleOffset, double /*previousValue*/,
                                            double& value)
{
    m_runningOffset = m_blockStart + static_cast<int32>(sampleOffset);
    double v = 0.0;
    if (needsUpdate(m_runningOffset, v) != kNewValue)
        return false;
    value = v;
    return true;
}

bool CVSTParamUpdateQueue::getNextValue(double& value)
{
    const int32 x = m_runningOffset++;
    double v = 0.0;
    if (needsUpdate(x, v) != kNewValue)
        return false;
    value = v;
    return true;
}

double CVSTParamUpdateQueue::interpolate(int32 x1, int32 x2, double y1, double y2, int32 x) const
{
    if (x == x1)
        return y1;
    if (x == x2)
        return y2;
    return m_slope * x + m_intercept;
}

bool CVSTParamUpdateQueue::readPoint(int32& index, int32& offset, ParamValue& value)
{
    if (!m_hostQueue || index < 0)
        return false;
    // Points that are not finite numbers are passed over, as the block's own change passes
    // them over: the lines run between the host's finite points only. No more points are read
    // than the block can use, whatever the host's count claims.
    const int32 count = std::min(m_hostQueue->getPointCount(), pointsUsable(m_bufferSize));
    for (; index < count; ++index) {
        if (m_hostQueue->getPoint(index, offset, value) != kResultOk)
            return false;
        if (std::isfinite(value))
            return true;
    }
    return false;
}

bool CVSTParamUpdateQueue::setSlope()
{
    int32 o = 0;
    ParamValue v = 0.0;
    const bool firstOfBlock = m_pointIndex == 0;
    if (!readPoint(m_pointIndex, o, v))
        return false;

    if (firstOfBlock && o == 0) {
        m_x1 = 0;
        m_y1 = v;
        int32 next = m_pointIndex + 1;
        int32 o2 = 0;
        ParamValue v2 = 0.0;
        if (readPoint(next, o2, v2)) {
            m_pointIndex = next;
            m_x2 = o2;
            m_y2 = v2;
        } else {
            // A single point at the block start: a flat segment to one past the block's end.
            m_x2 = m_bufferSize;
            m_y2 = v;
        }
    } else {
        if (m_lastSegment) {
            m_x1 = 0;
            m_lastSegment = false;
        } else {
            m_x1 = m_x2;
        }
        m_y1 = m_y2;
        m_x2 = o;
        m_y2 = v;
    }
    ++m_pointIndex;
    m_hasSegment = true;

    // Points that share one offset are a step: the segment starts from the last of them and runs
    // to the next point at another offset. A step with no point after it stays a flat segment.
    bool step = false;
    while (m_x2 == m_x1) {
        step = true;
        m_y1 = m_y2;
        if (!readPoint(m_pointIndex, o, v))
            break;
        m_x2 = o;
        m_y2 = v;
        ++m_pointIndex;
    }

    m_lastSegment = m_x2 == m_bufferSize - 1;
    if (m_x2 == m_x1) {
        m_slope = 0.0;
        m_intercept = m_y1;
    } else {
        m_slope = (m_y2 - m_y1) / static_cast<float>(m_x2 - m_x1);
        m_intercept = m_y1 - m_slope * m_x1;
    }
    return step;
}

int32 CVSTParamUpdateQueue::needsUpdate(int32 x, double& value)
{
    // The host's queue is valid for its own block only; without one, or before the first
    // segment was loaded, there is no line to follow.
    if (!m_hostQueue)
        return kNothingDue;
    const int32 g = m_granularity ? *m_granularity : 0;
    double v = interpolate(m_x1, m_x2, m_y1, m_y2, x);

    bool step = false;
    if (x == 0 || x == m_x2)
        step = setSlope();
    if (!m_hasSegment)
        return kNothingDue;
    if (step) {
        // The host's value after the step holds from this offset on.
        v = m_y1;
    } else {
        if (m_slope == 0.0)
            return kNothingDue;
        const bool atEnd = x == m_x1 || x == m_x2;
        if (g == 0 ? !atEnd : (x % g != 0 && !atEnd))
            return kNothingDue;
    }

    // The plug-in gets normalized values only: lines continued past the host's last point are
    // held inside 0..1, and a value that is not a number is never handed out.
    if (std::isnan(v))
        return kNothingDue;
    v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    if (v == m_lastValue)
        return kSameValue;
    value = v;
    m_lastValue = v;
    return kNewValue;
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
