/*
 * Shows a meter's normalized value in decibels and refuses all text entry.
 */
#include "PeakParameter.h"

#include "LogParameter.h"

#include "pluginterfaces/base/ustring.h"

#include <cmath>
#include <cstdio>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

PeakParameter::PeakParameter(int32 flags, ParamID id, const TChar* title)
{
    setParameterInfo(info, title, id, nullptr, 0, flags, 0);
    info.defaultNormalizedValue = 0.5;
    // The current 1.0 shows as 0.000 and the default 0.5 as -6.021.
    valueNormalized = 1.0;
}

PeakParameter::~PeakParameter() = default;

void PeakParameter::toString(ParamValue normValue, String128 string) const
{
    // 0.0001 is -80 dB; at or below it, where zero has no finite logarithm, minus infinity is
    // shown.
    if (normValue > 0.0001) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.3f",
                      static_cast<double>(20.0f * std::log10(static_cast<float>(normValue))));
        UString(string, 128).fromAscii(text);
        return;
    }
    // "-" and the infinity sign U+221E.
    string[0] = u'-';
    string[1] = static_cast<TChar>(0x221E);
    string[2] = 0;
}

// The host's value stays unchanged.
bool PeakParameter::fromString(const TChar* /*string*/, ParamValue& /*normValue*/) const
{
    return false;
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
