// Integer-factor resampler: tables, impulse responses, gains, block independence, references.
#include "filtering.h"

#include "dsp_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Checks the integer-factor resampler against its coefficient tables, its impulse and DC
// responses, and a double-precision direct FIR. kTables pairs each factor with its filter order,
// its interpolator and decimator tables, and the sums of those tables. Most tests call init with a
// direction and a factor, then push a signal through run. run cuts the signal into blocks, calls
// Apply once per block and keeps outputsFor samples from each call. Block independence, skip and
// reset are tested the same way: one long run is compared with the output of an object that was
// split, skipped or reset. The mthBand shortcut is compared with the full sums.
struct TableSet {
    int factor;
    int order;
    const float* up;
    const float* down;
    double sumUp, sumDown;
};

// For each row the order is 20 times the factor. Each up tap is the matching down tap divided by
// the factor, which is checked at the tap loop below.
const TableSet kTables[] = {
    {2, 40, resamplFilterUp_2, resamplFilterDown_2, 0.9994828, 1.9989656},
    {3, 60, resamplFilterUp_3, resamplFilterDown_3, 0.99939423, 2.9981827},
    {4, 80, resamplFilterUp_4, resamplFilterDown_4, 0.99936385, 3.9974553},
};

// Inputs on the 2^-23 grid inside (-1, 1): the flush of the stored history leaves them exact, so
// a split stream must match one long block bit for bit.
std::vector<float> gridSignal(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    // The integer range of ±2^22 divided by 2^23 puts every sample in [-0.5, 0.5] on the 2^-23
    // grid.
    std::uniform_int_distribution<int> dist(-(1 << 22), 1 << 22);
    std::vector<float> v(n);
    for (float& s : v)
        s = static_cast<float>(dist(rng)) / 8388608.0f;
    return v;
}

// Output count of one Apply call.
int outputsFor(const Resample& r, bool up, int n)
{
    // The interpolator writes M outputs per input, and the decimator writes ceil(n / M). For
    // example, n = 7 and M = 3 gives (7 + 2) / 3 = 3.
    return up ? n * r.factor : (n + r.factor - 1) / r.factor;
}

std::vector<float> run(Resample& r, bool up, const std::vector<float>& in, int block)
{
    std::vector<float> out;
    // Sized for block * 4 outputs, which is the most that factor 4, the largest factor run here,
    // writes for a full block.
    std::vector<float> buf(static_cast<size_t>(block) * 4 + 4);
    for (size_t pos = 0; pos < in.size(); pos += block) {
        // The last chunk may be short. For example, 960 samples in blocks of 333 give chunks of
        // 333, 333 and 294.
        const int m = static_cast<int>(std::min<size_t>(block, in.size() - pos));
        std::vector<float> chunk(in.begin() + pos, in.begin() + pos + m);
        r.Apply(chunk.data(), buf.data(), m);
        out.insert(out.end(), buf.begin(), buf.begin() + outputsFor(r, up, m));
    }
    return out;
}

TEST(ResampleTables, FollowTheKaiserDesignAndAreConsistent)
{
    for (const TableSet& t : kTables) {
        const int N = t.order, M = t.factor;
        // I0(5) normalises the Kaiser window, so the window is exactly 1 at the centre tap.
        const double i0beta = std::cyl_bessel_i(0.0, 5.0);
        double sumUp = 0.0, sumDown = 0.0;
        for (int j = 0; j <= N; ++j) {
            EXPECT_EQ(t.down[j], t.down[N - j]) << M << " " << j;
            EXPECT_EQ(t.down[j] / static_cast<float>(M), t.up[j]) << M << " " << j;
            // x is the tap's distance from the centre in units of M samples, so the sinc is zero
            // at every nonzero multiple of M. For M = 2 and N = 40, tap 20 gives x = 0.
            const double x = static_cast<double>(j - N / 2) / M;
            // r runs from -1 at tap 0 to 1 at tap N, so the window falls from 1 at the centre to 1
            // / I0(5) at both ends.
            const double r = 2.0 * j / N - 1.0;
            const double sinc = x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double w = std::cyl_bessel_i(0.0, 5.0 * std::sqrt(1.0 - r * r)) / i0beta;
            EXPECT_NEAR(sinc * w, t.down[j], 1e-6) << M << " " << j;
            // Taps at nonzero multiples of M from the centre sit on sinc zeros and must be stored
            // as exact zeros.
            if ((j - N / 2) % M == 0 && j != N / 2) {
                EXPECT_EQ(0.0f, t.down[j]) << M << " " << j;
            }
            sumUp += t.up[j];
            sumDown += t.down[j];
        }
        EXPECT_EQ(1.0f, t.down[N / 2]);
        EXPECT_EQ(1.0f / static_cast<float>(M), t.up[N / 2]);
        EXPECT_NEAR(t.sumUp, sumUp, 1e-7) << M;
        EXPECT_NEAR(t.sumDown, sumDown, 1e-7) << M;
    }
    // These pin single decimator entries, each one tap left of its table's centre, to exact float
    // values.
    EXPECT_EQ(0.633073092f, resamplFilterDown_2[19]);
    EXPECT_EQ(0.824943125f, resamplFilterDown_3[29]);
    EXPECT_EQ(0.899060249f, resamplFilterDown_4[39]);
}

TEST(Resample, InitSelectsOrderAndTable)
{
    const struct {
        int factor, order;
    } cases[] = {{2, 40}, {3, 60}, {4, 80}, {5, 40}, {1, 40}};
    for (const auto& c : cases) {
        Resample r;
        // mthBand is false until it is set directly.
        EXPECT_FALSE(r.mthBand);
        r.init(false, c.factor);
        EXPECT_EQ(c.order, r.order) << c.factor;
        EXPECT_EQ(c.factor, r.factor);
    }
}

TEST(Resample, DecimatorImpulseResponseIsEveryMthTap)
{
    for (const TableSet& t : kTables) {
        Resample r;
        r.init(false, t.factor);
        // The output is prefilled with -1 so that any slot Apply does not write stays visible.
        std::vector<float> in(2 * t.order, 0.0f), out(in.size(), -1.0f);
        in[0] = 1.0f;
        r.Apply(in.data(), out.data(), static_cast<int>(in.size()));
        // For factor 2 with order 40, the 80 inputs give 40 outputs.
        const int outputs = static_cast<int>(in.size()) / t.factor;
        for (int k = 0; k < outputs; ++k) {
            // Decimator output k is the full-rate FIR at time k·M, so an impulse shows taps 0, M,
            // 2M and so on, and zeros once k·M passes the order.
            const float expected = k * t.factor <= t.order ? t.down[k * t.factor] : 0.0f;
            EXPECT_EQ(expected, out[k]) << t.factor << " " << k;
        }
        // The centre tap N/2 = 10·M is reached at output 10 for every factor because the order is
        // 20·M.
        EXPECT_EQ(1.0f, out[10]) << t.factor; // delay of 10 output samples
        EXPECT_EQ(-1.0f, out[outputs]);        // nothing written beyond ceil(n / M)
    }
}

TEST(Resample, InterpolatorImpulseResponseIsTheUpTable)
{
    for (const TableSet& t : kTables) {
        Resample r;
        r.init(true, t.factor);
        const int n = 30;
        // One slot longer than n·M, so the last slot acts as a sentinel that Apply must not touch.
        std::vector<float> in(n, 0.0f), out(n * t.factor + 1, -1.0f);
        in[0] = 1.0f;
        r.Apply(in.data(), out.data(), n);
        for (int k = 0; k < n * t.factor; ++k) {
            const float expected = k <= t.order ? t.up[k] : 0.0f;
            EXPECT_EQ(expected, out[k]) << t.factor << " " << k;
        }
        // The centre tap N/2 carries 1/M. For factor 4, out[40] is 0.25.
        EXPECT_EQ(1.0f / static_cast<float>(t.factor), out[t.order / 2]);
        EXPECT_EQ(-1.0f, out[n * t.factor]);
    }
}

TEST(Resample, DcGainsOfDecimatorAndInterpolatorBranches)
{
    Resample down;
    down.init(false, 4);
    std::vector<float> ones(400, 1.0f), out(400);
    down.Apply(ones.data(), out.data(), 400);
    // Output 99 comes after 396 inputs, well past the 80-tap start-up, so it equals the sum of the
    // decimator table.
    EXPECT_FLOAT_EQ(3.9974553f, out[99]);

    const struct {
        int factor;
        std::vector<float> branch; // gain of output phase t mod M
    } cases[] = {
        {2, {0.5f, 0.4994828f}},
        {3, {0.33333334f, 0.33303045f, 0.33303045f}},
        {4, {0.25f, 0.24981123f, 0.24974139f, 0.24981123f}},
    };
    for (const auto& c : cases) {
        Resample up;
        up.init(true, c.factor);
        // Apply writes 400·M outputs, one per output phase for each input.
        std::vector<float> result(400 * c.factor);
        up.Apply(ones.data(), result.data(), 400);
        for (int p = 0; p < c.factor; ++p) {
            // The branch holding the centre tap is the one whose outputs land on input times.
            const int t = 200 * c.factor + p;
            // Phase 0 adds the centre tap and the zeroed Mth-band taps, so its gain is exactly
            // 1/M. The branch gains sum to the up table's total: for factor 2, 0.5 + 0.4994828 =
            // 0.9994828.
            EXPECT_NEAR(c.branch[p], result[t], 2e-7) << c.factor << " phase " << p;
        }
    }
}

TEST(Resample, AnyBlockSplitMatchesOneLongBlock)
{
    // Grid samples let the split runs match the single block exactly.
    const std::vector<float> input = gridSignal(960, 21);
    for (const TableSet& t : kTables) {
        for (bool up : {false, true}) {
            Resample whole;
            whole.init(up, t.factor);
            const std::vector<float> ref = run(whole, up, input, static_cast<int>(input.size()));
            // Decimator blocks keep the phase only when they are multiples of M; shorter than
            // the order is fine. The interpolator takes any length from 1.
            const std::vector<int> blocks =
                up ? std::vector<int>{1, 2, 3, 7, 19, 20, 21, 64, 333}
                   : std::vector<int>{t.factor, 2 * t.factor, 12, 36, 60, 84, 96, 480};
            for (int block : blocks) {
                Resample split;
                split.init(up, t.factor);
                // The vectors are compared with float ==, so every sample must match bit for bit.
                EXPECT_EQ(ref, run(split, up, input, block))
                    << "factor " << t.factor << (up ? " up" : " down") << " block " << block;
            }
        }
    }
}

// Skipping a block leaves the history Apply would have left.
TEST(Resample, SkipMovesTheHistoryAsApplyDoes)
{
    const std::vector<float> input = dsptest::noise(600, 8);
    for (const TableSet& t : kTables) {
        for (bool up : {false, true}) {
            for (int skipped : {1, 7, 20, 40, 256}) {
                Resample applied, skipping;
                applied.init(up, t.factor);
                skipping.init(up, t.factor);
                std::vector<float> head(input.begin(), input.begin() + 64);
                // Both objects see the same 64 samples, so their state is identical before the
                // gap.
                run(applied, up, head, 64);
                run(skipping, up, head, 64);
                std::vector<float> gap(input.begin() + 64, input.begin() + 64 + skipped);
                run(applied, up, gap, skipped);
                skipping.skip(gap.data(), skipped);
                // The tail starts at 320, past every gap (64 + 256 = 320 at most). Both objects
                // meet the same jump, so only the history left by Apply or by skip can differ.
                const std::vector<float> tail(input.begin() + 320, input.end());
                EXPECT_EQ(run(applied, up, tail, 40), run(skipping, up, tail, 40))
                    << "factor " << t.factor << (up ? " up" : " down") << " skipped " << skipped;
            }
        }
    }
    // Before a successful init there is nothing to move.
    Resample never;
    // Factor 0 is refused. The later skip on this object must leave factor at 0.
    EXPECT_FALSE(never.init(true, 0));
    never.skip(input.data(), 64);
    EXPECT_EQ(0, never.factor);
}

TEST(Resample, TwoBlocksOf64EqualOneOf128UpToTheFlush)
{
    const std::vector<float> in = dsptest::noise(128, 4);
    Resample a, b;
    a.init(false, 2);
    b.init(false, 2);
    const std::vector<float> one = run(a, false, in, 128), two = run(b, false, in, 64);
    ASSERT_EQ(64u, two.size());
    for (int k = 0; k < 64; ++k)
        EXPECT_NEAR(one[k], two[k], 1e-6f) << k;
}

TEST(Resample, ResetFiltersAsIfPrecededBySilence)
{
    const std::vector<float> input = gridSignal(200, 5);
    for (bool up : {false, true}) {
        Resample used, fresh;
        used.init(up, 4);
        fresh.init(up, 4);
        run(used, up, input, 200);
        // After reset, the used object must give exactly the output of a fresh one on the same
        // grid input.
        used.reset();
        EXPECT_EQ(run(fresh, up, input, 100), run(used, up, input, 100));
    }
}

// Direct evaluation of the FIR on the whole zero-stuffed or full-rate signal, in double.
std::vector<double> directFir(const std::vector<float>& x, const float* h, int N)
{
    // Taps before t = 0 are left out, which is the same as a history of zeros.
    std::vector<double> y(x.size(), 0.0);
    for (size_t t = 0; t < x.size(); ++t)
        for (int j = 0; j <= N && j <= static_cast<int>(t); ++j)
            y[t] += static_cast<double>(h[j]) * x[t - j];
    return y;
}

TEST(Resample, MatchesADirectFirReference)
{
    const std::vector<float> input = gridSignal(400, 9);
    for (const TableSet& t : kTables) {
        Resample down;
        down.init(false, t.factor);
        // A block of 80·M/2 = 40·M is a multiple of M, so the decimator phase is kept. For
        // example, factor 4 runs in blocks of 160.
        const std::vector<float> dec = run(down, false, input, 80 * t.factor / 2);
        const std::vector<double> full = directFir(input, t.down, t.order);
        for (size_t k = 0; k < dec.size(); ++k)
            ASSERT_NEAR(full[k * t.factor], dec[k], 1e-5) << t.factor << " " << k;

        Resample up;
        up.init(true, t.factor);
        const std::vector<float> interp = run(up, true, input, 50);
        // Zero-stuffed input delayed by L input samples (the history the interpolator starts
        // from), then the FIR: output t is the filter at position t + N.
        std::vector<float> stuffed((input.size() + 20) * t.factor + t.order, 0.0f);
        for (size_t i = 0; i < input.size(); ++i)
            stuffed[(i + 20) * t.factor] = input[i];
        const std::vector<double> ref = directFir(stuffed, t.up, t.order);
        for (size_t k = 0; k < interp.size(); ++k)
            ASSERT_NEAR(ref[k + t.order], interp[k], 1e-5) << t.factor << " " << k;
    }
}

TEST(Resample, MthBandShortcutAgreesWithTheFullSums)
{
    const std::vector<float> input = gridSignal(480, 13);
    for (const TableSet& t : kTables) {
        for (bool up : {false, true}) {
            Resample full, shortcut;
            full.init(up, t.factor);
            shortcut.init(up, t.factor);
            // Set after init, so init's default is overridden only on this object.
            shortcut.mthBand = true;
            const std::vector<float> a = run(full, up, input, 240);
            const std::vector<float> b = run(shortcut, up, input, 240);
            ASSERT_EQ(a.size(), b.size());
            for (size_t k = 0; k < a.size(); ++k)
                ASSERT_NEAR(a[k], b[k], 1e-6f) << t.factor << (up ? " up " : " down ") << k;
        }
    }
}

TEST(Resample, OtherFactorsUseTheHalfBandTablesAndStepByTheFactor)
{
    Resample r;
    // Factor 5 reuses order 40 and the factor-2 interpolator table, as the loop below shows.
    r.init(true, 5);
    EXPECT_EQ(40, r.order);
    std::vector<float> in(24, 0.0f), out(24 * 5 + 8, -1.0f);
    in[0] = 1.0f;
    r.Apply(in.data(), out.data(), 24);
    // The impulse reproduces resamplFilterUp_2 tap for tap, so that table is not rescaled for
    // factor 5.
    for (int k = 0; k <= 40; ++k)
        EXPECT_EQ(resamplFilterUp_2[k], out[k]) << k;
    // Output 119 lies beyond the 41 taps and is zero. Slot 120 is the sentinel.
    EXPECT_EQ(0.0f, out[24 * 5 - 1]);
    EXPECT_EQ(-1.0f, out[24 * 5]);
}

} // namespace

namespace {

// A factor of 0 or below would divide by zero or never reach the end of the input: init refuses
// it, an object that never took a factor writes nothing, and one that had a factor keeps it.
TEST(Resample, FactorsOfZeroOrBelowAreRefused)
{
    for (bool up : {false, true}) {
        // -2147483647 - 1 is the smallest int, written so that no literal overflows.
        for (int bad : {0, -1, -4, -2147483647 - 1}) {
            Resample fresh;
            EXPECT_FALSE(fresh.init(up, bad)) << bad;
            // The -7 fill shows that Apply on an object without a factor writes nothing into 64·4
            // slots.
            std::vector<float> in(64, 0.5f), out(64 * 4, -7.0f);
            fresh.Apply(in.data(), out.data(), 64);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == -7.0f; }));

            Resample kept, twin;
            ASSERT_TRUE(kept.init(up, 4));
            ASSERT_TRUE(twin.init(up, 4));
            const std::vector<float> signal = gridSignal(160, 7);
            // kept and twin run the same signal, so they hold equal histories before kept is given
            // a bad factor.
            run(kept, up, signal, 80);
            run(twin, up, signal, 80);
            EXPECT_FALSE(kept.init(up, bad));
            EXPECT_EQ(4, kept.factor);
            // An equal next run shows that the refused init left both the history and the factor
            // unchanged.
            EXPECT_EQ(run(twin, up, signal, 80), run(kept, up, signal, 80)) << bad;
        }
    }
}

} // namespace
