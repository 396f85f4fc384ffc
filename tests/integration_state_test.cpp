// The component state through the loaded bundle: the default stream byte for byte, round trips,
// and streams that are short, garbled, foreign or out of range.
#include "integration_support.h"

#include "public.sdk/source/common/memorystream.h"

#include <cmath>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vlk::test;

namespace {

std::vector<uint8_t> changedStream()
{
    std::vector<uint8_t> s = defaultStream();
    putField<float>(s, controlOffset(0), 3.25f);
    putField<float>(s, controlOffset(1), 12.f);
    putField<int32_t>(s, controlOffset(10), 1);
    putField<int32_t>(s, controlOffset(11), 3);
    putField<uint32_t>(s, controlOffset(17), 2);
    putField<int16_t>(s, kBypassOffset, 1);
    return s;
}

} // namespace

TEST_F(BundleTest, FreshInstanceWritesTheDefaultStream)
{
    std::vector<uint8_t> s = state();
    ASSERT_EQ(s.size(), kStateSize);
    EXPECT_EQ(s, defaultStream());
    // Drive gain 30.0 is the float bytes 00 00 F0 41.
    EXPECT_EQ(s[12], 0x00);
    EXPECT_EQ(s[13], 0x00);
    EXPECT_EQ(s[14], 0xF0);
    EXPECT_EQ(s[15], 0x41);
}

TEST_F(BundleTest, StateRoundTripReachesPluginAndController)
{
    const std::vector<uint8_t> s = changedStream();
    ASSERT_EQ(plugin->setState(s), kResultOk);
    EXPECT_EQ(state(), s);
    // The host's setComponentState gave the controller the same values.
    IEditController* c = plugin->controller();
    EXPECT_NEAR(c->getParamNormalized(0), 0.325, 1e-6);
    EXPECT_NEAR(c->getParamNormalized(17), 0.4, 1e-9);
    EXPECT_EQ(c->getParamNormalized(0x808), 1.0);
    EXPECT_EQ(plugin->displayText(17, c->getParamNormalized(17)), "Cab2");

    // Restored bypass is live: the next block is an exact copy.
    ASSERT_TRUE(start());
    Block b(256);
    ASSERT_EQ(run(b), kResultOk);
    EXPECT_EQ(b.outL, b.inL);
    EXPECT_EQ(b.outR, b.inR);
}

TEST_F(BundleTest, ShortStreamsChangeNothing)
{
    const std::vector<uint8_t> before = state();
    const std::vector<uint8_t> changed = changedStream();
    // Every cut inside the stream, including right before the bypass and the joystick.
    for (size_t length = 0; length < kStateSize; ++length) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> cut(changed.begin(), changed.begin() + static_cast<long>(length));
        EXPECT_EQ(plugin->setState(cut), kResultFalse);
        EXPECT_EQ(state(), before);
    }
}

TEST_F(BundleTest, GarbledAndForeignStreams)
{
    const std::vector<uint8_t> before = state();

    // A float that is not a number makes the stream garbled: nothing changes.
    std::vector<uint8_t> nan = changedStream();
    putField<float>(nan, controlOffset(5), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(plugin->setState(nan), kResultFalse);
    std::vector<uint8_t> infJoystick = changedStream();
    putField<float>(infJoystick, kJoystickYOffset, std::numeric_limits<float>::infinity());
    EXPECT_EQ(plugin->setState(infJoystick), kResultFalse);
    EXPECT_EQ(state(), before);

    // Bytes after the known fields are ignored.
    std::vector<uint8_t> longer = changedStream();
    longer.insert(longer.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x01});
    EXPECT_EQ(plugin->setState(longer), kResultOk);
    EXPECT_EQ(state(), changedStream());

    // Version 0 ends after the bypass and leaves the joystick alone.
    std::vector<uint8_t> v0 = defaultStream();
    putField<uint64_t>(v0, 0, 0);
    v0.resize(kBypassOffset + 2);
    EXPECT_EQ(plugin->setState(v0), kResultOk);
    std::vector<uint8_t> expected = defaultStream();
    EXPECT_EQ(state(), expected);
}

TEST_F(BundleTest, StateValuesAreClampedToEachControl)
{
    std::vector<uint8_t> s = defaultStream();
    putField<float>(s, controlOffset(1), 1000.f);     // Gain Drive 1..60
    putField<float>(s, controlOffset(14), -2.f);      // reverb 0..0.03
    putField<int32_t>(s, controlOffset(11), 77);      // HP 1..4
    putField<int32_t>(s, controlOffset(10), -5);      // channel 0..1
    putField<uint32_t>(s, controlOffset(17), 99);     // loudspeaker 0..5
    ASSERT_EQ(plugin->setState(s), kResultOk);
    std::vector<uint8_t> now = state();
    EXPECT_EQ(fieldAt<float>(now, controlOffset(1)), 60.f);
    EXPECT_EQ(fieldAt<float>(now, controlOffset(14)), 0.f);
    EXPECT_EQ(fieldAt<int32_t>(now, controlOffset(11)), 4);
    EXPECT_EQ(fieldAt<int32_t>(now, controlOffset(10)), 0);
    EXPECT_EQ(fieldAt<uint32_t>(now, controlOffset(17)), 5u);
    EXPECT_EQ(plugin->displayText(17, plugin->controller()->getParamNormalized(17)), "Cab5");
}

TEST_F(BundleTest, ControllerStateTakesBypassAndJoystick)
{
    IEditController* c = plugin->controller();
    std::vector<uint8_t> s = defaultStream();
    putField<int16_t>(s, kBypassOffset, 1);
    putField<float>(s, kJoystickXOffset, -1.f);
    putField<float>(s, kJoystickYOffset, 1.f);
    std::vector<uint8_t> copy(s);
    Steinberg::MemoryStream stream(copy.data(), static_cast<TSize>(copy.size()));
    ASSERT_EQ(c->setComponentState(&stream), kResultOk);
    EXPECT_EQ(c->getParamNormalized(0x808), 1.0);
    EXPECT_EQ(c->getParamNormalized(0x8005), 0.0);
    EXPECT_EQ(c->getParamNormalized(0x8006), 1.0);

    // A short stream leaves the controller as it was.
    std::vector<uint8_t> cut(s.begin(), s.begin() + 40);
    putField<float>(cut, controlOffset(0), 9.f);
    Steinberg::MemoryStream shortStream(cut.data(), static_cast<TSize>(cut.size()));
    EXPECT_EQ(c->setComponentState(&shortStream), kResultFalse);
    EXPECT_NEAR(c->getParamNormalized(0), 0.1, 1e-6);
}
