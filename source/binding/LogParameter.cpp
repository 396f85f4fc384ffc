/*
 * Supplies the shared parts of curved host parameters and a logarithmic curve built on them: info
 * setup, the default and text conversion all go through the virtual toPlain and toNormalized, and
 * for LogParameter the linear position is 1 + kLogSlope times log10 of the normalized value.
 */
#include "LogParameter.h"

#include "pluginterfaces/base/ustring.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

namespace {
// The curve's slope: 12 decades of display per 5 of normalized range.
constexpr double kLogSlope = 0.4166666666666667;
} // namespace

void setParameterInfo(ParameterInfo& info, const TChar* title, ParamID tag, const TChar* units,
                      int32 stepCount, int32 flags, UnitID unitID)
{
    // A null title or units leaves that field of info as it was.
    if (title)
        UString(info.title, str16BufferSize(String128)).assign(title);
    if (units)
        UString(info.units, str16BufferSize(String128)).assign(units);
    info.stepCount = stepCount;
    info.flags = flags;
    info.id = tag;
    info.unitId = unitID;
}

CurveParameter::CurveParameter(const TChar* title, ParamID tag, const TChar* units,
                               ParamValue minPlain, ParamValue maxPlain, int32 stepCount,
                               int32 flags, UnitID unitID)
    : minPlain(minPlain), maxPlain(maxPlain)
{
    setParameterInfo(info, title, tag, units, stepCount, flags, unitID);
}

void CurveParameter::setDefaultPlain(ParamValue defaultValuePlain)
{
    // Also sets the current value, so the parameter starts at its default.
    info.defaultNormalizedValue = valueNormalized = toNormalized(defaultValuePlain);
}

void CurveParameter::toString(ParamValue normValue, String128 string) const
{
    // Holds the digit count to 0..16, so a negative precision prints no decimals.
    int32 decimals = precision < 0 ? 0 : (precision > 16 ? 16 : precision);
    char text[128];
    std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(decimals), toPlain(normValue));
    UString(string, 128).fromAscii(text);
}

bool CurveParameter::fromString(const TChar* string, ParamValue& normValue) const
{
    if (!string)
        return false;
    char text[128];
    // Converts to ASCII within 128 characters first, because strtod needs a narrow string.
    UString(const_cast<TChar*>(string), 128).toAscii(text, sizeof(text));
    char* end = nullptr;
    double number = std::strtod(text, &end);
    // Rejects text with no leading number, as well as infinity and NaN; trailing text is ignored,
    // so "440 Hz" reads as 440, and the result is not clamped to 0..1.
    if (end == text || !std::isfinite(number))
        return false;
    normValue = toNormalized(number);
    return true;
}

LogParameter::LogParameter(const TChar* title, ParamID tag, const TChar* units,
                           ParamValue minPlain, ParamValue maxPlain,
                           ParamValue defaultValuePlain, int32 stepCount, int32 flags,
                           UnitID unitID)
    : CurveParameter(title, tag, units, minPlain, maxPlain, stepCount, flags, unitID)
{
    setDefaultPlain(defaultValuePlain);
}

LogParameter::~LogParameter() = default;

float LogParameter::calcLogPluginValue(float x)
{
    // log10 is undefined at zero and below, so those inputs map to the bottom; the curve itself
    // reaches 0 near x = 0.004.
    if (x <= 0.0f)
        return 0.0f;
    return static_cast<float>(1.0 + kLogSlope * std::log10(static_cast<double>(x)));
}

float LogParameter::calcLogParameter(float x)
{
    // Inverse of calcLogPluginValue: linear 1 gives 1, linear 0.5 gives 10^-1.2, about 0.063, and
    // linear 0 gives about 0.004 rather than 0.
    float offset = x - 1.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(offset) / kLogSlope));
}

ParamValue LogParameter::toPlain(ParamValue normValue) const
{
    return calcLogPluginValue(static_cast<float>(normValue)) * (maxPlain - minPlain) + minPlain;
}

ParamValue LogParameter::toNormalized(ParamValue plainValue) const
{
    auto linear = static_cast<float>((plainValue - minPlain) / (maxPlain - minPlain));
    return calcLogParameter(linear);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
