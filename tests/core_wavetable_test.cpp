/*
 * Tests the table oscillator CWaveTable and the interpolation helper dLinTerp. The constructor
 * fills plain and band-limited tables of kTableLength entries, and prepareForPlay turns frequency
 * and sampleRate into a per-sample increment. Each doOscillate call reads the main and quadrature
 * positions with linear interpolation, shapes the output by invertOutput and outputMode, then
 * advances and wraps both positions. The tests check table contents, waveform selection, output
 * modes, wrapping, and that any frequency or rate keeps positions and outputs inside their ranges.
 */
#include "wavetable.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// The tables are large; keep the oscillator off the stack.
std::unique_ptr<CWaveTable> makeOscillator(int rate, float frequency)
{
    // sampleRate and frequency are set before prepareForPlay because it derives the increment from
    // them.
    auto osc = std::make_unique<CWaveTable>();
    osc->sampleRate = rate;
    osc->frequency = frequency;
    osc->prepareForPlay();
    return osc;
}

TEST(LinTerp, InterpolatesAndHandlesAZeroSpan)
{
    // Equal x1 and x2 give y1 (5) rather than a division by zero. A quarter of the way from 2 to 4
    // gives 2.5, and x = 0 midway between -1 and 1 gives 1.
    EXPECT_EQ(dLinTerp(2, 2, 5, 9, 3), 5.0f);
    EXPECT_EQ(dLinTerp(0, 1, 2, 4, 0.25f), 2.5f);
    EXPECT_EQ(dLinTerp(0, 1, 2, 4, 1.0f), 4.0f);
    EXPECT_EQ(dLinTerp(-1, 1, 0, 2, 0.0f), 1.0f);
}

TEST(WaveTable, ConstructorLeavesAPlayableOscillator)
{
    auto osc = std::make_unique<CWaveTable>();
    EXPECT_EQ(osc->readIndex, 0.0f);
    // The quadrature position starts a quarter table ahead, 256 of 1024 entries, so it reads a
    // cosine beside the sine.
    EXPECT_EQ(osc->quadReadIndex, 256.0f);
    EXPECT_EQ(osc->frequency, 440.0f);
    EXPECT_EQ(osc->waveform, 0u);
    EXPECT_EQ(osc->bandLimited, 0u);
    EXPECT_EQ(osc->outputMode, 0u);
    EXPECT_FALSE(osc->invertOutput);
    EXPECT_GT(osc->sampleRate, 0);
    EXPECT_TRUE(std::isfinite(osc->increment));
    EXPECT_GT(osc->increment, 0.0f);
}

TEST(WaveTable, IncrementFromFrequencyAndRate)
{
    // The increment is table length times frequency over rate: 1024 * 440 / 44100 = 10.21678, and
    // 1024 * 440 / 48000 = 9.386667.
    EXPECT_NEAR(makeOscillator(44100, 440)->increment, 10.21678f, 1e-5f);
    EXPECT_NEAR(makeOscillator(48000, 440)->increment, 9.386666f, 1e-5f);
}

TEST(WaveTable, PlainTableEntries)
{
    auto osc = std::make_unique<CWaveTable>();
    EXPECT_EQ(osc->sineTable[0], 0.0f);
    EXPECT_EQ(osc->sineTable[256], 1.0f);
    EXPECT_FLOAT_EQ(osc->sineTable[768], -1.0f);
    EXPECT_EQ(osc->sawTable[0], 0.0f);
    // The plain sawtooth climbs 1/512 per entry: entry 511 is 511/512, then it jumps to -511/512
    // and climbs back to 0 at 1023. The triangle steps 1/256 per entry.
    EXPECT_EQ(osc->sawTable[511], 0.998046875f);
    EXPECT_EQ(osc->sawTable[512], -0.998046875f);
    EXPECT_EQ(osc->sawTable[1023], 0.0f);
    EXPECT_EQ(osc->triangleTable[255], 0.99609375f);
    EXPECT_EQ(osc->triangleTable[256], 1.0f);
    EXPECT_EQ(osc->triangleTable[768], -1.0f);
    EXPECT_EQ(osc->triangleTable[1023], -0.00390625f);
    EXPECT_EQ(osc->squareTable[511], 1.0f);
    EXPECT_EQ(osc->squareTable[512], -1.0f);
}

// Sum of the band-limited sawtooth's six harmonics at entry i, before the scaling to 1.
double rawSawtooth(int i)
{
    // Entry i is the angle 2 pi i / 1024. Harmonic j has amplitude 1/j, with the sign alternating.
    const double x = 6.283185307179586 * i / 1024;
    double sum = 0;
    for (int j = 1; j <= 6; ++j)
        sum += ((j % 2) ? 1.0 : -1.0) / j * std::sin(j * x);
    return sum;
}

TEST(WaveTable, BandLimitedTablesPeakAtExactlyOne)
{
    auto osc = std::make_unique<CWaveTable>();
    struct
    {
        const float* table;
        int peakAt;
    } tables[] = {{osc->sawTableBL, 439}, {osc->triangleTableBL, 256}, {osc->squareTableBL, 64}};
    for (const auto& t : tables)
    {
        int at = 0;
        for (int i = 1; i < CWaveTable::kTableLength; ++i)
            if (t.table[i] > t.table[at])
                at = i;
        EXPECT_EQ(t.table[at], 1.0f);
        EXPECT_EQ(at, t.peakAt);
        EXPECT_EQ(t.table[0], 0.0f);
    }
    // The raw sum peaks at 1.6221819 at entry 439. Dividing by that peak makes the entry exactly
    // 1, which the loop above checks, and entry 100 times the peak gives back the raw sum.
    EXPECT_NEAR(rawSawtooth(439), 1.6221819, 1e-6);
    EXPECT_NEAR(osc->sawTableBL[100] * 1.6221819, rawSawtooth(100), 1e-6);
    // Triangle: odd harmonics 1 to 7 over n squared with alternating sign, at entry 128 (pi/4),
    // scaled by its peak of 1.1715193.
    EXPECT_NEAR(osc->triangleTableBL[128] * 1.1715193,
                std::sin(M_PI / 4) * (1 - 1 / 9.0 - 1 / 25.0 + 1 / 49.0), 1e-6);
    // Square: odd harmonics over n, whose sum at entry 64 (pi/8) is the square table's peak before
    // scaling.
    double square = 0;
    for (int j = 1; j <= 7; j += 2)
        square += std::sin(j * M_PI / 8) / j;
    EXPECT_NEAR(square, 0.9300882, 1e-6);
}

struct OutputCase
{
    const char* name;
    bool invert;
    unsigned int mode;
    float main;
    float quad;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class WaveTableFirstSample : public ::testing::TestWithParam<OutputCase>
{
};

TEST_P(WaveTableFirstSample, SineAfterReset)
{
    const OutputCase& c = GetParam();
    auto osc = makeOscillator(44100, 440);
    osc->invertOutput = c.invert;
    osc->outputMode = c.mode;
    float out = -9, quad = -9;
    osc->doOscillate(&out, &quad);
    EXPECT_FLOAT_EQ(out, c.main);
    EXPECT_FLOAT_EQ(quad, c.quad);
}

// After reset the sine is 0 and the quad is 1. Unipolar maps x to (x + 1) / 2, giving 0.5 and 1.
// Inversion negates first, so the quad becomes -1 when bipolar or 0 when unipolar, and any mode
// other than 1 acts as bipolar.
INSTANTIATE_TEST_SUITE_P(
    Modes, WaveTableFirstSample,
    ::testing::Values(OutputCase{"bipolar", false, 0, 0.0f, 1.0f},
                      OutputCase{"unipolar", false, 1, 0.5f, 1.0f},
                      OutputCase{"inverted_unipolar", true, 1, 0.5f, 0.0f},
                      OutputCase{"inverted_bipolar", true, 0, 0.0f, -1.0f},
                      OutputCase{"other_mode_is_bipolar", false, 2, 0.0f, 1.0f}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

TEST(WaveTable, WrapsBetweenTheLastAndTheFirstEntry)
{
    // Frequency 0 gives an increment of 0, so the position stays where the test puts it.
    auto osc = makeOscillator(44100, 0);
    osc->waveform = 2; // triangle: entries 1023 and 0 differ
    // Halfway between entry 1023 and entry 0: interpolation must wrap to the first entry rather
    // than read past the end.
    osc->readIndex = 1023.5f;
    osc->quadReadIndex = 1023.5f;
    float out, quad;
    osc->doOscillate(&out, &quad);
    EXPECT_FLOAT_EQ(out, 0.5f * osc->triangleTable[1023] + 0.5f * osc->triangleTable[0]);
    EXPECT_FLOAT_EQ(quad, out);
}

TEST(WaveTable, WaveformSelection)
{
    auto osc = makeOscillator(44100, 0);
    osc->readIndex = 100;
    struct
    {
        unsigned int waveform;
        unsigned int bandLimited;
        const float* table;
    } cases[] = {{0, 0, osc->sineTable},      {0, 1, osc->sineTable},
                 {7, 0, osc->sineTable},      {1, 0, osc->sawTable},
                 {1, 1, osc->sawTableBL},     {2, 0, osc->triangleTable},
                 {2, 5, osc->triangleTableBL}, {3, 0, osc->squareTable},
                 {3, 1, osc->squareTableBL}};
    // An integer position reads one entry exactly, so the equality is exact. Waveform 0 and
    // unknown values such as 7 read the sine whatever bandLimited holds. For saw, triangle and
    // square, any non-zero bandLimited, 5 included, selects the band-limited table.
    for (const auto& c : cases)
    {
        osc->waveform = c.waveform;
        osc->bandLimited = c.bandLimited;
        osc->readIndex = 100;
        float out, quad;
        osc->doOscillate(&out, &quad);
        EXPECT_EQ(out, c.table[100]) << "waveform " << c.waveform << " bl " << c.bandLimited;
    }
}

TEST(WaveTable, OneCycleAtTheTablesRate)
{
    // 1024 samples per cycle at an increment of 1: the output is the table itself.
    auto osc = makeOscillator(1024, 1);
    ASSERT_EQ(osc->increment, 1.0f);
    for (int i = 0; i < 2048; ++i)
    {
        float out, quad;
        osc->doOscillate(&out, &quad);
        // Output is read before the advance: call i reads entry i mod 1024, and the quad reads the
        // entry 256 later.
        ASSERT_EQ(out, osc->sineTable[i % 1024]);
        ASSERT_EQ(quad, osc->sineTable[(i + 256) % 1024]);
    }
    // 2048 increments of 1 wrap exactly back to 0.
    EXPECT_EQ(osc->readIndex, 0.0f);
}

TEST(WaveTable, AnyFrequencyStaysInsideTheTables)
{
    // Negative, huge, infinite and NaN frequencies, with zero and negative rates too, must still
    // keep both positions in [0, 1024) and the outputs in [-1, 1] over 1000 calls.
    const float frequencies[] = {-440.0f,  -44100.0f, 44100.0f, 1e6f, -1e9f, 3e38f,
                                 std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    for (float f : frequencies)
    {
        for (int rate : {44100, 0, -48000})
        {
            auto osc = makeOscillator(rate, f);
            for (int i = 0; i < 1000; ++i)
            {
                float out, quad;
                osc->doOscillate(&out, &quad);
                ASSERT_TRUE(out >= -1.0f && out <= 1.0f) << f << " Hz at " << rate;
                ASSERT_TRUE(quad >= -1.0f && quad <= 1.0f) << f << " Hz at " << rate;
                ASSERT_TRUE(osc->readIndex >= 0.0f && osc->readIndex < 1024.0f);
                ASSERT_TRUE(osc->quadReadIndex >= 0.0f && osc->quadReadIndex < 1024.0f);
            }
        }
    }
}

TEST(WaveTable, NegativeFrequencyPlaysBackwards)
{
    auto osc = makeOscillator(1024, -1);
    float out, quad;
    osc->doOscillate(&out, &quad);
    // 0 minus 1 wraps to 1023 after the first call, so the second call reads the last entry.
    EXPECT_EQ(osc->readIndex, 1023.0f);
    osc->doOscillate(&out, &quad);
    EXPECT_EQ(out, osc->sineTable[1023]);
}

TEST(WaveTable, OwnerWrittenPositionsAreWrapped)
{
    auto osc = makeOscillator(44100, 0);
    // 2304 is two cycles plus 256, and -768 is minus one cycle plus 256. Both wrap to entry 256,
    // the sine peak of 1.0.
    osc->readIndex = 2048.0f + 256.0f;
    osc->quadReadIndex = -768.0f;
    float out, quad;
    osc->doOscillate(&out, &quad);
    EXPECT_EQ(out, 1.0f);
    EXPECT_EQ(quad, 1.0f);
}

TEST(BiQuad, IsAnEmptyPolymorphicObject)
{
    // Checks only that CBiQuad constructs and is destroyed through its pointer; b is otherwise
    // unused.
    std::unique_ptr<CBiQuad> b = std::make_unique<CBiQuad>();
    EXPECT_TRUE(std::has_virtual_destructor<CBiQuad>::value);
}
} // namespace
