// The framework's parameter classes: the curves, their inverses and the texts a host shows.
#include "LogParameter.h"
#include "PeakParameter.h"
#include "VoltOctaveParameter.h"

#include "pluginterfaces/base/ustring.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Vodu2VST3;

namespace {

std::u16string text(const Parameter& p, ParamValue normalized)
{
    String128 s{};
    p.toString(normalized, s);
    return std::u16string(reinterpret_cast<const char16_t*>(s));
}

std::u16string u16(const char* ascii)
{
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

} // namespace

TEST(LogParameter, CurveOverUnitRange)
{
    LogParameter p(USTRING("Freq"), 3, USTRING("Hz"), 0.0, 1.0, 0.5, 0, ParameterInfo::kCanAutomate,
                   0);
    EXPECT_NEAR(p.toPlain(1.0), 1.0, 1e-6);
    EXPECT_NEAR(p.toPlain(0.1), 0.5833333, 1e-6);
    EXPECT_NEAR(p.toPlain(0.5), 0.8745708, 1e-6);
    EXPECT_EQ(p.toPlain(0.0), 0.0);
    // No lower clamp: below 10^-2.4 the display runs under the minimum.
    EXPECT_NEAR(p.toPlain(0.001), -0.25, 1e-6);
    EXPECT_NEAR(p.toNormalized(0.0), 0.0039811, 1e-7);
    EXPECT_NEAR(p.toNormalized(0.5), 0.0630957, 1e-7);
    EXPECT_NEAR(p.toNormalized(1.0), 1.0, 1e-6);
}

TEST(LogParameter, InfoDefaultTextAndParsing)
{
    LogParameter p(USTRING("Freq"), 3, USTRING("Hz"), 20.0, 20000.0, 20000.0, 0,
                   ParameterInfo::kCanAutomate, 0);
    const ParameterInfo& info = p.getInfo();
    EXPECT_EQ(info.id, 3u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.title)), u"Freq");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.units)), u"Hz");
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    EXPECT_NEAR(info.defaultNormalizedValue, 1.0, 1e-6);
    EXPECT_NEAR(p.getNormalized(), 1.0, 1e-6);

    p.setPrecision(2);
    EXPECT_EQ(text(p, 1.0), u"20000.00");

    ParamValue n = 0.25;
    EXPECT_TRUE(p.fromString(USTRING("20000"), n));
    EXPECT_NEAR(n, 1.0, 1e-6);
    n = 0.25;
    EXPECT_FALSE(p.fromString(USTRING("loud"), n));
    EXPECT_EQ(n, 0.25);
}

TEST(VoltOctaveParameter, FastApproximations)
{
    EXPECT_NEAR(VoltOctaveParameter::fastlog2(1000.0f), 9.965716f, 2e-6);
    EXPECT_NEAR(VoltOctaveParameter::fastlog2(2.0f), 0.9999976f, 1e-7);
    EXPECT_NEAR(VoltOctaveParameter::fastlog2(1.0f), -0.0000024f, 1e-7);
    // At whole non-positive exponents the single-precision sum lands one float step (2^-17)
    // away from the reference figures; the tolerance covers that step and nothing more.
    EXPECT_NEAR(VoltOctaveParameter::fastpow2(0.0f), 1.0000076f, 8e-6);
    EXPECT_EQ(VoltOctaveParameter::fastpow2(1.0f), 2.0f);
    EXPECT_NEAR(VoltOctaveParameter::fastpow2(-1.0f), 0.5000153f, 4e-6);
    EXPECT_NEAR(VoltOctaveParameter::fastpow2(0.5f), 1.4142227f, 1e-7);
    // Far outside any float exponent the result saturates instead of overflowing a conversion.
    EXPECT_GT(VoltOctaveParameter::fastpow2(1e20f), 1e30f);
    EXPECT_EQ(VoltOctaveParameter::fastpow2(-1e20f), VoltOctaveParameter::fastpow2(-126.0f));
}

// The curve in double precision: its ends are the range's ends and the middle is the geometric
// mean, and every float plain value comes back from its normalized value unchanged.
TEST(VoltOctaveParameter, CurveOverAudioRange)
{
    VoltOctaveParameter p(USTRING("Cutoff"), 7, nullptr, 20.0, 20000.0, 1000.0, 0,
                          ParameterInfo::kCanAutomate, 0);
    EXPECT_EQ(p.toPlain(0.0), 20.0);
    EXPECT_EQ(p.toPlain(0.5), static_cast<float>(std::sqrt(20.0 * 20000.0)));
    EXPECT_EQ(p.toPlain(1.0), 20000.0);
    EXPECT_NEAR(p.toNormalized(20000.0), 1.0, 1e-15);
    EXPECT_NEAR(p.toNormalized(1000.0), 0.5663233, 1e-6);
    EXPECT_NEAR(p.getInfo().defaultNormalizedValue, 0.5663233, 1e-6);
    p.setPrecision(1);
    EXPECT_EQ(text(p, 0.5), u"632.5");
    for (float plain = 20.f; plain <= 20000.f; plain *= 1.0001f)
        for (float v : {plain, std::nextafter(plain, 0.f), std::nextafter(plain, 1e9f)})
            if (v >= 20.f && v <= 20000.f) {
                ASSERT_EQ(p.toPlain(p.toNormalized(v)), v) << v;
            }
}

TEST(PeakParameter, DecibelTexts)
{
    PeakParameter p(ParameterInfo::kIsReadOnly, 4, USTRING("Meter"));
    EXPECT_EQ(p.getInfo().stepCount, 0);
    EXPECT_EQ(p.getInfo().flags, ParameterInfo::kIsReadOnly);
    EXPECT_EQ(p.getInfo().defaultNormalizedValue, 0.5);
    EXPECT_EQ(p.getNormalized(), 1.0);
    EXPECT_EQ(text(p, 1.0), u16("0.000"));
    EXPECT_EQ(text(p, 0.5), u16("-6.021"));
    EXPECT_EQ(text(p, 0.1), u16("-20.000"));
    EXPECT_EQ(text(p, 0.00011), u16("-79.172"));
    EXPECT_EQ(text(p, 0.0001), u"-\u221E");
    EXPECT_EQ(text(p, 0.0), u"-\u221E");
    ParamValue n = 0.3;
    EXPECT_FALSE(p.fromString(USTRING("-6"), n));
    EXPECT_EQ(n, 0.3);
}
