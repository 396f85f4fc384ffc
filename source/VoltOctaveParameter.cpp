/*
 * Maps a frequency-like parameter between normalized and plain values on an octave scale, using
 * fast bit-level log2 and 2^p approximations: toPlain goes through calcVoltOctavePluginValue, and
 * toNormalized divides the octaves above minPlain by the total octave span.
 */
#include "VoltOctaveParameter.h"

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
    // Keeps x's mantissa bits under a fixed exponent, so m lies in [0.5, 1) and feeds the rational
    // correction on the return line.
    float m = floatFromBits((i & 0x007FFFFFu) | 0x3F000000u);
    float y = static_cast<float>(i);
    // Scales the raw bit pattern so the exponent field counts in whole units, giving a coarse log2
    // that the next line refines.
    y *= 0x1.0p-23f;
    return y - 0x1.f0e6eep+6f - 0x1.7f7eeap+0f * m - 0x1.b9d346p+0f / (0x1.6889f2p-2f + m);
}

float VoltOctaveParameter::fastpow2(float p)
{
    // For negative p the offset makes z the fraction above the floor rather than above the value
    // cut toward zero, so z stays in [0, 1).
    float offset = (p < 0.0f) ? 1.0f : 0.0f;
    float c = (p < -126.0f) ? -126.0f : p;
    // Truncation toward zero; std::trunc keeps a huge exponent from overflowing an int.
    float z = c - std::trunc(c) + offset;
    // Multiplying by 2^23 moves the approximate log into the float's exponent field.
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
    // Set here and not in CurveParameter's constructor, where the virtual toNormalized would not
    // yet reach this class's override.
    setDefaultPlain(defaultValuePlain);
}

VoltOctaveParameter::~VoltOctaveParameter() = default;

float VoltOctaveParameter::calcVoltOctavePluginValue(float x) const
{
    float octaves = fastlog2(static_cast<float>(maxPlain / minPlain));
    // Example: min 20 and max 20480 give about 10 octaves; x 0.5 gives power about 32 and plain
    // about 640, so the result is about (640 - 20) / 20460, roughly 0.030, which toPlain scales
    // back to 640.
    float power = fastpow2(static_cast<float>(static_cast<double>(x) * octaves));
    auto plain = static_cast<float>(minPlain * power);
    auto range = static_cast<float>(maxPlain - minPlain);
    return static_cast<float>((plain - minPlain) / range);
}

ParamValue VoltOctaveParameter::toPlain(ParamValue normValue) const
{
    return calcVoltOctavePluginValue(static_cast<float>(normValue)) * (maxPlain - minPlain) +
           minPlain;
}

ParamValue VoltOctaveParameter::toNormalized(ParamValue plainValue) const
{
    float num = fastlog2(static_cast<float>(plainValue / minPlain));
    float den = fastlog2(static_cast<float>(maxPlain / minPlain));
    return static_cast<float>(num / den);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
