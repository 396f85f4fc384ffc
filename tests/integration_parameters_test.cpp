// The host parameters as a host sees them through the loaded bundle: ids in registration order,
// titles, flags, step counts, defaults and display texts; and the value the amplifier receives.
#include "integration_support.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using vlk::test::BundleTest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Expected
{
    ParamID id;
    const char* title;
    int32 flags;
    int32 steps;
    double defaultNormalized;
    const char* defaultText;
};

constexpr int32 kAuto = ParameterInfo::kCanAutomate;

// The amplifier's 18 controls, then the framework's fixed parameters and the preset list.
const Expected kParameters[] = {
    {0, "Gain Clean", kAuto, 0, 0.1, "1.00"},
    {1, "Gain Drive", kAuto, 0, 0.8307062, "30.00"}, // log2(30) / log2(60)
    {2, "Flavor Drive", kAuto, 0, 0.5, "1.00"},
    {3, "Clean Bass", kAuto, 0, 0.5, "0.50"},
    {4, "Clean Medium", kAuto, 0, 0.5, "0.50"},
    {5, "Clean High", kAuto, 0, 0.5, "0.50"},
    {6, "Drive Bass", kAuto, 0, 0.5, "0.50"},
    {7, "Drive Medium", kAuto, 0, 0.5, "0.50"},
    {8, "Drive High", kAuto, 0, 0.5, "0.50"},
    {9, "Clean Volume", kAuto, 0, 0.8, "0.80"},
    {10, "channel switch", kAuto, 0, 0.0, "0"},
    {11, "HP", kAuto, 0, 0.0, "1"},
    {12, "Drive volume", kAuto, 0, 0.5, "1.00"},
    {13, "reverb_type", kAuto, 0, 1.0, "1"},
    {14, "reverb", kAuto, 0, 0.0, "0.0000"},
    {15, "HQverb", kAuto, 0, 0.0, "0"},
    {16, "Presence", kAuto, 0, 0.5, "0.50"},
    // A fresh instance holds loudspeaker 1.
    {17, "Loudspeaker", kAuto | ParameterInfo::kIsList, 5, 0.2, "Cab1"},
    {0x8005, "VectorJoystick X", kAuto, 0, 0.5, "0.50"},
    {0x8006, "VectorJoystick Y", kAuto, 0, 0.5, "0.50"},
    {0x8000, "B1", kAuto, 0, 0.0, "0"},
    {0x8001, "B2", kAuto, 0, 0.0, "0"},
    {0x8002, "B3", kAuto, 0, 0.0, "0"},
    // A switch of two states.
    {0x808, "Bypass", kAuto | ParameterInfo::kIsBypass, 1, 0.0, "OFF"},
    {0x800, "PitchBend", kAuto, 0, 0.0, "0.0"},
    {0x802, "MIDI Vol", kAuto, 0, 0.0, "0.0"},
    {0x803, "MIDI Pan", kAuto, 0, 0.0, "0.0"},
    {0x801, "MIDI Mod Wheel", kAuto, 0, 0.0, "0.0"},
    {0x804, "MIDI Expression", kAuto, 0, 0.0, "0.0"},
    {0x806, "MIDI Channel Pressure", kAuto, 0, 0.0, "0.0"},
    {0x805, "MIDI Sustain Pedal", kAuto, 0, 0.0, "0.0"},
    {0x807, "All Notes Off", kAuto, 0, 0.0, "0.0"},
    {0x70727374, "Factory Presets", ParameterInfo::kIsProgramChange | ParameterInfo::kIsList, 0,
     0.0, "Factory Preset"},
};

} // namespace

TEST_F(BundleTest, ParameterListInRegistrationOrder)
{
    std::vector<vlk::host::ParamRow> rows = plugin->parameters();
    const size_t expectedCount = sizeof(kParameters) / sizeof(kParameters[0]);
    ASSERT_EQ(rows.size(), expectedCount);
    ASSERT_EQ(rows.size(), 33u);
    for (size_t i = 0; i < expectedCount; ++i) {
        const Expected& e = kParameters[i];
        SCOPED_TRACE(e.title);
        EXPECT_EQ(rows[i].id, e.id);
        EXPECT_EQ(rows[i].title, e.title);
        EXPECT_EQ(rows[i].units, "");
        EXPECT_EQ(rows[i].flags, e.flags);
        EXPECT_EQ(rows[i].stepCount, e.steps);
        EXPECT_NEAR(rows[i].defaultNormalized, e.defaultNormalized, 1e-6);
        EXPECT_EQ(rows[i].unitId, 0);
        EXPECT_EQ(plugin->displayText(e.id, rows[i].defaultNormalized), e.defaultText);
        EXPECT_NEAR(plugin->controller()->getParamNormalized(e.id), e.defaultNormalized, 1e-6);
    }
}

TEST_F(BundleTest, DisplayTextsAcrossTheRange)
{
    struct Case
    {
        ParamID id;
        double normalized;
        const char* text;
    } cases[] = {
        {0, 0.0, "0.00"},       {0, 1.0, "10.00"},     {0, 0.25, "2.50"},
        {1, 0.0, "1.00"},       {1, 1.0, "60.00"},     {11, 1.0, "4"},
        {11, 1.0 / 3.0, "2"},      {14, 1.0, "0.0300"},     {17, 0.0, "NoCab"},
        {17, 1.0, "Cab5"},      {17, 0.6, "Cab3"},     {0x808, 1.0, "ON"},
        {0x800, 0.5, "0.5"},    {0x8005, 0.25, "0.25"},
        // The reverb level shows every step of a drag: 0.004 is audible, 2 pixels of 200 are
        // 0.0003.
        {14, 2.0 / 15, "0.0040"}, {14, 0.01, "0.0003"},
        // Values outside 0..1 show the held value, not a number the default.
        {17, kNaN, "Cab1"},     {17, kInf, "Cab5"},    {17, -kInf, "NoCab"},
        {17, -1.0, "NoCab"},    {17, 1e300, "Cab5"},   {0, kNaN, "1.00"},
        {0, 7.0, "10.00"},      {0, -kInf, "0.00"},    {1, 1e300, "60.00"},
        {14, kNaN, "0.0000"},     {0x808, kInf, "ON"},
        // The bypass names the state it switches to: on from the middle up.
        {0x808, 1e-6, "OFF"},   {0x808, 0.4999, "OFF"}, {0x808, 0.5, "ON"},
        {0x808, kNaN, "OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.normalized));
        EXPECT_EQ(plugin->displayText(c.id, c.normalized), c.text);
    }
}

// Every text the host shows reads back to its value: at both ends of each parameter and at
// points between, the value read from the text shows the same text, and a number names the
// plain value to its printed decimals. The float limits of the controls print as their decimal
// values (the reverb's 0.03f as "0.0300"), a little beyond the float.
TEST_F(BundleTest, EveryShownTextReadsBackToItsValue)
{
    IEditController* c = plugin->controller();
    for (const vlk::host::ParamRow& row : plugin->parameters()) {
        for (double v : {0.0, 1e-4, 0.1, 1.0 / 3.0, 0.5, 0.77, 0.9999, 1.0}) {
            const std::string text = plugin->displayText(row.id, v);
            SCOPED_TRACE(row.title + " at " + std::to_string(v) + ": \"" + text + "\"");
            std::u16string typed(text.begin(), text.end());
            ParamValue read = -1.0;
            const tresult answer = c->getParamValueByString(row.id, typed.data(), read);
            EXPECT_EQ(answer, kResultTrue);
            if (answer != kResultTrue)
                continue;
            EXPECT_EQ(plugin->displayText(row.id, read), text);
            char* end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            if (end == text.c_str())
                continue; // a list entry
            const size_t point = text.find('.');
            const int decimals =
                point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
            EXPECT_LE(std::abs(c->normalizedParamToPlain(row.id, read) - number),
                      0.5 * std::pow(10.0, -decimals));
        }
    }
}

TEST_F(BundleTest, OddValuesMapToTheHeldValue)
{
    IEditController* c = plugin->controller();
    EXPECT_EQ(c->normalizedParamToPlain(17, kNaN), 1.0);
    EXPECT_EQ(c->normalizedParamToPlain(0, kInf), 10.0);
    EXPECT_EQ(c->plainParamToNormalized(0, kNaN), 0.1);
    EXPECT_EQ(c->plainParamToNormalized(0, 1e300), 1.0);
}

TEST_F(BundleTest, GainDriveFollowsTheVoltOctaveCurve)
{
    // Host 0.5 is log2(60) / 2 octaves above 1: 7.745 in the amplifier.
    EXPECT_EQ(plugin->displayText(1, 0.5), "7.75");
    ASSERT_TRUE(start());
    plugin->inputChanges().add(1, 0, 0.5);
    Block b(64);
    ASSERT_EQ(run(b), kResultOk);
    EXPECT_EQ(vlk::test::fieldAt<float>(state(), vlk::test::controlOffset(1)),
              static_cast<float>(std::sqrt(60.0)));

    // An ordinary control is linear: Gain Clean 0..10 at 0.25 is 2.5.
    plugin->inputChanges().add(0, 0, 0.25);
    ASSERT_EQ(run(b), kResultOk);
    EXPECT_FLOAT_EQ(vlk::test::fieldAt<float>(state(), vlk::test::controlOffset(0)), 2.5f);
}
