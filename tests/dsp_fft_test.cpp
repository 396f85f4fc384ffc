// FFT package: transforms against their definitions (evaluated directly in double precision),
// round trips, the packing of the real transform, the table record, and the SSE2 butterflies
// against the scalar ones bit for bit.
#include "fft.h"

#include "dsp_test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

// Selects the butterflies: 0 scalar, 1 SSE2, 2 AVX (where the processor has it).
extern int vlk_fft_kernels;

namespace {

const double kPi = 3.14159265358979323846;


// Tables sized for the largest transform of the tests, cleared so the first call builds them.
struct Tables {
    // With n = 1024 the record gets 2 + 32 + 2 = 36 ints and the table 1280 + 8 = 1288 floats, all
    // zero. After a call the tests find n/4 in ip[0], so a zero ip[0] marks tables that are not
    // yet built.
    explicit Tables(int n) : ip(2 + static_cast<int>(std::sqrt(n)) + 2, 0), w(n * 5 / 4 + 8, 0.0f) {}
    std::vector<int> ip;
    std::vector<float> w;
};

// Largest deviation from the reference, relative to the reference's largest magnitude.
double relativeError(const std::vector<float>& got, const std::vector<double>& ref)
{
    // Only ref.size() entries are compared, so got must be at least that long. The worst absolute
    // deviation is divided by the reference's peak, so one tolerance fits signals of any level.
    double err = 0.0, peak = 0.0;
    for (size_t i = 0; i < ref.size(); ++i) {
        err = std::max(err, std::fabs(got[i] - ref[i]));
        peak = std::max(peak, std::fabs(ref[i]));
    }
    return err / peak;
}

// Direct complex DFT of interleaved data: X[k] = sum x[j] exp(sign 2 pi i jk/N).
std::vector<double> directDft(const std::vector<float>& x, int sign)
{
    // Real and imaginary parts alternate, so eight floats are four complex points; the output
    // keeps the same layout.
    const int points = static_cast<int>(x.size()) / 2;
    std::vector<double> out(x.size());
    for (int k = 0; k < points; ++k) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < points; ++j) {
            // j*k is reduced modulo the point count in 64 bits before scaling, so every angle
            // stays within one turn. For 2048 points, j = k = 2047 gives 4190209, which reduces to
            // 1: an angle of sign * 2 pi / 2048.
            const double angle = sign * 2.0 * kPi * static_cast<double>((int64_t(j) * k) % points) / points;
            sum += std::complex<double>(x[2 * j], x[2 * j + 1]) *
                   std::complex<double>(std::cos(angle), std::sin(angle));
        }
        out[2 * k] = sum.real();
        out[2 * k + 1] = sum.imag();
    }
    return out;
}

// Under the positive sign an impulse at point 1 gives exp(+2 pi i k/4), that is 1, i, -1, -i,
// which fixes the sign convention. An impulse at point 2 gives alternating 1 and -1.
TEST(ComplexFft, KnownFourPointTransforms)
{
    struct Case {
        float in[8];
        float out[8];
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 1, 0, 1, 0}},
        {{0, 0, 1, 0, 0, 0, 0, 0}, {1, 0, 0, 1, -1, 0, 0, -1}},
        {{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, -1, 0, 1, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        // Eight zeroed ints and floats serve as record and table for this eight-float transform.
        int ip[8] = {0};
        float w[8] = {0};
        float a[8];
        std::memcpy(a, c.in, sizeof a);
        cdft(8, 1, a, ip, w);
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(c.out[i], a[i]) << "float " << i;
    }
}

class ComplexFftSize : public ::testing::TestWithParam<int> {};

TEST_P(ComplexFftSize, BothSignsMatchTheDefinition)
{
    const int n = GetParam();
    for (int sign : {1, -1}) {
        // Tables are rebuilt for each sign, so both signs start from a cleared record.
        Tables t(n);
        std::vector<float> a = dsptest::noise(n, 7 + n);
        const std::vector<double> ref = directDft(a, sign);
        cdft(n, sign, a.data(), t.ip.data(), t.w.data());
        // The tolerance grows with log2 n: at n = 4096 it is 3e-6 * 12 = 3.6e-5.
        EXPECT_LT(relativeError(a, ref), 3e-6 * std::log2(n)) << "n " << n << " sign " << sign;
        EXPECT_EQ(n / 4, t.ip[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComplexFftSize,
                         ::testing::Values(4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096));

TEST(ComplexFft, LargeSizesTransformATonePerfectly)
{
    // A tone exp(+2 pi i k0 j/N) goes to N at bin k0 under the negative sign, and round trips
    // restore N times the input.
    for (int n : {8192, 16384, 32768}) {
        const int points = n / 2;
        // A third of the points keeps the tone off any power-of-two bin: for n = 8192 it sits at
        // bin 1365 of 4096.
        const int k0 = points / 3;
        Tables t(n);
        std::vector<float> a(n);
        for (int j = 0; j < points; ++j) {
            const double angle = 2.0 * kPi * static_cast<double>((int64_t(j) * k0) % points) / points;
            a[2 * j] = static_cast<float>(std::cos(angle));
            a[2 * j + 1] = static_cast<float>(std::sin(angle));
        }
        std::vector<double> ref(n, 0.0);
        // The tone times the negative-sign kernel adds one per point, so bin k0 holds points in
        // its real part and every other float is zero.
        ref[2 * k0] = points;
        cdft(n, -1, a.data(), t.ip.data(), t.w.data());
        EXPECT_LT(relativeError(a, ref), 1e-5) << n;

        std::vector<float> x = dsptest::noise(n, 3);
        std::vector<double> scaled(x.begin(), x.end());
        for (double& v : scaled)
            v *= points;
        // The forward and backward transforms are not normalised, so the reference is scaled by
        // points = n/2.
        cdft_f(n, x.data(), t.ip.data(), t.w.data());
        invcdft(n, x.data(), t.ip.data(), t.w.data());
        EXPECT_LT(relativeError(x, scaled), 1e-5) << n;
    }
}

TEST(ComplexFft, AddedEntryPointsAreTheTwoDirectionsOfCdft)
{
    for (int n : {8, 32, 1024, 16384}) {
        Tables t(n);
        // The round trip is compared with a tolerance of 2e-6 * n * log2 n, about 0.02 for n =
        // 1024, because the result is n/2 times the input. Each direction is also checked against
        // cdft for identical bits, not just closeness.
        std::vector<float> x = dsptest::noise(n, 11);
        std::vector<float> viaCdft = x, viaAdded = x;
        cdft(n, 1, viaCdft.data(), t.ip.data(), t.w.data());
        cdft_f(n, viaAdded.data(), t.ip.data(), t.w.data());
        EXPECT_EQ(0, std::memcmp(viaCdft.data(), viaAdded.data(), n * sizeof(float))) << n;
        cdft(n, -1, viaCdft.data(), t.ip.data(), t.w.data());
        invcdft(n, viaAdded.data(), t.ip.data(), t.w.data());
        EXPECT_EQ(0, std::memcmp(viaCdft.data(), viaAdded.data(), n * sizeof(float))) << n;
        // forward then backward is n/2 times the input
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[i] * (n / 2), viaAdded[i], 2e-6 * n * std::log2(n)) << n << " " << i;
    }
}

TEST(ComplexFft, NegativeSignGivesTheConjugateSpectrumOfRealInput)
{
    const int n = 256;
    Tables t(n);
    std::vector<float> x = dsptest::noise(n, 5);
    // Zeroing every odd float makes each imaginary part zero. For that real input the two signs
    // must give conjugate spectra: equal real parts and opposite imaginary parts.
    for (int j = 1; j < n; j += 2)
        x[j] = 0.0f;
    std::vector<float> plus = x, minus = x;
    cdft(n, 1, plus.data(), t.ip.data(), t.w.data());
    cdft(n, -1, minus.data(), t.ip.data(), t.w.data());
    for (int k = 0; k < n / 2; ++k) {
        EXPECT_NEAR(plus[2 * k], minus[2 * k], 1e-4);
        EXPECT_NEAR(plus[2 * k + 1], -minus[2 * k + 1], 1e-4);
    }
}

TEST(ComplexFft, TablesAreBuiltOnceForTheLargestSize)
{
    Tables t(1024);
    std::vector<float> a = dsptest::noise(1024, 1);
    cdft(1024, 1, a.data(), t.ip.data(), t.w.data());
    // The first call, at 1024 floats, builds the record: ip[0] becomes 1024/4 = 256.
    EXPECT_EQ(256, t.ip[0]);
    const std::vector<float> table = t.w;
    // A smaller transform uses the larger table and leaves it as it is.
    std::vector<float> b = dsptest::noise(64, 2);
    const std::vector<double> ref = directDft(b, 1);
    // The 64-float transform finds ip[0] already set and reuses the larger table. It must still
    // meet its definition.
    cdft(64, 1, b.data(), t.ip.data(), t.w.data());
    EXPECT_EQ(256, t.ip[0]);
    EXPECT_EQ(table, t.w);
    EXPECT_LT(relativeError(b, ref), 2e-5);
}

TEST(RealFft, PackingAndInverseMatchTheDefinition)
{
    for (int n : {4, 8, 16, 64, 256, 1024, 2048}) {
        Tables t(n);
        std::vector<float> a = dsptest::noise(n, 17 + n);
        const std::vector<float> x = a;
        // R[k] = sum a[j] cos(2 pi jk/n), I[k] = sum a[j] sin(2 pi jk/n), packed.
        std::vector<double> ref(n);
        // For real input only bins 0 to n/2 are needed; the rest mirror them.
        for (int k = 0; k <= n / 2; ++k) {
            double re = 0.0, im = 0.0;
            for (int j = 0; j < n; ++j) {
                const double angle = 2.0 * kPi * static_cast<double>((int64_t(j) * k) % n) / n;
                re += x[j] * std::cos(angle);
                im += x[j] * std::sin(angle);
            }
            // Bins 0 and n/2 have a zero sine sum, so their real parts share the first pair: R[0]
            // in a[0] and R[n/2] in a[1]. For n = 8, a[2..7] then hold R[1], I[1] up to R[3],
            // I[3].
            if (k == 0)
                ref[0] = re;
            else if (k == n / 2)
                ref[1] = re;
            else {
                ref[2 * k] = re;
                ref[2 * k + 1] = im;
            }
        }
        rdft(n, 1, a.data(), t.ip.data(), t.w.data());
        EXPECT_LT(relativeError(a, ref), 3e-6 * std::log2(n)) << n;

        // The inverse is unnormalised and returns n/2 times the input, a factor of 512 for n =
        // 1024.
        rdft(n, -1, a.data(), t.ip.data(), t.w.data());
        std::vector<double> back(x.begin(), x.end());
        for (double& v : back)
            v *= n / 2;
        EXPECT_LT(relativeError(a, back), 3e-6 * std::log2(n)) << n;
    }
}

// The cosine and sine transforms against their sums.
TEST(TrigTransforms, MatchTheirDefinitions)
{
    for (int n : {4, 8, 16, 64, 256, 1024}) {
        // n + 1 values are drawn because dfct reads one more input than the other transforms,
        // which take only the first n.
        const std::vector<float> x = dsptest::noise(n + 1, 23 + n);
        auto check = [&](const char* what, const std::vector<float>& got,
                         const std::vector<double>& ref) {
            EXPECT_LT(relativeError(got, ref), 4e-6 * std::log2(n)) << what << " n " << n;
        };
        {
            Tables t(n);
            std::vector<float> a(x.begin(), x.begin() + n);
            std::vector<double> ref(n);
            for (int k = 0; k < n; ++k)
                for (int j = 0; j < n; ++j)
                    ref[k] += x[j] * std::cos(kPi * (j + 0.5) * k / n);
            ddct(n, -1, a.data(), t.ip.data(), t.w.data());
            check("ddct -1", a, ref);
        }
        {
            Tables t(n);
            std::vector<float> a(x.begin(), x.begin() + n);
            std::vector<double> ref(n);
            for (int k = 0; k < n; ++k)
                for (int j = 0; j < n; ++j)
                    ref[k] += x[j] * std::cos(kPi * j * (k + 0.5) / n);
            ddct(n, 1, a.data(), t.ip.data(), t.w.data());
            check("ddct +1", a, ref);
        }
        {
            // S[k] for 0 < k <= n, with S[n] in a[0]
            Tables t(n);
            std::vector<float> a(x.begin(), x.begin() + n);
            std::vector<double> ref(n);
            for (int k = 1; k <= n; ++k)
                for (int j = 0; j < n; ++j)
                    ref[k % n] += x[j] * std::sin(kPi * (j + 0.5) * k / n);
            ddst(n, -1, a.data(), t.ip.data(), t.w.data());
            check("ddst -1", a, ref);
        }
        {
            // inputs a[j] for 0 < j <= n, with a[n] in a[0]
            Tables t(n);
            std::vector<float> a(x.begin(), x.begin() + n);
            std::vector<double> ref(n);
            for (int k = 0; k < n; ++k)
                for (int j = 1; j <= n; ++j)
                    ref[k] += x[j % n] * std::sin(kPi * j * (k + 0.5) / n);
            ddst(n, 1, a.data(), t.ip.data(), t.w.data());
            check("ddst +1", a, ref);
        }
        {
            Tables t(n);
            // dfct takes all n + 1 values and a work array of n/2 + 1 floats; its sum runs over j
            // and k from 0 to n.
            std::vector<float> a = x, work(n / 2 + 1);
            std::vector<double> ref(n + 1);
            for (int k = 0; k <= n; ++k)
                for (int j = 0; j <= n; ++j)
                    ref[k] += x[j] * std::cos(kPi * j * k / n);
            dfct(n, a.data(), work.data(), t.ip.data(), t.w.data());
            check("dfct", a, ref);
        }
        {
            Tables t(n);
            std::vector<float> a(x.begin(), x.begin() + n), work(n / 2);
            std::vector<double> ref(n);
            // The sine sum runs from 1 to n - 1, so ref[0] stays zero and the transform must leave
            // an exact 0 in a[0].
            for (int k = 1; k < n; ++k)
                for (int j = 1; j < n; ++j)
                    ref[k] += x[j] * std::sin(kPi * j * k / n);
            dfst(n, a.data(), work.data(), t.ip.data(), t.w.data());
            check("dfst", a, ref);
            EXPECT_EQ(0.0f, a[0]);
        }
    }
}

// Every entry point gives the same bits with the SSE2 and the AVX butterflies as with the scalar
// ones.
TEST(FftKernels, VectorFormMatchesScalarFormBitForBit)
{
    using Transform = std::function<void(int, float*, float*, int*, float*)>;
    // Each path is wrapped in one five-argument signature so a single loop can run them all. Only
    // dfct and dfst use the work pointer.
    struct Entry {
        const char* name;
        Transform run;
        int extra; // floats of input beyond n
    };
    const Entry entries[] = {
        {"cdft +1", [](int n, float* a, float*, int* ip, float* w) { cdft(n, 1, a, ip, w); }, 0},
        {"cdft -1", [](int n, float* a, float*, int* ip, float* w) { cdft(n, -1, a, ip, w); }, 0},
        {"cdft_f/invcdft",
         [](int n, float* a, float*, int* ip, float* w) {
             // Chaining three calls on one buffer covers cdft_f and invcdft running on tables that
             // cdft has already built.
             cdft(n, 1, a, ip, w);
             cdft_f(n, a, ip, w);
             invcdft(n, a, ip, w);
         },
         0},
        {"rdft +1", [](int n, float* a, float*, int* ip, float* w) { rdft(n, 1, a, ip, w); }, 0},
        {"rdft -1", [](int n, float* a, float*, int* ip, float* w) { rdft(n, -1, a, ip, w); }, 0},
        {"ddct -1", [](int n, float* a, float*, int* ip, float* w) { ddct(n, -1, a, ip, w); }, 0},
        {"ddct +1", [](int n, float* a, float*, int* ip, float* w) { ddct(n, 1, a, ip, w); }, 0},
        {"ddst -1", [](int n, float* a, float*, int* ip, float* w) { ddst(n, -1, a, ip, w); }, 0},
        {"ddst +1", [](int n, float* a, float*, int* ip, float* w) { ddst(n, 1, a, ip, w); }, 0},
        {"dfct", [](int n, float* a, float* t, int* ip, float* w) { dfct(n, a, t, ip, w); }, 1},
        {"dfst", [](int n, float* a, float* t, int* ip, float* w) { dfst(n, a, t, ip, w); }, 0},
    };
    // The level the library chose is the highest one tried, and the test expects at least the SSE2
    // butterflies.
    const int best = vlk_fft_kernels; // what this processor runs
    EXPECT_GE(best, 1);
    for (const Entry& e : entries) {
        for (int n = 4; n <= 32768; n *= 2) {
            const std::vector<float> x = dsptest::noise(n + e.extra, 31 + n);
            // There are three slots, one per level 0 to 2, so best may not exceed 2.
            std::vector<float> results[3];
            for (int level = 0; level <= best; ++level) {
                vlk_fft_kernels = level;
                // Tables are rebuilt at each level, so a difference in table building also shows.
                // work has n/2 + 1 floats, enough for both dfct and dfst.
                Tables t(n);
                std::vector<float> work(n / 2 + 1);
                results[level] = x;
                e.run(n, results[level].data(), work.data(), t.ip.data(), t.w.data());
            }
            // The selection is restored so later tests run at the processor's level.
            vlk_fft_kernels = best;
            // x.size() includes dfct's extra float, so all n + 1 of its outputs are compared.
            for (int level = 1; level <= best; ++level)
                EXPECT_EQ(0, std::memcmp(results[0].data(), results[level].data(),
                                         x.size() * sizeof(float)))
                    << e.name << " n " << n << " kernels " << level;
        }
    }
}

} // namespace

namespace {

// The steps for spectra kept in the backward butterflies' order: the permutation alone, then the
// butterflies adding the real parts into an accumulator, give what invcdft followed by a separate
// accumulation gives, bit for bit, with every form of the butterflies; and the product of two
// spectra is the stated complex product.
TEST(FftSteps, PermutedBackwardTransformAccumulatesWhatInvcdftGives)
{
    const int best = vlk_fft_kernels;
    // 1/3 is not a power of two, so multiplying by it generally rounds. The bit comparison
    // therefore also covers when the scaling is applied.
    const float scale = 1.0f / 3.0f;
    for (int n = 8; n <= 32768; n *= 2) {
        const std::vector<float> x = dsptest::noise(n, 61 + n);
        const std::vector<float> start = dsptest::noise(n / 2, 62 + n);
        Tables t(n);
        // A transform of zeros builds the record and table. The accumulating steps receive only w,
        // so it must exist before they run.
        std::vector<float> warm(n, 0.0f);
        cdft(n, 1, warm.data(), t.ip.data(), t.w.data());

        // Reference: the full backward transform, then the real part of each of the n/2 points,
        // scaled and added to start.
        std::vector<float> a = x, expected = start;
        invcdft(n, a.data(), t.ip.data(), t.w.data());
        for (int k = 0; k < n / 2; ++k)
            expected[k] += a[2 * k] * scale;
        // The product form: h times the permuted x, against the product formed first.
        const std::vector<float> h = dsptest::noise(n, 63 + n);
        // The reordered input is computed once and feeds both the scalar product reference and
        // every level's fused form.
        std::vector<float> permuted = x;
        bitrv2conjOnly(n, permuted.data(), t.ip.data());
        std::vector<float> expectedProduct = start, formed(n);
        // The product reference is formed with the scalar butterflies only: multiply, then
        // accumulate the backward transform.
        vlk_fft_kernels = 0;
        multiplySpectra(h.data(), permuted.data(), formed.data(), n / 2);
        invcdftAccumulate(n, formed.data(), t.w.data(), expectedProduct.data(), scale);
        for (int level = 0; level <= best; ++level) {
            vlk_fft_kernels = level;
            std::vector<float> b = x, acc = start;
            bitrv2conjOnly(n, b.data(), t.ip.data());
            invcdftAccumulate(n, b.data(), t.w.data(), acc.data(), scale);
            EXPECT_EQ(0, std::memcmp(expected.data(), acc.data(), acc.size() * sizeof(float)))
                << "n " << n << " kernels " << level;
            // The fused form gets a zeroed work array of n floats and must reproduce the scalar
            // reference's bits.
            std::vector<float> work(n, 0.0f), accProduct = start;
            invcdftProductAccumulate(n, h.data(), permuted.data(), work.data(), t.w.data(),
                                     accProduct.data(), scale);
            EXPECT_EQ(0, std::memcmp(expectedProduct.data(), accProduct.data(),
                                     acc.size() * sizeof(float)))
                << "product form, n " << n << " kernels " << level;
        }
        vlk_fft_kernels = best;
    }
}

TEST(FftSteps, SpectrumProductIsTheComplexProductWithEveryForm)
{
    const int best = vlk_fft_kernels;
    // The counts include 1, odd counts and 4097, so any points left over after grouping are
    // exercised.
    for (int points : {1, 2, 3, 4, 5, 7, 64, 4097}) {
        const std::vector<float> h = dsptest::noise(2 * points, 71), x = dsptest::noise(2 * points, 72);
        std::vector<float> expected(2 * points);
        for (int k = 0; k < points; ++k) {
            // The reference is formed in float with exactly this order of operations, so each
            // level must round every product and sum the same way.
            const float hr = h[2 * k], hi = h[2 * k + 1], xr = x[2 * k], xi = x[2 * k + 1];
            expected[2 * k] = hr * xr - hi * xi;
            expected[2 * k + 1] = hr * xi + hi * xr;
        }
        for (int level = 0; level <= best; ++level) {
            vlk_fft_kernels = level;
            // The output is prefilled with -1 so any entry left unwritten shows in the comparison.
            std::vector<float> product(2 * points, -1.0f);
            multiplySpectra(h.data(), x.data(), product.data(), points);
            EXPECT_EQ(0, std::memcmp(expected.data(), product.data(), product.size() * sizeof(float)))
                << points << " points, kernels " << level;
        }
        vlk_fft_kernels = best;
    }
}

} // namespace
