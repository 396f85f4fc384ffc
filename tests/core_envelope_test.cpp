/*
 * Checks the free function envelopeCoefficient against a table of rates and times, then checks
 * CEnvelopeDetector: its init, its RMS and mean-square paths, decibel output, clamping, non-finite
 * and subnormal input, and the meter scale. Each test builds a detector, sets it up with init or
 * public fields, feeds samples through detect, and reads the result or the stored envelope.
 */
#include "envelopedetector.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>

namespace
{
struct CoefficientCase
{
    const char* name;
    float rate;
    float ms;
    bool analog;
    float expected;
    float tolerance;
};

void PrintTo(const CoefficientCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnvelopeCoefficient : public ::testing::TestWithParam<CoefficientCase>
{
};

TEST_P(EnvelopeCoefficient, MatchesTheTimeConstantRule)
{
    const CoefficientCase& c = GetParam();
    EXPECT_NEAR(envelopeCoefficient(c.ms, c.rate, c.analog), c.expected, c.tolerance);
}

// The digital rows fit a fall to 1 % over the time, exp(ln 0.01 / N) with N = ms * rate / 1000
// samples. For example, 10 ms at 44100 Hz is 441 samples and gives 0.98961, and 10 ms at 20 Hz is
// 0.2 samples and gives 1e-10. A zero time gives 0, so the envelope takes each input unsmoothed.
INSTANTIATE_TEST_SUITE_P(
    Rates, EnvelopeCoefficient,
    ::testing::Values(CoefficientCase{"audio_analog_10ms", 44100, 10, true, 0.99773f, 5e-6f},
                      CoefficientCase{"audio_analog_500ms", 44100, 500, true, 0.99995f, 5e-6f},
                      CoefficientCase{"audio_digital_10ms", 44100, 10, false, 0.98961f, 5e-6f},
                      CoefficientCase{"audio_digital_500ms", 44100, 500, false, 0.99979f, 5e-6f},
                      CoefficientCase{"meter_analog_10ms", 20, 10, true, 0.0066578f, 5e-7f},
                      CoefficientCase{"meter_analog_500ms", 20, 500, true, 0.90462f, 5e-6f},
                      CoefficientCase{"meter_digital_10ms", 20, 10, false, 1.0e-10f, 5e-13f},
                      CoefficientCase{"meter_digital_500ms", 20, 500, false, 0.63096f, 5e-6f},
                      CoefficientCase{"zero_time", 44100, 0, true, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<CoefficientCase>& info) { return info.param.name; });

TEST(EnvelopeDetector, InitComputesBothCoefficientsAndClearsTheEnvelope)
{
    CEnvelopeDetector d;
    d.envelope = 0.7f;
    d.init(44100, 10, 500, true, kDetectRMS, false);
    EXPECT_EQ(d.envelope, 0.0f);
    EXPECT_NEAR(d.attackCoef, 0.99773f, 5e-6f);
    EXPECT_NEAR(d.releaseCoef, 0.99995f, 5e-6f);
    EXPECT_EQ(d.detectMode, static_cast<uint32_t>(kDetectRMS));

    // Changing the time-constant mode recomputes both coefficients from the stored times, with no
    // second init.
    d.setTCModeAnalog(false);
    EXPECT_NEAR(d.attackCoef, 0.98961f, 5e-6f);
    EXPECT_NEAR(d.releaseCoef, 0.99979f, 5e-6f);
    EXPECT_EQ(d.attackTimeMs, 10.0f);
    EXPECT_EQ(d.releaseTimeMs, 500.0f);
}

TEST(EnvelopeDetector, FreshDetectorFollowsTheRectifiedInput)
{
    CEnvelopeDetector d;
    EXPECT_EQ(d.sampleRate, 44100.0f);
    EXPECT_EQ(d.detect(-0.25f), 0.25f);
    EXPECT_EQ(d.detect(0.5f), 0.5f);
    EXPECT_EQ(d.detect(0.0f), 0.0f);
}

TEST(EnvelopeDetector, RmsHoldsTheSquareAndReturnsItsRoot)
{
    CEnvelopeDetector d;
    // With zero times RMS mode stores 0.5 squared = 0.25 as the envelope and detect returns its
    // root; mean-square returns the square itself.
    d.init(44100, 0, 0, true, kDetectRMS, false);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(d.detect(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(d.envelope, 0.25f);

    d.init(44100, 0, 0, true, kDetectMeanSquare, false);
    EXPECT_FLOAT_EQ(d.detect(-0.5f), 0.25f);
}

TEST(EnvelopeDetector, DecibelOutputHasNoFloorAboveSilence)
{
    CEnvelopeDetector d;
    // Output is 20 log10 of the envelope, so 0.5 gives -6.0206. Exact zero maps to -96, yet 1e-6
    // reaches -120, so -96 does not bound nonzero input.
    d.init(44100, 0, 0, true, kDetectPeak, true);
    EXPECT_FLOAT_EQ(d.detect(1.0f), 0.0f);
    EXPECT_NEAR(d.detect(0.5f), -6.0206f, 1e-4f);
    EXPECT_EQ(d.detect(0.0f), -96.0f);
    EXPECT_NEAR(d.detect(0.000001f), -120.0f, 1e-4f);
    EXPECT_FLOAT_EQ(d.detect(3.0f), 0.0f); // clamped to 1 before the conversion
}

TEST(EnvelopeDetector, ClampsAndSurvivesNonFiniteInput)
{
    CEnvelopeDetector d;
    d.init(44100, 0, 0, false, kDetectPeak, false);
    EXPECT_EQ(d.detect(2.0f), 1.0f);
    EXPECT_EQ(d.envelope, 1.0f);
    EXPECT_EQ(d.detect(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(d.detect(-std::numeric_limits<float>::infinity()), 1.0f);
    d.prepareForPlay();
    EXPECT_EQ(d.envelope, 0.0f);
}

TEST(EnvelopeDetector, AttackAndReleaseFollowTheirTimeConstants)
{
    // After the attack time a step input has come to within 1 % (digital) of its target, and
    // after the release time the envelope has fallen to within 1 % of zero.
    const float rate = 1000.0f;
    CEnvelopeDetector d;
    d.init(rate, 10, 50, false, kDetectPeak, false);
    // At 1000 Hz, 10 ms is 10 samples, so ten steps of 1.0 leave 1 - 0.01 = 0.99; the 50 release
    // samples then scale that by 0.01.
    float y = 0.0f;
    for (int i = 0; i < 10; ++i)
        y = d.detect(1.0f);
    EXPECT_NEAR(y, 0.99f, 1e-4f);
    for (int i = 0; i < 50; ++i)
        y = d.detect(0.0f);
    EXPECT_NEAR(y, 0.99f * 0.01f, 1e-5f);
}

TEST(EnvelopeDetector, FlushesSubnormalEnvelopes)
{
    CEnvelopeDetector d;
    // Halving gives 7.5e-39, below the smallest normal float of about 1.18e-38, and detect stores
    // zero instead.
    d.releaseCoef = 0.5f;
    d.envelope = 1.5e-38f;
    EXPECT_EQ(d.detect(0.0f), 0.0f);
    EXPECT_EQ(d.envelope, 0.0f);
}

TEST(EnvelopeMeterScale, FoldsSixtyDecibelsToTheUnitRange)
{
    EXPECT_EQ(envelopeToMeterScale(1.0f), 1.0f);
    // Scale maps -60..0 dB linearly onto 0..1: 0.5 is -6.0206 dB, and (60 - 6.0206) / 60 =
    // 0.89966; 0.001 and below give 0.
    EXPECT_NEAR(envelopeToMeterScale(0.5f), 0.89966f, 1e-5f);
    EXPECT_EQ(envelopeToMeterScale(0.001f), 0.0f);
    EXPECT_EQ(envelopeToMeterScale(0.0001f), 0.0f);
    EXPECT_EQ(envelopeToMeterScale(0.0f), 0.0f);
}
} // namespace
