// The amplifier's stored data: the input pre-filter and the two reverb impulse responses.
#include "data.h"
#include "filtering.h"
#include "irgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Filters a copy of the signal in place and returns it: the caller's vector is passed by value and
// stays untouched. Frame wraps the copy's own buffer at 44100 Hz, so SosApply overwrites those
// samples.
std::vector<float> prefilter(std::vector<float> x) {
    Sos s;
    s.SosInit(kPrefilterSections, const_cast<float *>(prefilrsos), const_cast<float *>(prefilrg));
    s.SosApply(Frame(static_cast<int>(x.size()), x.data(), 44100));
    return x;
}

// The first output for a unit impulse depends only on each section's leading coefficient and gain,
// so this one number pins them all.
TEST(AmpPrefilter, ImpulseStartsAtTheFinalGain) {
    std::vector<float> x(64, 0.0f);
    x[0] = 1.0f;
    EXPECT_FLOAT_EQ(prefilter(x)[0], 0.78073573f);
}

TEST(AmpPrefilter, ConstantSettlesAtPlusQuarterDecibel) {
    // At 44.1 kHz, 20000 samples is about 0.45 s, long enough for the step response to settle. The
    // ratio 1.0265 is 20·log10(1.0265) ≈ +0.23 dB at DC.
    const std::vector<float> y = prefilter(std::vector<float>(20000, 0.5f));
    EXPECT_NEAR(y.back() / 0.5f, 1.0265f, 0.001f);
}

TEST(AmpPrefilter, VoicingPeaksNearFourKilohertz) {
    // Gain of a steady sine after the filter has settled, in dB.
    auto gainDb = [](double hz) {
        std::vector<float> x(44100);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * hz * i / 44100.0));
        const std::vector<float> y = prefilter(x);
        double ein = 0, eout = 0;
        // Only the second half-second is measured (samples 22050 on), which leaves out the start
        // transient. The ratio of energies in 10·log10 gives the power gain.
        for (size_t i = 22050; i < x.size(); ++i)
            ein += (double)x[i] * x[i], eout += (double)y[i] * y[i];
        return 10.0 * std::log10(eout / ein);
    };
    EXPECT_NEAR(gainDb(1000), 4.1, 0.3);
    EXPECT_NEAR(gainDb(3800), 7.4, 0.3);
    EXPECT_NEAR(gainDb(15000), -4.8, 0.3);
}

// `which` selects both the generator's recipe and its target figures. `name` becomes the test-name
// suffix.
struct Response {
    const char *name;
    const float *data;
    int which;
};

class AmpResponse : public testing::TestWithParam<Response> {};

TEST_P(AmpResponse, MeetsItsTellingValues) {
    const Response &r = GetParam();
    const irgen::Targets &t = irgen::targets(r.which);
    std::vector<int16_t> q(kIrLength);
    // Every sample must be a whole multiple of 1/32768 with magnitude at most 1. For example, 0.5
    // gives 16384.
    for (int i = 0; i < kIrLength; ++i) {
        const float v = r.data[i];
        ASSERT_LE(std::fabs(v), 1.0f) << i;
        ASSERT_EQ(v * 32768.0f, std::round(v * 32768.0f)) << "not a 16-bit value at " << i;
        q[i] = static_cast<int16_t>(v * 32768.0f);
    }
    EXPECT_NE(q[0], 0) << "leading silence";

    const irgen::Figures f = irgen::measure(q);
    // The sign of the target peak chooses which extreme is the peak and which is the other one.
    const bool positivePeak = t.peakValue > 0;
    EXPECT_EQ(positivePeak ? f.maxValue : f.minValue, t.peakValue);
    EXPECT_EQ(positivePeak ? f.maxIndex : f.minIndex, t.peakIndex);
    EXPECT_EQ(positivePeak ? f.minValue : f.maxValue, t.otherExtreme);
    // Counts the samples as loud as the target peak. Exactly one means no other sample ties it or
    // exceeds it.
    int atPeak = 0;
    for (int16_t v : q)
        atPeak += std::abs(v) >= std::abs(t.peakValue);
    EXPECT_EQ(atPeak, 1) << "the peak is not the one largest magnitude";
    EXPECT_NEAR(f.sumOfSquares, t.sumOfSquares, 0.005 * t.sumOfSquares);
    EXPECT_NEAR(f.point30, t.point30, 100);
    EXPECT_NEAR(f.point60, t.point60, 100);
}

TEST_P(AmpResponse, CommittedTableIsTheGeneratorsOutput) {
    const Response &r = GetParam();
    const std::vector<int16_t> fresh = irgen::generate(r.which);
    ASSERT_EQ(fresh.size(), static_cast<size_t>(kIrLength));
    for (int i = 0; i < kIrLength; ++i)
        ASSERT_EQ(r.data[i], fresh[i] / 32768.0f) << "sample " << i;
}

// The tail decays steadily: no 100 ms window is louder than the one before it, past the
// early reflections.
TEST_P(AmpResponse, TailDecays) {
    const Response &r = GetParam();
    // Starting at 1e30 lets the first window pass unchecked.
    double previous = 1e30;
    // Windows are 4410 samples (100 ms at 44.1 kHz) and start at 8820, which skips the first 200
    // ms. Each window may exceed the one before it by at most 5%.
    for (int start = 8820; start + 4410 <= kIrLength; start += 4410) {
        double e = 0;
        for (int i = start; i < start + 4410; ++i)
            e += (double)r.data[i] * r.data[i];
        EXPECT_LT(e, previous * 1.05) << "window at " << start;
        previous = e;
    }
}

// The name generator gives test names such as Stored/AmpResponse.TailDecays/sr2_full.
INSTANTIATE_TEST_SUITE_P(Stored, AmpResponse,
                         testing::Values(Response{"sr2_full", sr2_full, 0},
                                         Response{"sr3_full", sr3_full, 1}),
                         [](const testing::TestParamInfo<Response> &p) { return p.param.name; });

} // namespace
