// The component state through the loaded bundle: the default stream byte for byte, round trips,
// and streams that are short, garbled, foreign or out of range.
#include "binding_host_fakes.h"
#include "integration_support.h"

#include "VSTProcessor.h"
#include "VellicorClean.h"

#include "public.sdk/source/common/memorystream.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <utility>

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

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kHuge = std::numeric_limits<float>::max();

bool isFloatControl(size_t position)
{
    return position != 10 && position != 11 && position != 13 && position != 15 && position != 17;
}

// Every parameter the controller shows is a number within 0..1; every float the processor saves
// is finite; and both hold the same value for every control and the joystick.
void expectFiniteAndAgreeing(vlk::host::Plugin& plugin, const std::vector<uint8_t>& saved)
{
    IEditController* c = plugin.controller();
    for (const vlk::host::ParamRow& row : plugin.parameters()) {
        const double v = c->getParamNormalized(row.id);
        ASSERT_TRUE(v >= 0.0 && v <= 1.0) << "parameter " << row.id << " shows " << v;
    }
    ASSERT_EQ(saved.size(), kStateSize);
    for (size_t k = 0; k < 18; ++k) {
        double plain = 0.0;
        if (isFloatControl(k))
            plain = fieldAt<float>(saved, controlOffset(k));
        else if (k == 17)
            plain = fieldAt<uint32_t>(saved, controlOffset(k));
        else
            plain = fieldAt<int32_t>(saved, controlOffset(k));
        ASSERT_TRUE(std::isfinite(plain)) << "control " << k;
        const auto id = static_cast<ParamID>(k);
        ASSERT_EQ(c->getParamNormalized(id), c->plainParamToNormalized(id, plain))
            << "control " << k << " plays " << plain;
    }
    const float x = fieldAt<float>(saved, kJoystickXOffset);
    const float y = fieldAt<float>(saved, kJoystickYOffset);
    ASSERT_TRUE(std::isfinite(x) && std::isfinite(y));
    ASSERT_EQ(c->getParamNormalized(0x8005), 0.5 * x + 0.5);
    ASSERT_EQ(c->getParamNormalized(0x8006), 0.5 * y + 0.5);
}

// The amplifier, made in this process, that runs a host's block on its own Processor from inside
// its next preparation: as a host processing on its audio thread while it activates, the block
// lands between the activation taking the held values and the plug-in being ready, every time.
class BlockWhilePrepared : public CVellicorClean
{
public:
    bool prepareForPlay() override
    {
        const bool prepared = CVellicorClean::prepareForPlay();
        if (auto run = std::exchange(block, nullptr))
            run();
        return prepared;
    }
    std::function<void()> block;
};

// A block's parameter changes whose first look-up runs `duringRead`: a call the host makes on
// another thread while the block is taking its changes.
class ChangesRead : public Changes
{
public:
    explicit ChangesRead(std::function<void()> duringRead) : duringRead(std::move(duringRead)) {}
    IParamValueQueue* PLUGIN_API getParameterData(int32 i) override
    {
        if (auto run = std::exchange(duringRead, nullptr))
            run();
        return Changes::getParameterData(i);
    }

private:
    std::function<void()> duringRead;
};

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

// A state whose version is newer than the plug-in writes may lay its fields out otherwise: it
// is refused, by the processor and by the controller, and changes neither.
TEST_F(BundleTest, StatesOfANewerVersionAreRefused)
{
    ASSERT_EQ(plugin->setState(changedStream()), kResultOk);
    const std::vector<uint8_t> before = state();
    IEditController* c = plugin->controller();
    std::vector<double> shown;
    for (const vlk::host::ParamRow& row : plugin->parameters())
        shown.push_back(c->getParamNormalized(row.id));

    for (uint64_t version : {uint64_t{2}, uint64_t{99}, ~uint64_t{0}}) {
        SCOPED_TRACE(version);
        std::vector<uint8_t> newer = defaultStream();
        putField<uint64_t>(newer, 0, version);
        EXPECT_EQ(plugin->setState(newer), kResultFalse);
        EXPECT_EQ(state(), before);
        Steinberg::MemoryStream stream(newer.data(), static_cast<TSize>(newer.size()));
        EXPECT_EQ(c->setComponentState(&stream), kResultFalse);
        std::vector<double> now;
        for (const vlk::host::ParamRow& row : plugin->parameters())
            now.push_back(c->getParamNormalized(row.id));
        EXPECT_EQ(now, shown);
    }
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

// A float field that is not a number takes its control's default, in the processor and in the
// controller alike; infinite and huge values are held to the control's range (the joystick's
// to -1..1). The rest of the state is taken as it stands.
TEST_F(BundleTest, NonFiniteAndHugeFieldsInAState)
{
    const struct {
        const char* name;
        size_t offset;
        float stored;
        float taken;
    } cases[] = {
        {"Gain Clean NaN", controlOffset(0), kNaN, 1.f},
        {"Gain Drive NaN", controlOffset(1), kNaN, 30.f},
        {"Gain Drive +inf", controlOffset(1), kInf, 60.f},
        {"Gain Drive -inf", controlOffset(1), -kInf, 1.f},
        {"Gain Drive huge", controlOffset(1), kHuge, 60.f},
        {"Gain Drive -huge", controlOffset(1), -kHuge, 1.f},
        {"Gain Drive below its range", controlOffset(1), -5.f, 1.f},
        {"Treble NaN", controlOffset(5), kNaN, 0.5f},
        {"Reverb NaN", controlOffset(14), kNaN, 0.f},
        {"Reverb +inf", controlOffset(14), kInf, 0.03f},
        {"Presence -NaN", controlOffset(16), -kNaN, 0.5f},
        {"Joystick X NaN", kJoystickXOffset, kNaN, 0.f},
        {"Joystick Y +inf", kJoystickYOffset, kInf, 1.f},
        {"Joystick X -inf", kJoystickXOffset, -kInf, -1.f},
        {"Joystick Y huge", kJoystickYOffset, kHuge, 1.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> s = changedStream();
        putField<float>(s, c.offset, c.stored);
        ASSERT_EQ(plugin->setState(s), kResultOk);
        std::vector<uint8_t> expected = s;
        putField<float>(expected, c.offset, c.taken);
        const std::vector<uint8_t> saved = state();
        EXPECT_EQ(saved, expected);
        expectFiniteAndAgreeing(*plugin, saved);
        if (HasFatalFailure())
            return;
    }
}

// Thousands of states of random fields (numbers, NaN, infinities, huge values, random bits) and
// random lengths: whatever is accepted leaves every controller value a number within 0..1, a
// finite saved state, and the processor and the controller agreeing; what is refused is refused
// by both.
TEST_F(BundleTest, RandomStatesLeaveEveryValueFinite)
{
    std::mt19937 random(2101);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto randomFloat = [&]() -> float {
        switch (pick(7)) {
        case 0:
            return kNaN;
        case 1:
            return kInf;
        case 2:
            return -kInf;
        case 3:
            return pick(2) ? kHuge : -kHuge;
        case 4: {
            const uint32_t bits = static_cast<uint32_t>(random());
            float f;
            std::memcpy(&f, &bits, sizeof(f));
            return f;
        }
        default:
            return std::uniform_real_distribution<float>(-100.f, 100.f)(random);
        }
    };
    int accepted = 0;
    for (int n = 0; n < 3000; ++n) {
        SCOPED_TRACE("state " + std::to_string(n));
        std::vector<uint8_t> s = defaultStream();
        // Versions this plug-in reads, now and then a newer one.
        putField<uint64_t>(s, 0, static_cast<uint64_t>(pick(20) == 0 ? 2 + pick(1000) : pick(2)));
        for (size_t k = 0; k < 18; ++k) {
            if (pick(3) == 0)
                continue;
            if (isFloatControl(k))
                putField<float>(s, controlOffset(k), randomFloat());
            else
                putField<uint32_t>(s, controlOffset(k), static_cast<uint32_t>(random()));
        }
        putField<int16_t>(s, kBypassOffset, static_cast<int16_t>(pick(3)));
        for (size_t offset : {kJoystickXOffset, kJoystickYOffset})
            if (pick(2))
                putField<float>(s, offset, randomFloat());
        if (pick(10) == 0)
            s.resize(static_cast<size_t>(pick(static_cast<int>(kStateSize) + 8)));

        const bool ok = plugin->setState(s) == kResultOk;
        std::vector<uint8_t> copy(s);
        Steinberg::MemoryStream stream(copy.data(), static_cast<TSize>(copy.size()));
        // The controller alone reads it the same way (again, for an accepted state).
        ASSERT_EQ(plugin->controller()->setComponentState(&stream) == kResultOk, ok);
        accepted += ok;
        expectFiniteAndAgreeing(*plugin, state());
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(accepted, 2500);
}

// A host whose activation was refused (no set-up accepted, here 32 kHz) goes on processing and
// hands over the edits made meanwhile; set up and activated at 48 kHz, the plug-in plays what
// the state says, as a fresh instance given the same values does: held edits reach it, a restore
// made after them wins, and the state says so while the activation is still refused.
TEST_F(BundleTest, EditsHandedOverWhileRefusedReachThePlugIn)
{
    struct Case
    {
        const char* name;
        bool onController;        // the edit is set on the controller too
        double handed;            // Clean Volume handed over in a refused block
        bool bypass;              // the bypass switched on in a refused block as well
        float restored;           // Clean Volume restored after it (0: no restore)
        float plays;              // Clean Volume in the state and in the sound
    } cases[] = {
        {"edit on the controller", true, 0.2, false, 0.f, 0.2f},
        {"automation", false, 0.2, false, 0.f, 0.2f},
        {"bypass", false, 0.2, true, 0.f, 0.2f},
        {"restore after the edit", true, 0.2, false, 0.5f, 0.5f},
    };
    std::string error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(p) << error;
        ProcessSetup at32{kRealtime, kSample32, 256, 32000.0};
        EXPECT_EQ(p->processor()->setupProcessing(at32), kResultFalse);
        EXPECT_EQ(p->component()->setActive(true), kResultFalse);
        if (c.onController) {
            EXPECT_EQ(p->controller()->setParamNormalized(9, c.handed), kResultOk);
        }
        for (int k = 0; k < 3; ++k) {
            p->inputChanges().add(9, 0, c.handed);
            if (c.bypass)
                p->inputChanges().add(0x808, 0, 1.0);
            Block b(256);
            ASSERT_EQ(p->process(b.in, 2, b.out, 2, 256), kResultOk);
            EXPECT_EQ(b.outL, b.inL); // passed through
        }
        std::vector<uint8_t> saved;
        ASSERT_TRUE(p->getState(saved, error)) << error;
        EXPECT_FLOAT_EQ(fieldAt<float>(saved, controlOffset(9)), static_cast<float>(c.handed));
        EXPECT_EQ(fieldAt<int16_t>(saved, kBypassOffset), c.bypass ? 1 : 0);
        if (c.restored > 0.f) {
            std::vector<uint8_t> s = saved;
            putField<float>(s, controlOffset(9), c.restored);
            ASSERT_EQ(p->setState(s), kResultOk);
        }
        p->component()->setActive(false);

        auto fresh = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(fresh) << error;
        ASSERT_TRUE(p->start(48000.0, 256, error)) << error;
        ASSERT_TRUE(fresh->start(48000.0, 256, error)) << error;
        fresh->inputChanges().add(9, 0, c.plays);
        if (c.bypass)
            fresh->inputChanges().add(0x808, 0, 1.0);
        for (int k = 0; k < 20; ++k) {
            Block played(256), expected(256);
            ASSERT_EQ(p->process(played.in, 2, played.out, 2, 256), kResultOk);
            ASSERT_EQ(fresh->process(expected.in, 2, expected.out, 2, 256), kResultOk);
            ASSERT_EQ(played.outL, expected.outL) << "block " << k;
            ASSERT_EQ(played.outR, expected.outR) << "block " << k;
        }
        ASSERT_TRUE(p->getState(saved, error)) << error;
        EXPECT_FLOAT_EQ(fieldAt<float>(saved, controlOffset(9)), c.plays);
        EXPECT_EQ(fieldAt<int16_t>(saved, kBypassOffset), c.bypass ? 1 : 0);
    }
}

// A value that a block held for the plug-in while its activation was refused never outranks a
// newer one: not the value the blocks play once an activation succeeded, though a host that
// processes while it activates had the old one held again meanwhile; not a restore made while
// the block was taking its changes. The state says the newer value, and the plug-in holds it
// after the activations that follow.
TEST(RefusedActivation, AHeldValueNeverOutranksANewerOne)
{
    constexpr ParamID kCleanVolume = 9;
    constexpr int32 n = 256;
    ProcessSetup at32{kRealtime, kSample32, n, 32000.0};
    ProcessSetup at192{kRealtime, kSample32, n, 192000.0};
    // An instance whose set-up (32 kHz) and activation were refused.
    std::string error;
    BlockWhilePrepared* amp = nullptr;
    std::unique_ptr<vlk::host::Plugin> plugin;
    auto refused = [&] {
        amp = new BlockWhilePrepared;
        plugin = vlk::host::Plugin::adopt(new Vodu2VST3::Processor(amp), error);
        ASSERT_TRUE(plugin) << error;
        EXPECT_EQ(plugin->processor()->setupProcessing(at32), kResultFalse);
        EXPECT_EQ(plugin->component()->setActive(true), kResultFalse);
    };
    // A block handing over Clean Volume, or no change.
    constexpr double kNoChange = -1.0;
    auto block = [&](double cleanVolume) {
        if (cleanVolume != kNoChange)
            plugin->inputChanges().add(kCleanVolume, 0, cleanVolume);
        BundleTest::Block b(n);
        EXPECT_EQ(plugin->process(b.in, 2, b.out, 2, n), kResultOk);
    };
    auto saved = [&] {
        std::vector<uint8_t> s;
        EXPECT_TRUE(plugin->getState(s, error)) << error;
        return s.size() == kStateSize ? fieldAt<float>(s, controlOffset(kCleanVolume)) : -1.f;
    };
    // Clean Volume in the state, and after two activations more (then the plug-in's own).
    auto expectSaved = [&](float expected) {
        EXPECT_EQ(saved(), expected);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(plugin->component()->setActive(false), kResultOk);
            EXPECT_EQ(plugin->component()->setActive(true), kResultOk);
            block(kNoChange);
            EXPECT_EQ(saved(), expected) << "after activation " << k;
        }
    };

    {
        SCOPED_TRACE("blocks while the activation prepares the plug-in");
        refused();
        ASSERT_TRUE(plugin);
        block(0.2);
        EXPECT_EQ(plugin->processor()->setupProcessing(at192), kResultOk);
        amp->block = [&] { block(0.2); };
        EXPECT_EQ(plugin->component()->setActive(true), kResultOk);
        for (int k = 0; k < 40; ++k)
            block(0.7);
        expectSaved(0.7f);
    }
    {
        SCOPED_TRACE("a restore while a refused block takes its changes");
        refused();
        ASSERT_TRUE(plugin);
        std::vector<uint8_t> restored = defaultStream();
        putField<float>(restored, controlOffset(kCleanVolume), 0.5f);
        ChangesRead changes([&] { EXPECT_EQ(plugin->setState(restored), kResultOk); });
        changes.queues.emplace_back(kCleanVolume, std::vector<std::pair<int32, double>>{{0, 0.2}});
        BundleTest::Block b(n);
        StereoBlock held(b.in, b.out, n, &changes, nullptr);
        EXPECT_EQ(plugin->processor()->process(held.data), kResultOk);
        EXPECT_EQ(saved(), 0.5f);
        EXPECT_EQ(plugin->processor()->setupProcessing(at192), kResultOk);
        EXPECT_EQ(plugin->component()->setActive(true), kResultOk);
        block(kNoChange);
        expectSaved(0.5f);
    }
}
