// Cabinet filter: the compiled tables against their design requirements at both rates, and the
// running filter (first samples, cabinet switching, reset, clamping, decay).
#include "hp.h"

#include "dsp_test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using dsptest::noise;

static_assert(!std::is_copy_constructible_v<hp> && !std::is_copy_assignable_v<hp>,
              "a copied hp would filter with the original's coefficients");

constexpr int kSec = hp::kSections;

struct RateTables {
    int fs;
    const float* sos;
    const float* gain;
    double maxRadius; // the published figure, to its five decimals
    float finalGain[hp::kCabinets];
};

const RateTables kRates[] = {
    {44100, hpsos_44100, hpgain_44100, 0.99603,
     {0.0878648981f, 0.0682205632f, 0.0221549906f, 0.0333245695f, 0.0450629108f}},
    {48000, hpsos_48000, hpgain_48000, 0.99763,
     {0.0831926316f, 0.0658146068f, 0.0163464397f, 0.0313019492f, 0.0321973488f}},
};

// Magnitude targets in dB, final gain included, the same figures at both rates.
const double kPointHz[] = {100, 500, 1000, 2000, 3000, 5000, 8000};
const double kPointDb[hp::kCabinets][7] = {
    {-6.0, -13.5, -11.8, -11.1, -4.7, -4.4, -21.3},
    {-6.2, -11.2, -11.2, -12.3, -5.6, -9.2, -20.1},
    {-5.3, -12.0, -13.2, -14.1, -12.0, -6.6, -28.0},
    {-2.9, -3.1, -9.3, -5.1, -11.9, -23.0, -31.4},
    {-8.1, -7.7, -9.5, -9.6, -7.6, -12.4, -23.3},
};
const double kPeakHz[hp::kCabinets] = {3230, 3220, 130, 260, 3880};
const double kPeakDb[hp::kCabinets] = {-0.5, -0.7, -5.2, -2.1, -4.1};

// |H(e^jw)| in dB of one cabinet as compiled (float coefficients, evaluated in double).
double cabinetDb(const RateTables& r, int cab, double f)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / r.fs);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h = r.gain[26 * cab + kSec];
    for (int s = 0; s < kSec; ++s) {
        const float* c = r.sos + 150 * cab + 6 * s;
        h *= (double(c[0]) + double(c[1]) * z1 + double(c[2]) * z2) /
             (double(c[3]) + double(c[4]) * z1 + double(c[5]) * z2);
    }
    return 20.0 * std::log10(std::abs(h));
}

// Largest root magnitude of z^2 + a1 z + a2.
double poleRadius(double a1, double a2)
{
    const double disc = a1 * a1 - 4.0 * a2;
    if (disc < 0.0)
        return std::sqrt(a2);
    const double sq = std::sqrt(disc);
    return std::max(std::fabs(-a1 + sq), std::fabs(-a1 - sq)) / 2.0;
}

std::vector<float> impulse(int n)
{
    std::vector<float> x(n, 0.0f);
    x[0] = 1.0f;
    return x;
}

std::vector<float> run(hp& h, std::vector<float> x)
{
    h.Apply(Frame(static_cast<int>(x.size()), x.data(), 0));
    return x;
}

TEST(HpTables, StructureAndGivenRows)
{
    for (const RateTables& r : kRates) {
        for (int cab = 0; cab < hp::kCabinets; ++cab) {
            SCOPED_TRACE("rate " + std::to_string(r.fs) + " cabinet " + std::to_string(cab));
            for (int s = 0; s < kSec; ++s) {
                EXPECT_EQ(1.0f, r.sos[150 * cab + 6 * s]) << "b0 of section " << s;
                EXPECT_EQ(1.0f, r.sos[150 * cab + 6 * s + 3]) << "a0 of section " << s;
                EXPECT_EQ(1.0f, r.gain[26 * cab + s]) << "gain of section " << s;
            }
            EXPECT_EQ(r.finalGain[cab], r.gain[26 * cab + kSec]);
        }
    }
    const float rows[][6] = {
        {1, 0.0200248696f, -0.963153183f, 1, -0.161892042f, -0.0381251015f},
        {1, 1.34452975f, 0.635404885f, 1, 0.982443869f, 0.233839199f},
        {1, 1.99916136f, 0.999558568f, 1, 1.99171472f, 0.992083251f},
        {1, 0.149323776f, -0.848499537f, 1, 0.775233686f, 0.136275366f},
    };
    const int at[] = {0, 6, 6 * 24, 150 * 4}; // cabinet 0 sections 0, 1, 24; cabinet 4 section 0
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(rows[k][j], hpsos_44100[at[k] + j]) << "row " << k << " coefficient " << j;
}

TEST(HpTables, AuxiliaryFilters)
{
    // Fourth-order low-pass and high-pass kept beside the cabinets: unity section gains, the
    // numerators of (1 +- z^-1)^2, and a response of 0 dB in the passband within the 1 dB ripple.
    struct Aux {
        int fs;
        const float* sos;
        const float* gain;
        double passHz, stopHz;
    };
    const Aux aux[] = {
        {44100, hpsoslp_44100, hpgainlp_44100, 1000, 20000},
        {48000, hpsoslp_48000, hpgainlp_48000, 1000, 20000},
        {44100, hpsoshp_44100, hpgainhp_44100, 1000, 30},
        {48000, hpsoshp_48000, hpgainhp_48000, 1000, 30},
    };
    for (const Aux& a : aux) {
        EXPECT_EQ(1.0f, a.gain[0]);
        EXPECT_EQ(1.0f, a.gain[1]);
        auto db = [&](double f) {
            const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / a.fs);
            std::complex<double> h = a.gain[2];
            for (int s = 0; s < 2; ++s) {
                const float* c = a.sos + 6 * s;
                h *= (double(c[0]) + double(c[1]) * z1 + double(c[2]) * z1 * z1) /
                     (1.0 + double(c[4]) * z1 + double(c[5]) * z1 * z1);
            }
            return 20.0 * std::log10(std::abs(h));
        };
        EXPECT_NEAR(-0.5, db(a.passHz), 0.55) << a.fs;
        EXPECT_LT(db(a.stopHz), -20.0) << a.fs;
    }
}

struct CabinetCase {
    int rate; // index into kRates
    int cab;
};

std::string caseName(const testing::TestParamInfo<CabinetCase>& info)
{
    return "at" + std::to_string(kRates[info.param.rate].fs) + "_cabinet" +
           std::to_string(info.param.cab);
}

std::vector<CabinetCase> allCabinets()
{
    std::vector<CabinetCase> v;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < hp::kCabinets; ++c)
            v.push_back({r, c});
    return v;
}

class HpCabinet : public testing::TestWithParam<CabinetCase> {
protected:
    const RateTables& r = kRates[GetParam().rate];
    const int cab = GetParam().cab;
};

TEST_P(HpCabinet, PolesInsideTheLargestRadius)
{
    for (int s = 0; s < kSec; ++s) {
        const float* c = r.sos + 150 * cab + 6 * s;
        EXPECT_LE(poleRadius(c[4], c[5]), r.maxRadius + 0.5e-5) << "section " << s;
    }
}

TEST_P(HpCabinet, MagnitudeAtTheTargetPoints)
{
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(kPointDb[cab][k], cabinetDb(r, cab, kPointHz[k]), 0.5)
            << kPointHz[k] << " Hz";
}

TEST_P(HpCabinet, HighestPointWhereListed)
{
    double bestDb = -1e9, bestHz = 0.0;
    for (double f = 0.0; f <= r.fs / 2.0; f += 0.5) {
        const double db = cabinetDb(r, cab, f);
        if (db > bestDb) {
            bestDb = db;
            bestHz = f;
        }
    }
    EXPECT_NEAR(kPeakDb[cab], bestDb, 0.5);
    EXPECT_NEAR(1.0, bestHz / kPeakHz[cab], 0.05) << "highest point at " << bestHz << " Hz";
}

TEST_P(HpCabinet, SmoothThroughTheBand)
{
    // Between 40 Hz and 10 kHz the response bends like a cabinet, with no narrow spike or
    // notch: on a 1/24-octave grid the level changes by less than 3 dB per step and its second
    // difference stays below 2.5 dB (the sharpest bend the targets ask for, at the 3.2 kHz
    // peaks, is about 1.5 dB).
    std::vector<double> db;
    for (double f = 40.0; f <= 10000.0; f *= std::pow(2.0, 1.0 / 24.0))
        db.push_back(cabinetDb(r, cab, f));
    for (size_t k = 1; k < db.size(); ++k) {
        EXPECT_LT(std::fabs(db[k] - db[k - 1]), 3.0) << "step " << k;
        if (k + 1 < db.size()) {
            EXPECT_LT(std::fabs(db[k + 1] - 2.0 * db[k] + db[k - 1]), 2.5) << "step " << k;
        }
    }
}

TEST_P(HpCabinet, FilterRunsTheCabinetAndDecays)
{
    hp h;
    h.init(r.fs, cab);
    const int n = 2 * r.fs;
    const std::vector<float> y = run(h, impulse(n));
    EXPECT_EQ(r.finalGain[cab], y[0]);
    // The impulse response carries the tabled magnitude (Goertzel over 1 s; the margin covers
    // the single-precision rounding of a response this small).
    for (int k = 0; k < 7; ++k) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI * kPointHz[k] / r.fs);
        std::complex<double> acc = 0.0, wk = 1.0;
        for (int i = 0; i < r.fs; ++i) {
            acc += double(y[i]) * wk;
            wk *= w;
        }
        EXPECT_NEAR(cabinetDb(r, cab, kPointHz[k]), 20.0 * std::log10(std::abs(acc)), 0.1)
            << kPointHz[k] << " Hz";
    }
    // Stable: after 1.5 s nothing is left above -100 dB (single-precision rounding may keep a
    // residue far below that circling).
    double tail = 0.0;
    for (int i = n - r.fs / 2; i < n; ++i)
        tail = std::max(tail, double(std::fabs(y[i])));
    EXPECT_LT(tail, 1e-5);
}

TEST_P(HpCabinet, RoundingStaysQuiet)
{
    // The cascade runs in single precision with its states flushed to a grid of 2^-23; the
    // order and pairing of the sections keep that error far below the signal. Reference: the
    // same sections in double precision.
    const int n = r.fs;
    const std::vector<float> x = noise(n, 21);
    hp h;
    h.init(r.fs, cab);
    const std::vector<float> y = run(h, x);
    std::vector<double> ref(x.begin(), x.end());
    for (int s = 0; s < kSec; ++s) {
        const float* c = r.sos + 150 * cab + 6 * s;
        double s1 = 0.0, s2 = 0.0;
        for (double& v : ref) {
            const double in = v;
            v = in + s1;
            s1 = double(c[1]) * in + s2 - double(c[4]) * v;
            s2 = double(c[2]) * in - double(c[5]) * v;
        }
    }
    double err = 0.0, sig = 0.0;
    for (int i = 0; i < n; ++i) {
        const double want = ref[i] * r.gain[26 * cab + kSec];
        err += (y[i] - want) * (y[i] - want);
        sig += want * want;
    }
    EXPECT_GT(10.0 * std::log10(sig / err), 60.0) << "signal to rounding error, dB";
}

INSTANTIATE_TEST_SUITE_P(BothRates, HpCabinet, testing::ValuesIn(allCabinets()), caseName);

TEST(Hp, FirstImpulseSamples)
{
    struct Case {
        int fs, cab;
        float first;
    };
    const Case cases[] = {
        {44100, 0, 0.0878648981f},
        {96000, 2, 0.0163464397f}, // every rate but 44100 takes the 48000 Hz set
        {22050, 4, 0.0321973488f},
        {48000, 1, 0.0658146068f},
    };
    for (const Case& c : cases) {
        hp h;
        h.init(c.fs, c.cab);
        const std::vector<float> y = run(h, impulse(64));
        EXPECT_EQ(c.first, y[0]) << c.fs << " Hz, cabinet " << c.cab;
    }
    // 96000 Hz runs exactly the 48000 Hz cabinet.
    hp a, b;
    a.init(96000, 2);
    b.init(48000, 2);
    const std::vector<float> x = noise(512, 7);
    EXPECT_EQ(run(a, x), run(b, x));
}

TEST(Hp, ChangeRestartsFromSilence)
{
    const std::vector<float> x = noise(1024, 3);
    const std::vector<float> next = noise(256, 4);
    hp h;
    h.init(44100, 0);
    run(h, x);
    h.change(3);
    hp fresh;
    fresh.init(44100, 3);
    EXPECT_EQ(run(fresh, next), run(h, next));
}

TEST(Hp, ResetKeepsTheCabinet)
{
    const std::vector<float> x = noise(1024, 5);
    hp h;
    h.init(48000, 1);
    h.change(4);
    const std::vector<float> first = run(h, x);
    run(h, noise(300, 6));
    h.reset();
    EXPECT_EQ(first, run(h, x));
}

TEST(Hp, CabinetOutsideTheTablesIsClamped)
{
    const std::vector<float> x = noise(512, 9);
    struct Case {
        int asked, used;
    };
    for (const Case c : {Case{-1, 0}, Case{-1000, 0}, Case{5, 4}, Case{1 << 30, 4}}) {
        hp ref;
        ref.init(44100, c.used);
        hp viaInit;
        viaInit.init(44100, c.asked);
        hp viaChange;
        viaChange.init(44100, 2);
        viaChange.change(c.asked);
        const std::vector<float> want = run(ref, x);
        EXPECT_EQ(want, run(viaInit, x)) << "init with cabinet " << c.asked;
        EXPECT_EQ(want, run(viaChange, x)) << "change to cabinet " << c.asked;
    }
}

TEST(Hp, BlocksSplitAnyWayGiveOneLongBlock)
{
    const std::vector<float> x = noise(4096, 11);
    hp whole, parts;
    whole.init(44100, 2);
    parts.init(44100, 2);
    const std::vector<float> want = run(whole, x);
    std::vector<float> y = x;
    int pos = 0;
    for (int len : {1, 7, 64, 0, 1000, 3024}) {
        parts.Apply(y.data() + pos, len);
        pos += len;
    }
    ASSERT_EQ(4096, pos);
    EXPECT_EQ(want, y);
}

} // namespace
