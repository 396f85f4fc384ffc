#include "VoltOctaveParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

namespace {

float floatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

uint32_t bitsFromFloat(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

} // namespace

float VoltOctaveParameter::fastlog2(float x)
{
    uint32_t i = bitsFromFloat(x);
    float m = floatFromBits((i & 0x007FFFFFu) | 0x3F000000u);
    float y = static_cast<float>(i);
    y *= 0x1.0p-23f;
    return y - 0x1.f0e6eep+6f - 0x1.7f7eeap+0f * m - 0x1.b9d346p+0f / (0x1.6889f2p-2f + m);
}

float VoltOctaveParameter::fastpow2(float p)
{
    float offset = (p < 0.0f) ? 1.0f : 0.0f;
    float c = (p < -126.0f) ? -126.0f : p;
    // Truncation toward zero; std::trunc keeps a huge exponent from overflowing an int.
    float z = c - std::trunc(c) + offset;
    float t = 8388608.0f * (c + 0x1.e518a2p+6f + 0x1.bba5fcp+4f / (0x1.35ebf0p+2f - z) -
                            0x1.7d791ap+0f * z);
    // The result is the bit pattern t, cut toward zero (low 32 bits). Out of the range of any
    // float exponent, answer infinity or zero instead of converting an unrepresentable value.
    if (!(t < 4294967296.0f))
        return floatFromBits(0x7F800000u);
    if (!(t > -2147483648.0f))
        return 0.0f;
    return floatFromBits(static_cast<uint32_t>(static_cast<int64_t>(t)));
}

VoltOctaveParameter::VoltOctaveParameter(const TChar* title, ParamID tag, const TChar* units,
                                         ParamValue minPlain, ParamValue maxPlain,
                                         ParamValue defaultValuePlain, int32 stepCount,
                                         int32 flags, UnitID unitID)
    : CurveParameter(title, tag, units, minPlain, maxPlain, stepCount, flags, unitID)
{
    setDefaultPlain(defaultValuePlain);
}

VoltOctaveParameter::~VoltOctaveParameter() = default;

float VoltOctaveParameter::plainOf(double normalized, double minPlain, double maxPlain)
{
    const double plain = minPlain * std::exp2(normalized * std::log2(maxPlain / minPlain));
    // Within the range, also where the last bit of the power overshoots at its ends.
    return static_cast<float>(std::min(std::max(plain, minPlain), maxPlain));
}

double VoltOctaveParameter::normalizedOf(double plain, double minPlain, double maxPlain)
{
    return std::log2(plain / minPlain) / std::log2(maxPlain / minPlain);
}

float VoltOctaveParameter::calcVoltOctavePluginValue(float x) const
{
    return static_cast<float>((plainOf(x, minPlain, maxPlain) - minPlain) /
                              (maxPlain - minPlain));
}

ParamValue VoltOctaveParameter::toPlain(ParamValue normValue) const
{
    return plainOf(normValue, minPlain, maxPlain);
}

ParamValue VoltOctaveParameter::toNormalized(ParamValue plainValue) const
{
    return normalizedOf(plainValue, minPlain, maxPlain);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
