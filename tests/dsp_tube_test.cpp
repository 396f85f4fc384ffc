// Tube stage: the two transfer curves and the clamped, interpolated lookup.
#include "tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Checks the two tube transfer curves, stored as tables, and the lookup that reads them. shape
// builds a new stage for each call, selects a curve with init and runs Apply on one sample in
// place, so no state carries between samples. kCurves pairs each curve type with its table, its
// size, the index where input 0 falls, its slope there and a set of exact input/output pairs. The
// tests check the tables' shape, exact outputs at those inputs, clamping of out-of-range and
// non-finite inputs to the end entries, linear interpolation between entries, and that an unknown
// selection keeps the earlier curve.
float shape(t_tube t, float x)
{
    tube stage;
    stage.init(t);
    stage.Apply(&x, 1);
    return x;
}

struct Telling {
    float in, out;
};

// Entries step by 0.001 of input from -4, so input 0 falls at index (0 + 4)·1000 = 4000 and input
// 50 falls at the last index, 54000.
const Telling kEcc[] = {
    {-4.0f, 1.0876713f},   {-2.0f, 1.0859895f},    {-1.0f, 0.87733328f},  {-0.5f, 0.49717557f},
    {0.0f, 0.0f},          {0.5f, -0.38537952f},   {1.0f, -0.56123763f},  {2.0f, -0.71001124f},
    {5.0f, -0.8222937f},   {10.0f, -0.86189252f},  {20.0f, -0.8848539f},  {50.0f, -0.90349996f},
};

// This table starts at input -39, so input 0 falls at index 39000 and input 62 at the last index,
// 101000.
const Telling kEl[] = {
    {-39.0f, 5.2642989f},  {-20.0f, 5.1905575f},   {-10.0f, 4.6185632f},  {-5.0f, 3.3818154f},
    {-2.0f, 1.7344737f},   {-1.0f, 0.938676f},     {0.0f, 0.0f},          {1.0f, -1.061324f},
    {2.0f, -2.1574507f},   {5.0f, -4.2216649f},    {10.0f, -5.0052729f},  {20.0f, -5.2802281f},
    {62.0f, -5.3217192f},
};

struct CurveCase {
    t_tube type;
    const float* table;
    int size;
    int zeroEntry;
    // Estimated with a centred difference over two 0.001 steps, hence the 0.002 divisor below.
    float slopeAtZero;
    const Telling* telling;
    size_t tellingCount;
};

const CurveCase kCurves[] = {
    {ECC, ecc_vo, 54001, 4000, -1.0071f, kEcc, std::size(kEcc)},
    {EL, el_vo, 101001, 39000, -1.0074f, kEl, std::size(kEl)},
};

TEST(TubeCurves, HaveTheirSizesEndsZeroSlopeAndOrder)
{
    EXPECT_EQ(54001u, std::size(ecc_vo));
    EXPECT_EQ(101001u, std::size(el_vo));
    for (const CurveCase& c : kCurves) {
        EXPECT_EQ(0.0f, c.table[c.zeroEntry]);
        EXPECT_EQ(c.telling[0].out, c.table[0]);
        EXPECT_EQ(c.telling[c.tellingCount - 1].out, c.table[c.size - 1]);
        for (int k = 1; k < c.size; ++k)
            ASSERT_LE(c.table[k], c.table[k - 1]) << "entry " << k;
        const float slope = (c.table[c.zeroEntry + 1] - c.table[c.zeroEntry - 1]) / 0.002f;
        EXPECT_NEAR(c.slopeAtZero, slope, 0.002f);
    }
    // The power curve arrives at its final value at input 61.963 and stays there.
    EXPECT_GT(el_vo[100962], el_vo[100963]);
    // Every entry from 100963 to the last index 101000 holds the same final value.
    for (int k = 100963; k < 101001; ++k)
        ASSERT_EQ(-5.3217192f, el_vo[k]) << k;
    // The preamplifier curve is saturated below -2: within 0.002 of its first entry.
    EXPECT_NEAR(1.0876713f, ecc_vo[2000], 0.002f);
}

TEST(Tube, TellingValuesAtTheNamedInputs)
{
    for (const CurveCase& c : kCurves)
        for (size_t i = 0; i < c.tellingCount; ++i)
            EXPECT_EQ(c.telling[i].out, shape(c.type, c.telling[i].in))
                << c.type << " input " << c.telling[i].in;
}

TEST(Tube, OutOfRangeAndNonFiniteInputsGiveTheEndValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        t_tube type;
        float in, out;
    } cases[] = {
        {ECC, -4.5f, 1.0876713f},     {ECC, 50.0f, -0.90349996f},  {ECC, 1e6f, -0.90349996f},
        {ECC, 3e9f, -0.90349996f},    {ECC, -3e9f, 1.0876713f},    {ECC, inf, -0.90349996f},
        {ECC, -inf, 1.0876713f},      {ECC, nan, 1.0876713f},      {ECC, 3.4e38f, -0.90349996f},
        {EL, -100.0f, 5.2642989f},    {EL, 100.0f, -5.3217192f},   {EL, 1e30f, -5.3217192f},
        {EL, -1e30f, 5.2642989f},     {EL, inf, -5.3217192f},      {EL, nan, 5.2642989f},
    };
    // NaN gives the first entry, the same result as inputs below the range.
    for (const auto& c : cases)
        EXPECT_EQ(c.out, shape(c.type, c.in)) << c.type << " input " << c.in;
}

TEST(Tube, InterpolatesLinearlyBetweenEntries)
{
    // Position within the first interval: the first entry, not interpolated.
    EXPECT_EQ(ecc_vo[0], shape(ECC, -3.9995f));
    EXPECT_EQ(el_vo[0], shape(EL, -38.9995f));
    // Halfway between two entries: their mean.
    EXPECT_NEAR(0.5f * (ecc_vo[5000] + ecc_vo[5001]), shape(ECC, 1.0005f), 1e-6f);
    EXPECT_NEAR(0.5f * (el_vo[41000] + el_vo[41001]), shape(EL, 2.0005f), 1e-6f);
    // A quarter of the way, on a position that is exact in single precision.
    const float x = 0.25f + 0.00025f;
    // x = 0.25025 gives p ≈ 4250.25, so i = 4250 and the fraction is about 0.25.
    const float p = (x + 4.0f) * 1000.0f;
    const int i = static_cast<int>(std::floor(p));
    EXPECT_EQ(ecc_vo[i] + (p - static_cast<float>(i)) * (ecc_vo[i + 1] - ecc_vo[i]), shape(ECC, x));
}

TEST(Tube, InvalidSelectionKeepsTheCurveAndLongBlocksRun)
{
    tube stage;
    stage.init(ECC);
    // 2 names neither curve. The stage keeps shaping with ECC, as the -0.38537952 result shows.
    stage.init(static_cast<t_tube>(2));
    float x = 0.5f;
    stage.Apply(&x, 1);
    EXPECT_EQ(-0.38537952f, x);

    // Longer than a 16-bit loop index could count: every sample is shaped.
    std::vector<float> block(40000, 1.0f);
    stage.init(EL);
    stage.Apply(Frame(static_cast<int>(block.size()), block.data(), 44100));
    EXPECT_EQ(-1.061324f, block.front());
    // 1.0 through the power curve gives -1.061324 at both ends of the block, the value listed for
    // input 1 in kEl.
    EXPECT_EQ(-1.061324f, block.back());
}

} // namespace
