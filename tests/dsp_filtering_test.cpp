// Flush rule, RC stages, direct-form filter and second-order-section cascade.
#include "filtering.h"

#include "dsp_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using dsptest::bitsOf;
using dsptest::noise;

// Exact single-precision equality, also telling 0 from -0.
#define EXPECT_SAME_FLOAT(expected, actual) EXPECT_EQ(bitsOf(expected), bitsOf(actual))
// The assert form stops at the first mismatch, so loops over long blocks do not report every later
// sample.
#define ASSERT_SAME_FLOAT(expected, actual) ASSERT_EQ(bitsOf(expected), bitsOf(actual))

TEST(Flush, RoundsSmallValuesAwayAtTheStatedSteps)
{
    struct Case {
        float in, out;
    };
    // The expected values are those of (v + 1) - 1 in float. Steps are 2^-23 above 1 and 2^-24
    // below it. So 5e-8 rounds back to 1 and gives 0, 6e-8 gives 2^-23, 1e-6 gives 8 steps
    // (9.5367e-7) and -1e-6 gives 17 steps of 2^-24.
    const Case cases[] = {
        {1e-8f, 0.0f},          {3e-8f, 0.0f},          {5e-8f, 0.0f},
        {6e-8f, 1.1920929e-07f}, {1e-7f, 1.1920929e-07f}, {1e-6f, 9.5367432e-07f},
        {-1e-6f, -1.0132790e-06f}, {0.3f, 0.29999995f},
    };
    std::vector<float> vec;
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.out, undenormalise(c.in)) << c.in;
        vec.push_back(c.in);
    }
    UNDENORMALISE_VEC(vec.data(), static_cast<int>(vec.size()));
    // Any zero is expected as +0 bits. The ternary turns a -0 in the table into +0, so the vector
    // form must not leave a negative zero.
    for (size_t i = 0; i < vec.size(); ++i)
        EXPECT_SAME_FLOAT(cases[i].out == 0.0f ? 0.0f : cases[i].out, vec[i]) << cases[i].in;
}

TEST(Flush, SurvivesTheOptimiserOnValuesOnlyKnownAtRunTime)
{
    // A value the compiler cannot see: if (v + 1) - 1 were folded to v, 1e-30 would survive.
    volatile float tiny = 1e-30f;
    // For -tiny, 1 - 1e-30 rounds to 1, so the result is +0 rather than -0. The product 1e-50 is
    // below every float and underflows.
    float v[3] = {tiny, -tiny, 1e-20f * tiny};
    UNDENORMALISE_VEC(v, 3);
    EXPECT_SAME_FLOAT(0.0f, v[0]);
    EXPECT_SAME_FLOAT(0.0f, v[1]);
    EXPECT_SAME_FLOAT(0.0f, v[2]);
    EXPECT_SAME_FLOAT(0.0f, undenormalise(tiny));
}

// The first output of a stage at rest fed a unit step is exactly its coefficient a.
float rcCoefficient(bool lowpass, int fs, int fc)
{
    RCfilt f;
    f.Init(lowpass, fs, fc);
    float x = 1.0f;
    f.Apply(&x, 1);
    return x;
}

TEST(RCfilt, Coefficients)
{
    // Low-pass coefficients rise with the corner, and high-pass ones approach 1 as the corner
    // drops. At 48000 Hz the 80 Hz coefficient is closer to 1 than at 44100 Hz.
    EXPECT_SAME_FLOAT(0.58758783f, rcCoefficient(true, 44100, 10000));
    EXPECT_SAME_FLOAT(0.66607249f, rcCoefficient(true, 44100, 14000));
    EXPECT_SAME_FLOAT(0.98873037f, rcCoefficient(false, 44100, 80));
    EXPECT_SAME_FLOAT(0.99292654f, rcCoefficient(false, 44100, 50));
    EXPECT_SAME_FLOAT(0.98963660f, rcCoefficient(false, 48000, 80));
}

TEST(RCfilt, LowPassSettlesAtExactlyOne)
{
    RCfilt f;
    f.Init(true, 44100, 10000);
    // Two hundred unit samples let the flushed recursion reach 1.0f exactly, not just within
    // rounding.
    std::vector<float> x(200, 1.0f);
    f.Apply(x.data(), static_cast<int>(x.size()));
    EXPECT_SAME_FLOAT(1.0f, x.back());
}

TEST(RCfilt, HighPassHoldsAtItsFlushedState)
{
    RCfilt f;
    f.Init(false, 44100, 80);
    std::vector<float> x(3000, 1.0f);
    f.Apply(Frame(static_cast<int>(x.size()), x.data(), 44100));
    // The state stored after sample 1061 is the first to hold; every later output repeats.
    for (size_t i = 1062; i < x.size(); ++i)
        ASSERT_SAME_FLOAT(5.1860970e-06f, x[i]) << i;
    // Output 1061 is not yet the held value. Its flushed form, 44 * 2^-23 = 5.2452087e-06, is the
    // state that holds, and 0.98873037 times it gives the held output 5.1860970e-06.
    EXPECT_NE(bitsOf(5.1860970e-06f), bitsOf(x[1061]));
    EXPECT_SAME_FLOAT(5.2452087e-06f, undenormalise(x[1061]));
    // The held state is 44 * 2^-23: one more sample gives the same output again.
    float one = 1.0f;
    f.Apply(&one, 1);
    EXPECT_SAME_FLOAT(0.98873037f * ((44.0f / 8388608.0f + 1.0f) - 1.0f), one);
}

TEST(RCfilt, ModifyKeepsTheStateAndResetClearsIt)
{
    RCfilt a, b;
    a.Init(true, 44100, 1000);
    b.Init(true, 44100, 1000);
    std::vector<float> x = noise(64, 1), y = x;
    a.Apply(x.data(), 64);
    b.Apply(y.data(), 64);
    // Modify with the same rate and corner keeps a's stored state, as the next sample matching b
    // shows.
    a.Modify(44100, 1000);
    float xa = 0.0f, xb = 0.0f;
    a.Apply(&xa, 1);
    b.Apply(&xb, 1);
    EXPECT_SAME_FLOAT(xb, xa);
    // A zero input giving a nonzero output proves the state was carried rather than zeroed.
    EXPECT_NE(0.0f, xa);
    a.reset();
    xa = 0.0f;
    a.Apply(&xa, 1);
    EXPECT_SAME_FLOAT(0.0f, xa);
}

// A cascade run in one pass gives the bits and states of its stages run one after the other,
// for any mix of low- and high-pass stages, any count and any block split.
TEST(RCfilt, CascadeInOnePassMatchesTheStagesInTurn)
{
    const std::vector<float> input = noise(2000, 3);
    for (int count : {1, 2, 3, 4, 5, 6, 8}) {
        for (unsigned pattern : {0u, 0x55u, 0xAAu, 0x0Fu, 0xF0u, 0xFFu}) {
            std::vector<RCfilt> together(count), inTurn(count);
            for (int s = 0; s < count; ++s) {
                // Bit s of the pattern makes stage s a low-pass; 0x55 and 0xAA alternate the
                // kinds, while 0x0F and 0xF0 group them. Low-pass corners are 3000 + 1000 s Hz and
                // high-pass corners 20 + 40 s Hz.
                const bool lowpass = (pattern >> s) & 1u;
                together[s].Init(lowpass, 48000, lowpass ? 3000 + 1000 * s : 20 + 40 * s);
                inTurn[s].Init(lowpass, 48000, lowpass ? 3000 + 1000 * s : 20 + 40 * s);
            }
            size_t pos = 0;
            // The blocks, from empty to 1000 samples, use 1374 of the 2000 samples. The empty
            // block must change nothing.
            for (int block : {0, 1, 2, 7, 64, 300, 1000}) {
                std::vector<float> a(input.begin() + pos, input.begin() + pos + block), b = a;
                pos += block;
                RCfilt::ApplyCascade(together.data(), count, a.data(), block);
                for (RCfilt& stage : inTurn)
                    stage.Apply(b.data(), block);
                for (int i = 0; i < block; ++i)
                    ASSERT_SAME_FLOAT(b[i], a[i]) << count << " stages, block " << block;
            }
            // The states carried on: one more sample through both.
            float a = 0.25f, b = 0.25f;
            RCfilt::ApplyCascade(together.data(), count, &a, 1);
            for (RCfilt& stage : inTurn)
                stage.Apply(&b, 1);
            EXPECT_SAME_FLOAT(b, a) << count << " stages, pattern " << pattern;
        }
    }
}

// Third-order low-pass with four coefficients per side, the tone stack's size.
float kB[4] = {0.0029f, 0.0087f, 0.0087f, 0.0029f};
float kA[4] = {1.0f, -2.3741f, 1.9294f, -0.5321f};

TEST(IIR, AnySplitOfAStreamMatchesOneLongBlock)
{
    const std::vector<float> input = noise(1500, 7);
    IIR whole(kB, kA, 4);
    std::vector<float> ref = input;
    whole.IIRApply(ref.data(), static_cast<int>(ref.size()));

    for (int blockLength : {1, 2, 3, 4, 5, 7, 64, 513, 1100}) {
        IIR split;
        split.init(kB, kA, 4);
        std::vector<float> out = input;
        for (size_t pos = 0; pos < out.size(); pos += blockLength) {
            // The last block can be short: with blocks of 1100, the 1500 samples go as 1100 then
            // 400.
            const int m = static_cast<int>(std::min<size_t>(blockLength, out.size() - pos));
            split.IIRApply(Frame(m, out.data() + pos, 44100));
        }
        // Only the flush of the history at block ends separates the two (a stale or misread
        // history would be off by the size of the signal).
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(ref[i], out[i], 1e-4f) << "block " << blockLength << " sample " << i;
    }
}

// The four-coefficient form (the tone stack's) and the general one agree: the same filter with a
// fifth pair of zero coefficients gives the same bits on noise, over any split.
TEST(IIR, FourCoefficientsMatchTheGeneralLoop)
{
    // The zero fifth pair adds only zero terms, so both forms must form the same sums in the same
    // order.
    float b5[5] = {kB[0], kB[1], kB[2], kB[3], 0.0f};
    float a5[5] = {kA[0], kA[1], kA[2], kA[3], 0.0f};
    IIR four(kB, kA, 4), five(b5, a5, 5);
    const std::vector<float> input = noise(3000, 12);
    size_t pos = 0;
    for (int block : {1, 2, 3, 4, 5, 600, 7, 1500, 800}) {
        std::vector<float> x(input.begin() + pos, input.begin() + pos + block), y = x;
        pos += block;
        four.IIRApply(x.data(), block);
        five.IIRApply(y.data(), block);
        for (int i = 0; i < block; ++i)
            ASSERT_SAME_FLOAT(y[i], x[i]) << "block " << block << " sample " << i;
    }
}

TEST(IIR, ShortBlocksMoveTheHistory)
{
    IIR f(kB, kA, 4);
    float block[4] = {0.5f, -0.25f, 0.125f, 1.0f};
    float in[4];
    std::memcpy(in, block, sizeof in);
    f.IIRApply(block, 4);
    // After a full block the input history holds the four inputs flushed and the output history
    // the four outputs flushed, oldest first.
    for (int k = 0; k < 4; ++k) {
        EXPECT_SAME_FLOAT(undenormalise(in[k]), f.getMemXpointer()[k]);
        EXPECT_SAME_FLOAT(undenormalise(block[k]), f.getMemYpointer()[k]);
    }
    float two[2] = {0.75f, 0.0f};
    f.IIRApply(two, 2);
    // A two-sample block shifts the input history by two: the two newest old inputs, then the two
    // new ones.
    const float expectX[4] = {in[2], in[3], 0.75f, 0.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_SAME_FLOAT(undenormalise(expectX[k]), f.getMemXpointer()[k]);
    EXPECT_SAME_FLOAT(undenormalise(two[1]), f.getMemYpointer()[3]);
}

TEST(IIR, FollowsTheStatedSumOrderAndResets)
{
    float b[3] = {0.3f, 0.7f, -0.2f};
    float a[3] = {1.0f, -0.9f, 0.4f};
    IIR f(b, a, 3);
    std::vector<float> x = noise(20, 3), in = x;
    f.IIRApply(x.data(), 20);
    // Two leading zeros stand for the empty history of this order-2 filter; index t = i + 2 is
    // sample i.
    float X[22] = {0, 0}, Y[22] = {0, 0};
    for (int i = 0; i < 20; ++i) {
        const int t = i + 2;
        X[t] = in[i];
        Y[t] = b[0] * X[t];
        for (int j = 1; j < 3; ++j)
            Y[t] = (b[j] * X[t - j] - a[j] * Y[t - j]) + Y[t];
        EXPECT_SAME_FLOAT(Y[t], x[i]) << i;
    }
    f.IIRreset();
    // After reset an impulse gives y0 = b0 = 0.3 and y1 = (b1 * 1 - a1 * y0) + 0 = 0.7 + 0.9 *
    // 0.3, about 0.97.
    float imp[2] = {1.0f, 0.0f};
    f.IIRApply(imp, 2);
    EXPECT_SAME_FLOAT(0.3f, imp[0]);
    EXPECT_SAME_FLOAT(0.7f - a[1] * 0.3f, imp[1]);

    float empty = 42.0f;
    f.IIRApply(&empty, 0);
    EXPECT_SAME_FLOAT(42.0f, empty);
}

// Exposes a cascade's stored states to the tests.
class ProbedSos : public Sos
{
public:
    using Sos::Sos;
    // Each section has four floats. The tests read the two states at offsets 0 and 2, and for the
    // first section also offsets 1 and 3.
    const float* states() const { return mem; }
};

TEST(Sos, TinyOutputsAreWrittenAsZeroAndFeedZeroIntoTheStates)
{
    // Each section has six coefficients: b0 b1 b2, then a0 a1 a2. The gains hold one value per
    // section plus the final gain.
    float coeffs[6] = {1.0f, 0.0f, 0.0f, 1.0f, -0.5f, 0.25f};
    float gains[2] = {1.0f, 1.0f};
    ProbedSos s(1, coeffs, gains);
    // 5e-11 is below the 1e-10 threshold the later reference applies, so the output is written as
    // zero.
    float x[1] = {5e-11f};
    s.SosApply(x, 1);
    EXPECT_SAME_FLOAT(0.0f, x[0]);
    // Without the zeroing the first state would hold 0.5 * 5e-11 before its flush.
    EXPECT_SAME_FLOAT(0.0f, s.states()[1]);
    EXPECT_SAME_FLOAT(0.0f, s.states()[3]);

    // NaN fails the magnitude comparison, so it is not zeroed and reaches the output.
    float n = NAN;
    s.SosApply(&n, 1);
    EXPECT_TRUE(std::isnan(n));
}

TEST(Sos, TransposedDirectFormWithFlushedStates)
{
    float coeffs[12] = {0.2f, 0.4f, 0.2f, 1.0f, -0.6f, 0.2f, 1.0f, -1.8f, 0.9f, 1.0f, -1.5f, 0.7f};
    float gains[3] = {1.0f, 1.0f, 0.5f};
    ProbedSos s(2, coeffs, gains);
    std::vector<float> x = noise(50, 11), in = x;
    s.SosApply(Frame(50, x.data(), 48000));

    std::vector<float> ref = in;
    // Reference in transposed direct form: y = b0 x + s1, zeroed below 1e-10, then s1 = (b1 x +
    // s2) - a1 y and s2 = b2 x - a2 y, both flushed. Section gains are 1, so only the final 0.5
    // scales the output.
    for (int sec = 0; sec < 2; ++sec) {
        const float* c = coeffs + 6 * sec;
        float s1 = 0.0f, s2 = 0.0f;
        for (float& v : ref) {
            float y = c[0] * v + s1;
            if (std::fabs(static_cast<double>(y)) < 1e-10)
                y = 0.0f;
            s1 = undenormalise((c[1] * v + s2) - c[4] * y);
            s2 = undenormalise(c[2] * v - c[5] * y);
            v = y;
        }
        EXPECT_SAME_FLOAT(s1, s.states()[4 * sec]);
        EXPECT_SAME_FLOAT(s2, s.states()[4 * sec + 2]);
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_SAME_FLOAT(0.5f * ref[i], x[i]) << i;

    s.SosResetmem();
    for (int k = 0; k < 8; ++k)
        EXPECT_SAME_FLOAT(0.0f, s.states()[k]);
}

// 25 stable resonant sections, as many as a cascade holds.
std::vector<float> cascadeCoefficients()
{
    std::vector<float> c;
    for (int s = 0; s < 25; ++s) {
        // a2 = 0.9025 = 0.95^2 and a1 = -2 * 0.95 * cos(theta), so each section has a pole pair of
        // radius 0.95 at angle theta = 0.1 + 0.12 s. For s = 0, a1 is about -1.89.
        const float a1 = -1.9f * std::cos(0.1f + 0.12f * static_cast<float>(s));
        const float section[6] = {1.0f, 0.3f - 0.02f * static_cast<float>(s), -0.4f, 1.0f, a1,
                                  0.9025f};
        c.insert(c.end(), section, section + 6);
    }
    return c;
}

TEST(Sos, WholeCascadeMatchesSectionBySectionOverAnyBlocks)
{
    std::vector<float> coeffs = cascadeCoefficients();
    // Section counts around the widths the cascade runs side by side, blocks around its skew.
    for (int nsec : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 16, 17, 24, 25}) {
        for (bool oddGain : {false, true}) {
            // The last gain, 0.05, scales the output. With oddGain the gain of section nsec/2
            // becomes 0.75.
            std::vector<float> gains(nsec + 1, 1.0f);
            gains[nsec] = 0.05f;
            if (oddGain)
                gains[nsec / 2] = 0.75f;
            ProbedSos cascade(nsec, coeffs.data(), gains.data());
            ProbedSos bySection(nsec, coeffs.data(), gains.data());
            const std::vector<float> input = noise(1000, 17);
            size_t pos = 0;
            for (int block : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 25, 26, 64, 214, 500}) {
                std::vector<float> a(input.begin() + pos, input.begin() + pos + block), b = a;
                pos += block;
                cascade.SosApply(a.data(), block);
                // The reference runs the sections one by one and applies the final gain on its
                // own. All 4 * nsec stored floats must match as well.
                for (int s = 0; s < nsec; ++s)
                    bySection.iir_fast(b.data(), block, s);
                for (float& v : b)
                    v = gains[nsec] * v;
                for (int i = 0; i < block; ++i)
                    ASSERT_SAME_FLOAT(b[i], a[i]) << nsec << " sections, block " << block;
                for (int k = 0; k < 4 * nsec; ++k)
                    ASSERT_SAME_FLOAT(bySection.states()[k], cascade.states()[k]) << k;
            }
        }
    }
}

TEST(Sos, FinalGainOfOneLeavesTheBlockAndSectionGainsStillChain)
{
    // One section passes 0.5 x, so with gains of 1 the outputs are 0.15 and -0.35.
    float coeffs[6] = {0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    float unity[2] = {1.0f, 1.0f};
    Sos s(1, coeffs, unity);
    float x[2] = {0.3f, -0.7f};
    s.SosApply(x, 2);
    EXPECT_SAME_FLOAT(0.15f, x[0]);
    EXPECT_SAME_FLOAT(0.5f * -0.7f, x[1]);

    // A section gain other than 1 scales that section's output before the next section.
    float two[12] = {0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    float gains[3] = {4.0f, 1.0f, 1.0f};
    // With a first-section gain of 4, 0.25 * 0.5 * 4 = 0.5 comes out of the second, pass-through
    // section.
    Sos t(2, two, gains);
    float y = 0.25f;
    t.SosApply(&y, 1);
    EXPECT_SAME_FLOAT(0.5f, y);
}

// After a burst, the flushed recursions decay (or settle on a small quantised value) without
// ever producing a denormal.
TEST(Flush, DecayingRecursionsNeverProduceDenormals)
{
    std::vector<float> coeffs = cascadeCoefficients();
    std::vector<float> gains(6, 1.0f);
    Sos cascade(5, coeffs.data(), gains.data());
    RCfilt low, high;
    low.Init(true, 44100, 100);
    high.Init(false, 44100, 80);
    const std::vector<float> burst = noise(64, 2);
    auto check = [&](const char* name, auto&& process) {
        // A 64-sample burst is followed by 19936 zeros, run in forty blocks of 500, so the
        // recursions continue from stored state across block ends.
        std::vector<float> x(20000, 0.0f);
        std::copy(burst.begin(), burst.end(), x.begin());
        for (size_t pos = 0; pos < x.size(); pos += 500)
            process(x.data() + pos, 500);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NE(FP_SUBNORMAL, std::fpclassify(x[i])) << name << " sample " << i;
    };
    check("cascade", [&](float* x, int n) { cascade.SosApply(x, n); });
    check("low-pass", [&](float* x, int n) { low.Apply(x, n); });
    check("high-pass", [&](float* x, int n) { high.Apply(x, n); });
}

TEST(Frame, ApplySosLeavesTheCallersCascadeUntouched)
{
    float coeffs[6] = {0.2f, 0.4f, 0.2f, 1.0f, -0.6f, 0.2f};
    float gains[2] = {1.0f, 0.5f};
    Sos s(1, coeffs, gains);
    const std::vector<float> in = noise(32, 5);
    std::vector<float> first = in, second = in;
    // Two runs from the same Sos give the same output, so ApplySOS leaves no state in s; the
    // output still differs from the input.
    Frame(32, first.data(), 44100).ApplySOS(s);
    Frame(32, second.data(), 44100).ApplySOS(s);
    EXPECT_EQ(first, second);
    EXPECT_NE(in, first);

    Frame f(32, first.data(), 44100);
    EXPECT_EQ(first.data(), f.GetFrame());
    EXPECT_EQ(32, f.GetFrameLength());
    f.ApplyGain(2.0f);
    EXPECT_SAME_FLOAT(2.0f * second[3], first[3]);
}

} // namespace
