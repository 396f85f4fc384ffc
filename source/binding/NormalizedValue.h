// Normalized values as the processor takes them from hosts, state streams and its own
// conversions.
#pragma once

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// Holds v to 0..1; not-a-number passes through.
inline double clampUnit(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// A two-state parameter (one step, as the bypass) is on from the middle of its range up, where
// a stepped parameter rounds to its second state.
inline bool switchedOn(double v)
{
    return v >= 0.5;
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
