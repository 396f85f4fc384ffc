// Tone stack: coefficients, magnitude responses at both design rates, and the running filter.
#include "stack.h"

#include "dsp_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <type_traits>
#include <vector>

namespace {

using dsptest::noise;

static_assert(!std::is_copy_constructible_v<Stack> && !std::is_copy_assignable_v<Stack>,
              "a copied Stack would filter with the original's coefficients");

// |H(e^jw)| in dB of the stack's current coefficients.
double magnitudeDb(Stack& s, double f, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    std::complex<double> num = 0.0, den = 0.0, zk = 1.0;
    for (int k = 0; k < 4; ++k) {
        num += static_cast<double>(s.getB()[k]) * zk;
        den += static_cast<double>(s.getA()[k]) * zk;
        zk *= z1;
    }
    return 20.0 * std::log10(std::abs(num / den));
}

TEST(Stack, CoefficientsAtMidKnobs)
{
    Stack s;
    s.init(0.5f, 0.5f, 0.5f, 44100);
    const double B[4] = {0.621259, -1.77910, 1.69899, -0.541150};
    const double A[4] = {1.0, -2.77754, 2.56023, -0.782678};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(B[k], s.getB()[k], 6e-6) << "B" << k;
        EXPECT_NEAR(A[k], s.getA()[k], 6e-6) << "A" << k;
    }
    EXPECT_EQ(1.0f, s.getA()[0]);
    // No response at DC: the numerator sums to zero up to rounding.
    EXPECT_NEAR(0.0, s.getB()[0] + s.getB()[1] + s.getB()[2] + s.getB()[3], 1e-5);
}

struct Response {
    float l, m, t;
    double f, db;
};

TEST(Stack, MagnitudeAt44100)
{
    const Response cases[] = {
        {0.5f, 0.5f, 0.5f, 100, -1.6}, {0.5f, 0.5f, 0.5f, 1000, -7.9},
        {0.5f, 0.5f, 0.5f, 10000, -3.8}, {0.0f, 0.0f, 0.0f, 100, -12.7},
        {0.0f, 0.0f, 0.0f, 10000, -32.6}, {1.0f, 1.0f, 1.0f, 100, -1.8},
        {1.0f, 1.0f, 1.0f, 1000, -4.0},  {1.0f, 1.0f, 1.0f, 10000, -0.1},
    };
    for (const Response& r : cases) {
        Stack s;
        s.init(r.l, r.m, r.t, 44100);
        EXPECT_NEAR(r.db, magnitudeDb(s, r.f, 44100), 0.06)
            << r.l << "/" << r.m << "/" << r.t << " at " << r.f << " Hz";
    }
}

TEST(Stack, At48000TheSameAnalogResponseIsWarpedToTheNewRate)
{
    // Both designs are bilinear transforms of one analog filter: the 48 kHz response at f equals
    // the 44.1 kHz response at the frequency that maps to the same analog frequency.
    const float knobs[][3] = {{0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
                              {0.2f, 0.9f, 0.4f}};
    for (const auto& k : knobs) {
        Stack s48, s44;
        s48.init(k[0], k[1], k[2], 48000);
        s44.init(k[0], k[1], k[2], 44100);
        for (double f : {100.0, 1000.0, 10000.0}) {
            const double analog = 96000.0 * std::tan(M_PI * f / 48000.0);
            const double f44 = 44100.0 / M_PI * std::atan(analog / 88200.0);
            EXPECT_NEAR(magnitudeDb(s44, f44, 44100), magnitudeDb(s48, f, 48000), 0.05)
                << k[0] << "/" << k[1] << "/" << k[2] << " at " << f << " Hz";
        }
    }
    Stack s;
    s.init(0.5f, 0.5f, 0.5f, 48000);
    EXPECT_NEAR(-1.6, magnitudeDb(s, 100, 48000), 0.06);
    EXPECT_NEAR(-7.9, magnitudeDb(s, 1000, 48000), 0.06);
}

TEST(Stack, ConstantInputDecaysToZero)
{
    Stack s;
    s.init(0.5f, 0.5f, 0.5f, 44100);
    std::vector<float> x(44100, 1.0f);
    s.Apply(x.data(), static_cast<int>(x.size()));
    EXPECT_GT(std::fabs(x[0]), 0.5f);
    EXPECT_LT(std::fabs(x.back()), 1e-4f);
}

TEST(Stack, BlocksOfAnyLengthFollowTheStream)
{
    const std::vector<float> input = noise(2000, 3);
    Stack whole;
    whole.init(0.3f, 0.7f, 0.6f, 44100);
    std::vector<float> ref = input;
    whole.Apply(Frame(2000, ref.data(), 44100));
    for (int block : {1, 2, 3, 4, 5, 32}) {
        Stack split;
        split.init(0.3f, 0.7f, 0.6f, 44100);
        std::vector<float> out = input;
        for (int pos = 0; pos < 2000; pos += block)
            split.Apply(out.data() + pos, std::min(block, 2000 - pos));
        // The history is flushed at each block end, and the stack's poles sit close to z = 1,
        // which lifts that rounding to some 1e-4; a stale history would be off by the signal.
        for (int i = 0; i < 2000; ++i)
            ASSERT_NEAR(ref[i], out[i], 2e-3f) << "block " << block << " sample " << i;
    }
}

TEST(Stack, UpdateKeepsTheHistoryAndResetClearsIt)
{
    const std::vector<float> input = noise(256, 8);
    Stack a, b;
    a.init(0.5f, 0.5f, 0.5f, 44100);
    b.init(0.5f, 0.5f, 0.5f, 44100);
    std::vector<float> xa = input, xb = input;
    a.Apply(xa.data(), 128);
    b.Apply(xb.data(), 128);
    const std::vector<float> B(a.getB(), a.getB() + 4), A(a.getA(), a.getA() + 4);
    a.Update(0.5f, 0.5f, 0.5f);
    a.Update(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(B, std::vector<float>(a.getB(), a.getB() + 4));
    EXPECT_EQ(A, std::vector<float>(a.getA(), a.getA() + 4));
    a.Apply(xa.data() + 128, 128);
    b.Apply(xb.data() + 128, 128);
    EXPECT_EQ(xb, xa);

    // A knob move changes the coefficients, not the stored history.
    a.Update(1.0f, 0.0f, 0.2f);
    EXPECT_NE(B[1], a.getB()[1]);

    a.reset();
    Stack fresh;
    fresh.init(1.0f, 0.0f, 0.2f, 44100);
    std::vector<float> ya = input, yf = input;
    a.Apply(ya.data(), 256);
    fresh.Apply(yf.data(), 256);
    EXPECT_EQ(yf, ya);
}

} // namespace
