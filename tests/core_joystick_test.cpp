// The vector joystick: the mix table and the setters' delivery rules.
#include "core_testplugin.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

struct MixCase {
    // x and y are the joystick position. A to D are the expected corner weights, and AC and BD the
    // cross-fade positions, in the order the mix function writes them.
    const char* name;
    double x, y;
    bool rotated;
    double A, B, C, D, AC, BD;
};

class JoystickMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(JoystickMix, MatchesTheTable) {
    const MixCase& c = GetParam();
    double A, B, C, D, AC, BD;
    // All six results come back through the reference arguments.
    calculateSORBELVectorMixValues(c.x, c.y, A, B, C, D, AC, BD, c.rotated);
    EXPECT_NEAR(A, c.A, 1e-6);
    EXPECT_NEAR(B, c.B, 1e-6);
    EXPECT_NEAR(C, c.C, 1e-6);
    EXPECT_NEAR(D, c.D, 1e-6);
    EXPECT_NEAR(AC, c.AC, 1e-6);
    EXPECT_NEAR(BD, c.BD, 1e-6);
}

const MixCase kMixCases[] = {
    {"Centre", 0, 0, false, 0.25, 0.25, 0.25, 0.25, 0.5, 0.5},
    {"CentreRotated", 0, 0, true, 0.25, 0.25, 0.25, 0.25, 0.5, 0.5},
    // A hair from the centre the formula applies (at the centre it would not give 0.25 each).
    {"HairFromCentre", 1e-12, 0, false, 0.243892, 0.250062, 0.252031, 0.254016, 0.5, 0.5},
    {"UpperRight", 1, 1, false, 0, 1, 0.003938, 0.000016, 0.5, 1.0},
    {"LowerLeft", -1, -1, false, 0, 0, 0, 1, 0.5, 0},
    {"RightRotated", 1, 0, true, 0, 0, 1, 0.003953, 1, 0.5},
    {"HalfRight", 0.5, 0, false, 0.118860, 0.375093, 0.378047, 0.128000, 0.625, 0.625},
    // Beyond the square the weights are limited, the cross-fade positions are not.
    {"BeyondTheSquare", 3, 3, false, 0, 1, 0.003938, 0.000016, 0.5, 2.0},
};

INSTANTIATE_TEST_SUITE_P(Table, JoystickMix, ::testing::ValuesIn(kMixCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JoystickMixRotation, RotationsUseTheEightDecimalConstant) {
    double x = 1.0, y = 0.0;
    RotateVJSPoint45CCW(x, y);
    // The divisor is the eight-decimal constant named in the test. The comparisons are exact, so
    // the round trip is checked against (2 / c) / c rather than 1.
    EXPECT_EQ(x, 1.0 / 1.41421356);
    EXPECT_EQ(y, 1.0 / 1.41421356);
    RotateVJSPoint45CW(x, y);
    EXPECT_EQ(x, (2.0 / 1.41421356) / 1.41421356);
    EXPECT_EQ(y, 0.0);
}

TEST(JoystickSetters, WithoutSmoothingEveryAxisChangeDeliversTheMix) {
    TestPlugIn p;
    // With smoothing off each axis setter delivers one mix to the recording plugin. The indexes
    // follow the order A, B, C, D, AC, BD.
    p.setVectorJSXValue(1.f, false);
    p.setVectorJSYValue(1.f, false);
    ASSERT_EQ(p.mixes.size(), 2u);
    EXPECT_FLOAT_EQ(p.mixes[1][1], 1.f); // B at (1, 1)
    EXPECT_FLOAT_EQ(p.mixes[1][5], 1.f); // BD

    // The Y descriptor's rotated flag is stored but the mix reads the X descriptor's.
    p.setVectorJSYValue(1.f, true);
    EXPECT_TRUE(p.m_jsY.jsRotated);
    ASSERT_GE(p.mixes.size(), 3u);
    EXPECT_EQ(p.mixes[2], p.mixes[1]);
}

TEST(JoystickSetters, WithSmoothingTheStepsDeliverTheMix) {
    TestPlugIn p;
    p.m_jsX.smoothOn = true;
    p.m_jsY.smoothOn = true;
    p.prepareForPlay();
    // With smoothing on, the setter only stores smoothTarget. jsValue moves, and a mix is
    // delivered, only when smoothParameterValues runs.
    p.setVectorJSYValue(-1.f, false);
    EXPECT_EQ(p.m_jsY.smoothTarget, -1.f);
    EXPECT_EQ(p.m_jsY.jsValue, 0.f);
    EXPECT_TRUE(p.mixes.empty());
    p.smoothParameterValues();
    ASSERT_EQ(p.mixes.size(), 1u);
    EXPECT_LT(p.m_jsY.jsValue, 0.f);
    p.smoothParameterValues(); // delivered at every step, moving or not
    EXPECT_EQ(p.mixes.size(), 2u);
}

TEST(JoystickSetters, AxesAreLimitedAndNonFiniteValuesIgnored) {
    TestPlugIn p;
    // Out-of-range values are limited to [-1, 1]. The non-finite values below change nothing: the
    // positions, the rotated flag and the delivery count all stay as they were.
    p.setVectorJSXValue(3.f, true);
    p.setVectorJSYValue(-7.f, true);
    float x = 0.f, y = 0.f;
    p.getVectorJSValues(x, y);
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(y, -1.f);
    const size_t delivered = p.mixes.size();
    p.setVectorJSXValue(std::numeric_limits<float>::quiet_NaN(), false);
    p.setVectorJSYValue(std::numeric_limits<float>::infinity(), false);
    p.getVectorJSValues(x, y);
    EXPECT_EQ(x, 1.f);
    EXPECT_EQ(y, -1.f);
    EXPECT_TRUE(p.m_jsX.jsRotated);
    EXPECT_EQ(p.mixes.size(), delivered);
}

} // namespace
