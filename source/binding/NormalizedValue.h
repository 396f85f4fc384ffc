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

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
