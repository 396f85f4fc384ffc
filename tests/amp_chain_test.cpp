// The amplifier's processing chain, driven the way the host binding drives it: construction,
// the design step, the host rate, activation, control writes through the control list, blocks.
#include "VellicorClean.h"
#include "data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Counts allocations while armed, for the no-allocation test. The replacements pair malloc with
// free themselves; GCC's check for mismatched pairs cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<int> gAllocations{0};
} // namespace

void *operator new(std::size_t size) {
    if (gCountAllocations.load(std::memory_order_relaxed))
        gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// List rows of the controls the tests write (the row is the host parameter id).
enum Row {
    kGainClean = 0,
    kGainDrive = 1,
    kFlavor = 2,
    kCleanBass = 3,
    kCleanHigh = 5,
    kDriveMedium = 7,
    kCleanVolume = 9,
    kChannel = 10,
    kHp = 11,
    kDriveVolume = 12,
    kReverbType = 13,
    kReverbLevel = 14,
    kHQverb = 15,
    kPresence = 16,
    kLoudspeaker = 17,
};

struct Setting {
    Row row;
    float value;
};

// An amplifier set up as the binding does it: initialize at construction, then the host rate
// and activation.
std::unique_ptr<CVellicorClean> makeAmp(int rate, const std::vector<Setting> &settings = {}) {
    auto amp = std::make_unique<CVellicorClean>();
    amp->initialize();
    amp->m_sampleRate = rate;
    amp->prepareForPlay();
    for (const Setting &s : settings)
        amp->setParameterValue(static_cast<unsigned>(s.row), s.value);
    return amp;
}

// A plucked, guitar-like test signal: decaying partials of a few notes plus a little noise.
std::vector<float> guitar(int rate, double seconds, double level = 0.3) {
    std::vector<float> x(static_cast<size_t>(rate * seconds));
    uint32_t seed = 12345;
    const double notes[] = {82.41, 110.0, 146.83, 196.0};
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const int note = static_cast<int>(t / 0.25) % 4;
        const double since = std::fmod(t, 0.25);
        double v = 0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * M_PI * notes[note] * h * t) * std::exp(-since * 6.0 * h) / h;
        seed = seed * 1664525u + 1013904223u;
        v += 0.01 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
        x[i] = static_cast<float>(level * v);
    }
    return x;
}

// Runs the signal through in blocks whose lengths cycle through `blocks`; returns channel 0.
std::vector<float> render(CVellicorClean &amp, const std::vector<float> &in,
                          const std::vector<int> &blocks) {
    std::vector<float> out(in.size()), right(in.size());
    std::vector<float> buf(in);
    size_t pos = 0;
    for (size_t b = 0; pos < in.size(); ++b) {
        const int n =
            static_cast<int>(std::min<size_t>(blocks[b % blocks.size()], in.size() - pos));
        float *inputs[2] = {buf.data() + pos, buf.data() + pos};
        float *outputs[2] = {out.data() + pos, right.data() + pos};
        amp.processVSTAudioBuffer(inputs, outputs, 2, n);
        pos += static_cast<size_t>(n);
    }
    return out;
}

double maxDifference(const std::vector<float> &a, const std::vector<float> &b) {
    double d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(static_cast<double>(a[i]) - b[i]));
    return d;
}

double rms(const std::vector<float> &x, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i)
        e += static_cast<double>(x[i]) * x[i];
    return std::sqrt(e / static_cast<double>(to - from));
}

// ---------------------------------------------------------------------------------------------
// Pass-through and output channels
// ---------------------------------------------------------------------------------------------

struct PassCase {
    const char *name;
    int rate;
    int frames;
};

class AmpPassThrough : public testing::TestWithParam<PassCase> {};

// Both output channels carry input channel 0 unprocessed; the second input is not read.
TEST_P(AmpPassThrough, CopiesChannelZeroToBothOutputsAndReportsFalse) {
    const PassCase &c = GetParam();
    auto amp = makeAmp(c.rate);
    std::vector<float> in = guitar(44100, c.frames / 44100.0 + 0.001);
    in.resize(static_cast<size_t>(c.frames));
    std::vector<float> other(in.size(), 0.5f);
    std::vector<float> left(in.size(), 7.0f), right(in.size(), 7.0f);
    float *inputs[2] = {in.data(), other.data()};
    float *outputs[2] = {left.data(), right.data()};
    EXPECT_FALSE(amp->processVSTAudioBuffer(inputs, outputs, 2, c.frames));
    EXPECT_EQ(left, in);
    EXPECT_EQ(right, in);
}

INSTANTIATE_TEST_SUITE_P(Amp, AmpPassThrough,
                         testing::Values(PassCase{"Block8193", 44100, 8193},
                                         PassCase{"Block8193At192k", 192000, 8193},
                                         PassCase{"Rate32k", 32000, 256},
                                         PassCase{"Rate22050", 22050, 37},
                                         PassCase{"Rate384k", 384000, 512}),
                         [](const testing::TestParamInfo<PassCase> &p) { return p.param.name; });

TEST(AmpChain, SecondChannelIsACopyAndMayBeMissing) {
    auto amp = makeAmp(44100);
    std::vector<float> in = guitar(44100, 0.05), left(in.size()), right(in.size());
    const int n = static_cast<int>(in.size());
    float *inputs[2] = {in.data(), in.data()};
    float *outputs[2] = {left.data(), right.data()};
    EXPECT_TRUE(amp->processVSTAudioBuffer(inputs, outputs, 2, n));
    EXPECT_EQ(left, right);
    EXPECT_GT(rms(left, 0, left.size()), 1e-3);

    outputs[1] = nullptr;
    EXPECT_TRUE(amp->processVSTAudioBuffer(inputs, outputs, 2, n));
    // In place: the host hands the same buffer for input and output.
    std::vector<float> inPlace(in);
    float *same[1] = {inPlace.data()};
    EXPECT_TRUE(amp->processVSTAudioBuffer(same, same, 1, n));
    EXPECT_NE(inPlace, in);
}

TEST(AmpChain, WithoutAnInputBothOutputsAreSilent) {
    auto amp = makeAmp(48000);
    std::vector<float> left(300, 7.0f), right(300, 7.0f);
    float *outputs[2] = {left.data(), right.data()};
    float *noChannel[2] = {nullptr, nullptr};
    for (float **inputs : {static_cast<float **>(nullptr), noChannel}) {
        EXPECT_FALSE(amp->processVSTAudioBuffer(inputs, outputs, 2, 300));
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; }));
        EXPECT_EQ(left, right);
        std::fill(left.begin(), left.end(), 7.0f);
        std::fill(right.begin(), right.end(), 7.0f);
    }
}

// The chain limits to +-1 at its own rate, and above 48 kHz the interpolated output again (it
// rings past a limited signal): every host rate reaches exactly +-1 and nothing beyond.
TEST(AmpChain, LimitsAtEveryRate) {
    const std::vector<Setting> loud = {{kChannel, 1}, {kGainDrive, 60}, {kLoudspeaker, 0}};
    for (int rate : {44100, 48000, 88200, 96000, 176400, 192000}) {
        auto amp = makeAmp(rate, loud);
        amp->m_drivevolume = 10.0f; // beyond the control's range, below a runaway
        const std::vector<float> out = render(*amp, guitar(rate, 0.3, 0.9), {256});
        const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
        EXPECT_EQ(*hi, 1.0f) << rate;
        EXPECT_EQ(*lo, -1.0f) << rate;
    }
}

// ---------------------------------------------------------------------------------------------
// The dry chain against the same stages put together by hand
// ---------------------------------------------------------------------------------------------

struct Voicing {
    int canal = 0;
    float gainClean = 1.0f, gainDrive = 30.0f;
    int flavorLow = 10000, flavorHigh = 50;
    float clean[3] = {0.5f, 0.5f, 0.5f}, drive[3] = {0.5f, 0.5f, 0.5f};
    float cleanVolume = 0.8f, driveVolume = 1.0f, presence = 0.5f;
    int cabinet = 0; // -1: none (gain 0.3)
};

// The chain's stages in their documented order, at 44.1 kHz, without reverb, run over blocks of
// the given length (the tone stack's stored history is flushed at block ends, so the comparison
// uses the same blocks).
std::vector<float> reference(const Voicing &v, std::vector<float> x, int block) {
    const int fs = 44100;
    Sos pre;
    pre.SosInit(kPrefilterSections, const_cast<float *>(prefilrsos), const_cast<float *>(prefilrg));
    RCfilt in[2], flavor[4], presence[4], out[2];
    for (int k = 0; k < 2; ++k) {
        in[k].Init(false, fs, 80);
        out[k].Init(true, fs, 14000);
    }
    for (int k = 0; k < 4; ++k) {
        flavor[k].Init(k < 2, fs, k < 2 ? v.flavorLow : v.flavorHigh);
        presence[k].Init(k % 2 == 0, fs, k % 2 == 0 ? 5000 : 3500);
    }
    tube ecc, el;
    ecc.init(ECC);
    el.init(EL);
    auto stack = std::make_unique<Stack>();
    const float *knobs = v.canal == 1 ? v.drive : v.clean;
    stack->init(knobs[0], knobs[1], knobs[2], fs);
    auto cab = std::make_unique<hp>();
    cab->init(fs, std::max(0, v.cabinet));

    std::vector<float> p(static_cast<size_t>(block));
    for (size_t pos = 0; pos < x.size(); pos += static_cast<size_t>(block)) {
        const int n = static_cast<int>(std::min<size_t>(block, x.size() - pos));
        float *b = x.data() + pos;
        Frame f(n, b, fs);
        pre.SosApply(f);
        for (RCfilt &r : in)
            r.Apply(f);
        if (v.canal == 0) {
            f.ApplyGain(v.gainClean);
            ecc.Apply(f);
            stack->Apply(f);
        } else if (v.canal == 1) {
            f.ApplyGain(10.0f * v.gainDrive);
            ecc.Apply(f);
            for (RCfilt &r : flavor)
                r.Apply(f);
            stack->Apply(f);
        }
        el.Apply(f);
        std::copy(b, b + n, p.begin());
        for (RCfilt &r : presence)
            r.Apply(p.data(), n);
        for (int i = 0; i < n; ++i)
            b[i] = p[i] * v.presence * 5.0f + b[i];
        if (v.canal == 0)
            f.ApplyGain(4.0f * v.cleanVolume);
        else if (v.canal == 1)
            f.ApplyGain(v.driveVolume);
        if (v.cabinet >= 0)
            cab->Apply(f);
        else
            f.ApplyGain(0.3f);
        for (RCfilt &r : out)
            r.Apply(f);
    }
    for (float &s : x)
        s = s >= 1.0f ? 1.0f : (s <= -1.0f ? -1.0f : s);
    return x;
}

struct VoicingCase {
    const char *name;
    std::vector<Setting> settings;
    Voicing expected;
};

Voicing drive(int low, int high) {
    Voicing v;
    v.canal = 1;
    v.flavorLow = low;
    v.flavorHigh = high;
    return v;
}

Voicing with(Voicing v, void (*change)(Voicing &)) {
    change(v);
    return v;
}

class AmpVoicing : public testing::TestWithParam<VoicingCase> {};

TEST_P(AmpVoicing, EqualsTheStagesInOrder) {
    const VoicingCase &c = GetParam();
    auto amp = makeAmp(44100, c.settings);
    const std::vector<float> in = guitar(44100, 0.4);
    const std::vector<float> want = reference(c.expected, in, 4096);
    const std::vector<float> got = render(*amp, in, {4096});
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-6f) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Amp, AmpVoicing,
    testing::Values(
        VoicingCase{"FactoryPreset", {}, Voicing{}},
        VoicingCase{"CleanKnobs",
                    {{kGainClean, 4},
                     {kCleanBass, 0.9f},
                     {kCleanHigh, 0.1f},
                     {kCleanVolume, 0.3f},
                     {kPresence, 1}},
                    with(Voicing{},
                         [](Voicing &v) {
                             v.gainClean = 4, v.clean[0] = 0.9f, v.clean[2] = 0.1f;
                             v.cleanVolume = 0.3f, v.presence = 1;
                         })},
        // The flavor stages follow the flavor control's default (1) from the design step on.
        VoicingCase{"DriveUntouchedFlavor", {{kChannel, 1}}, drive(10000, 20)},
        VoicingCase{"Flavor0", {{kChannel, 1}, {kFlavor, 0}}, drive(3000, 20)},
        VoicingCase{"Flavor1", {{kChannel, 1}, {kFlavor, 1}}, drive(10000, 20)},
        VoicingCase{"Flavor2", {{kChannel, 1}, {kFlavor, 2}}, drive(10000, 220)},
        VoicingCase{"FlavorHalf", {{kChannel, 1}, {kFlavor, 0.5f}}, drive(6500, 20)},
        VoicingCase{
            "DriveKnobs",
            {{kChannel, 1}, {kGainDrive, 5}, {kDriveMedium, 0.2f}, {kDriveVolume, 1.5f}},
            with(drive(10000, 20),
                 [](Voicing &v) { v.gainDrive = 5, v.drive[1] = 0.2f, v.driveVolume = 1.5f; })},
        VoicingCase{"NoCabIsGain03",
                    {{kLoudspeaker, 0}},
                    with(Voicing{}, [](Voicing &v) { v.cabinet = -1; })},
        VoicingCase{
            "Cab3", {{kLoudspeaker, 3}}, with(Voicing{}, [](Voicing &v) { v.cabinet = 2; })},
        VoicingCase{"CabAgainAfterNoCab",
                    {{kLoudspeaker, 0}, {kLoudspeaker, 5}},
                    with(Voicing{}, [](Voicing &v) { v.cabinet = 4; })},
        VoicingCase{"HpChangesNothing", {{kHp, 4}}, Voicing{}}),
    [](const testing::TestParamInfo<VoicingCase> &p) { return p.param.name; });

// A channel value outside 0 and 1 (only a raw member write can make one) skips the channel
// gain, the first tube, the flavor stages, the tone stack and the volume.
TEST(AmpChain, OutOfRangeChannelSkipsTheChannelStages) {
    auto amp = makeAmp(44100);
    amp->m_canal = 2;
    const std::vector<float> in = guitar(44100, 0.2);
    Voicing v;
    v.canal = 2;
    const std::vector<float> want = reference(v, in, 4096);
    const std::vector<float> got = render(*amp, in, {4096});
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-6f) << "sample " << i;
}

// A loudspeaker value beyond the last cabinet (only a raw member write can make one) never
// reaches the cabinet filter: the loaded cabinet stays and keeps playing.
TEST(AmpChain, LoudspeakerBeyondTheListKeepsTheLoadedCabinet) {
    auto amp = makeAmp(44100, {{kLoudspeaker, 3}});
    amp->m_uMyHp = 9;
    amp->userInterfaceChange(41);
    const std::vector<float> in = guitar(44100, 0.2);
    const std::vector<float> want =
        reference(with(Voicing{}, [](Voicing &v) { v.cabinet = 2; }), in, 256);
    const std::vector<float> got = render(*amp, in, {256});
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-6f) << "sample " << i;
}

// ---------------------------------------------------------------------------------------------
// Block lengths, rates and levels
// ---------------------------------------------------------------------------------------------

struct StreamCase {
    const char *name;
    int rate;
    int hq;
};

class AmpStream : public testing::TestWithParam<StreamCase> {};

// The same audio through any block lengths gives the same output, reverb included, up to the
// rounding of the filter histories that are stored (flushed) at block ends. The tone stack's
// direct-form filter has a pole pair next to DC that magnifies that rounding to a few 1e-4 on a
// signal of about 0.3 (-55 dB); anything from stale, skipped or doubled samples is far larger.
TEST_P(AmpStream, OutputDoesNotDependOnTheBlockLength) {
    const StreamCase &c = GetParam();
    // Without a cabinet: its high-Q sections magnify the tone stack's rounding further.
    const std::vector<Setting> s = {
        {kChannel, 1}, {kReverbLevel, 0.03f}, {kHQverb, (float)c.hq}, {kLoudspeaker, 0}};
    const std::vector<float> in = guitar(c.rate, 0.5);
    const std::vector<float> ref = render(*makeAmp(c.rate, s), in, {256});
    // The reverb must be audible in the comparison, not only the dry chain.
    const std::vector<float> dry = render(
        *makeAmp(c.rate, {{kChannel, 1}, {kHQverb, (float)c.hq}, {kLoudspeaker, 0}}), in, {256});
    EXPECT_GT(std::fabs(rms(ref, in.size() / 2, in.size()) - rms(dry, in.size() / 2, in.size())),
              1e-4);
    for (const std::vector<int> &blocks :
         {std::vector<int>{1}, {37}, {4096}, {8192}, {3, 1, 250, 8192, 5, 77, 2}}) {
        const std::vector<float> out = render(*makeAmp(c.rate, s), in, blocks);
        EXPECT_LT(maxDifference(out, ref), 1.5e-3) << "blocks from " << blocks[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Amp, AmpStream,
                         testing::Values(StreamCase{"Base44k", 44100, 1},
                                         StreamCase{"Base48kQuarterRateReverb", 48000, 0},
                                         StreamCase{"Double88k", 88200, 1},
                                         StreamCase{"Quad192k", 192000, 0}),
                         [](const testing::TestParamInfo<StreamCase> &p) { return p.param.name; });

// The rate conversion delays by the decimator's and the interpolator's group delays (20 + 20
// host samples for M = 2, 40 + 40 for M = 4) and the M - 1 samples queued at the output, stated
// as the plug-in's latency. (The bundle's tests check that the output lines up with it.)
TEST(AmpChain, LatencyIsTheRateConversionDelay) {
    const struct {
        int rate;
        float latency;
        int queued;
    } cases[] = {{44100, 0, 0},   {48000, 0, 0},   {88200, 41, 1}, {96000, 41, 1},
                 {176400, 83, 3}, {192000, 83, 3}, {32000, 0, 0}};
    for (const auto &c : cases) {
        auto amp = makeAmp(c.rate);
        EXPECT_EQ(c.latency, amp->m_optionFloats[0]) << c.rate;
        // A unit step: the queued samples come out first, silent.
        std::vector<float> step(64, 1.0f), out(64, 7.0f), right(64);
        float *inputs[2] = {step.data(), step.data()};
        float *outputs[2] = {out.data(), right.data()};
        amp->processVSTAudioBuffer(inputs, outputs, 2, 64);
        for (int i = 0; i < c.queued; ++i)
            EXPECT_EQ(0.0f, out[static_cast<size_t>(i)]) << c.rate << " sample " << i;
    }
}

// After bypassed blocks (activate false, then true) nothing queued in the rate conversion from
// before them is played: the first M - 1 samples are the silence of a fresh start.
TEST(AmpChain, ResumingAfterBypassDropsTheQueuedSamples) {
    for (int rate : {96000, 192000}) {
        auto amp = makeAmp(rate, {{kGainClean, 10}});
        const std::vector<float> loud = guitar(rate, 0.05, 0.9);
        render(*amp, loud, {5});
        amp->activate(false);
        amp->activate(true);
        std::vector<float> silence(3, 0.0f), out(3, 7.0f), right(3);
        float *inputs[2] = {silence.data(), silence.data()};
        float *outputs[2] = {out.data(), right.data()};
        amp->processVSTAudioBuffer(inputs, outputs, 2, rate == 96000 ? 1 : 3);
        for (int i = 0; i < (rate == 96000 ? 1 : 3); ++i)
            EXPECT_EQ(0.0f, out[static_cast<size_t>(i)]) << rate << " sample " << i;
    }
}

// A quiet low tone comes out at the same level whatever the host rate.
TEST(AmpChain, LevelDoesNotDependOnTheHostRate) {
    // A quiet tone, clean at 110 Hz, and on the drive channel at 2.5 kHz with the flavor
    // low-pass at 3 kHz: the flavor stages must be tuned at the chain rate to match.
    struct Tone {
        double hz, amplitude;
        std::vector<Setting> settings;
    };
    const Tone tones[] = {{110.0, 0.05, {}},
                          {2500.0, 1e-4, {{kChannel, 1}, {kFlavor, 0}, {kLoudspeaker, 0}}}};
    for (const Tone &t : tones) {
        auto level = [&t](int rate) {
            std::vector<float> in(static_cast<size_t>(rate));
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = static_cast<float>(t.amplitude * std::sin(2 * M_PI * t.hz * i / rate));
            const std::vector<float> out = render(*makeAmp(rate, t.settings), in, {512});
            return 20 * std::log10(rms(out, in.size() / 2, in.size()));
        };
        const double base44 = level(44100), base48 = level(48000);
        EXPECT_NEAR(level(88200), base44, 0.1) << t.hz;
        EXPECT_NEAR(level(176400), base44, 0.1) << t.hz;
        EXPECT_NEAR(level(96000), base48, 0.1) << t.hz;
        EXPECT_NEAR(level(192000), base48, 0.1) << t.hz;
    }
}

// A new host rate redesigns the filters and keeps the controls, the loudspeaker included: the
// result is the same as an amplifier made at that rate.
TEST(AmpChain, RateChangeRedesignsAndKeepsControls) {
    const std::vector<Setting> s = {
        {kLoudspeaker, 4}, {kChannel, 1}, {kFlavor, 1.5f}, {kDriveMedium, 0.8f}};
    for (int rate : {48000, 88200, 96000}) {
        auto moved = makeAmp(44100, s);
        moved->m_sampleRate = rate;
        moved->prepareForPlay();
        EXPECT_EQ(moved->m_uMyHp, 4u);

        auto fresh = std::make_unique<CVellicorClean>();
        fresh->m_sampleRate = rate;
        fresh->initialize();
        fresh->prepareForPlay();
        for (const Setting &x : s)
            fresh->setParameterValue(static_cast<unsigned>(x.row), x.value);

        const std::vector<float> in = guitar(rate, 0.2);
        EXPECT_EQ(render(*moved, in, {256}), render(*fresh, in, {256})) << rate;
    }
}

// Every control's value written again, as a state restore does (in list order, each announced):
// the instance sounds exactly as before, sample for sample, whatever the control.
void rewriteEveryControl(CVellicorClean &amp) {
    for (unsigned i = 0; i < static_cast<unsigned>(amp.getControlCount()); ++i)
        amp.setParameterValue(i, amp.getParameterValue(i));
}

TEST(AmpChain, RewritingTheValuesItHoldsChangesNothing) {
    const std::vector<std::vector<Setting>> settings = {
        {{kChannel, 1}},
        {{kChannel, 1}, {kFlavor, 1.5f}, {kDriveMedium, 0.2f}, {kReverbLevel, 0.03f}},
        {{kReverbLevel, 0.03f}, {kReverbType, 0}, {kHQverb, 1}, {kLoudspeaker, 4}}};
    for (size_t k = 0; k < settings.size(); ++k) {
        for (int rate : {44100, 48000, 96000}) {
            auto fresh = makeAmp(rate, settings[k]);
            auto restored = makeAmp(rate, settings[k]);
            rewriteEveryControl(*restored);
            const std::vector<float> in = guitar(rate, 0.3);
            EXPECT_EQ(render(*fresh, in, {256}), render(*restored, in, {256}))
                << "setting " << k << " at " << rate;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Reverb
// ---------------------------------------------------------------------------------------------

TEST(AmpChain, ReverbLevelZeroIsTheDryChain) {
    const std::vector<float> in = guitar(44100, 0.5);
    const std::vector<float> type1 = render(*makeAmp(44100), in, {256});
    const std::vector<float> type0 = render(*makeAmp(44100, {{kReverbType, 0}}), in, {256});
    EXPECT_EQ(type0, type1);
    Voicing v;
    const std::vector<float> dry = reference(v, in, 256);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(type1[i], dry[i], 1e-6f) << i;
}

// The return starts after a fixed delay (one sub-block of collection plus the convolution's
// own), the same for every block length; the two responses sound different.
TEST(AmpChain, ReverbTimingAndTypes) {
    const std::vector<float> in = guitar(44100, 0.5);
    const std::vector<float> dry = render(*makeAmp(44100), in, {1});
    const std::vector<float> wet1 = render(*makeAmp(44100, {{kReverbLevel, 0.03f}}), in, {1});
    const std::vector<float> wet0 =
        render(*makeAmp(44100, {{kReverbLevel, 0.03f}, {kReverbType, 0}}), in, {1});
    const size_t onset = 16 * CVellicorClean::kReverbBlock;
    for (size_t i = 0; i < onset; ++i)
        ASSERT_EQ(wet1[i], dry[i]) << i;
    std::vector<float> wetOnly(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        wetOnly[i] = wet1[i] - dry[i];
    EXPECT_GT(rms(wetOnly, onset, in.size()), 1e-3);
    EXPECT_NE(wet0, wet1);
}

// Activation starts from silence in every filter, queue and the reverb: a used amplifier
// activated again sounds like a fresh one, with nothing of what it played before.
TEST(AmpChain, ActivationStartsFromSilenceLikeAFreshInstance) {
    const std::vector<Setting> wet = {{kReverbLevel, 0.03f}, {kHQverb, 1}, {kPresence, 0.8f}};
    const std::vector<float> in = guitar(96000, 0.4);
    for (int rate : {44100, 96000}) {
        auto used = makeAmp(rate, wet);
        render(*used, guitar(rate, 0.3, 0.8), {100, 37});
        used->prepareForPlay();
        const std::vector<float> expected = render(*makeAmp(rate, wet), in, {256});
        EXPECT_EQ(expected, render(*used, in, {256})) << rate;
    }
}

// Switching the type (or the quality) rebuilds the convolution with the new response on the
// next block.
TEST(AmpChain, ReverbTypeChangeRebuilds) {
    const std::vector<float> silence(4 * CVellicorClean::kReverbBlock, 0.0f);
    const std::vector<float> in = guitar(44100, 0.4);
    for (Row row : {kReverbType, kHQverb}) {
        auto switched = makeAmp(44100, {{kReverbLevel, 0.03f}, {kLoudspeaker, 0}});
        render(*switched, silence, {256});
        switched->setParameterValue(static_cast<unsigned>(row), row == kReverbType ? 0.f : 1.f);
        auto direct = makeAmp(
            44100,
            {{kReverbLevel, 0.03f}, {kLoudspeaker, 0}, {row, row == kReverbType ? 0.f : 1.f}});
        render(*direct, silence, {256});
        EXPECT_LT(maxDifference(render(*switched, in, {256}), render(*direct, in, {256})), 1e-5)
            << row;
    }
}

// Hosts re-send unchanged values every block (a flat automation lane): the reverb keeps ringing
// exactly as without them, for the type and for the quality control.
TEST(AmpChain, ResentReverbValuesKeepTheTail) {
    const std::vector<Setting> wet = {{kReverbLevel, 0.03f}, {kReverbType, 0}, {kHQverb, 1}};
    const std::vector<float> note = guitar(44100, 0.3);
    const std::vector<float> silence(64, 0.0f);
    auto plain = makeAmp(44100, wet);
    auto resent = makeAmp(44100, wet);
    EXPECT_EQ(render(*plain, note, {64}), render(*resent, note, {64}));
    std::vector<float> plainTail, resentTail;
    for (int block = 0; block < 400; ++block) {
        for (Row row : {kReverbType, kHQverb})
            resent->setParameterValue(static_cast<unsigned>(row),
                                      resent->getParameterValue(static_cast<unsigned>(row)));
        const std::vector<float> a = render(*plain, silence, {64});
        const std::vector<float> b = render(*resent, silence, {64});
        plainTail.insert(plainTail.end(), a.begin(), a.end());
        resentTail.insert(resentTail.end(), b.begin(), b.end());
    }
    EXPECT_GT(rms(plainTail, 0, plainTail.size()), 1e-3);
    EXPECT_EQ(resentTail, plainTail);
}

// Samples from the end of the input until the output last stood above -80 dBFS, after a full
// scale noise burst through the loudest settings with the reverb at its maximum.
int measuredRing(int rate, int type, int quality) {
    auto amp = makeAmp(rate, {{kReverbLevel, 0.03f},
                              {kReverbType, static_cast<float>(type)},
                              {kHQverb, static_cast<float>(quality)},
                              {kChannel, 1},
                              {kGainDrive, 60},
                              {kDriveVolume, 2}});
    std::vector<float> in(static_cast<size_t>(rate) * 9 / 2, 0.0f);
    const size_t burst = static_cast<size_t>(rate / 2);
    uint32_t seed = 1;
    for (size_t i = 0; i < burst; ++i) {
        seed = seed * 1664525u + 1013904223u;
        in[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    const std::vector<float> out = render(*amp, in, {512});
    size_t last = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::fabs(out[i]) > 1e-4f)
            last = i;
    return static_cast<int>(last + 1 - burst);
}

// The tail the host is told (rate times the tail time, as the binding computes it) covers the
// longest ring of every reverb setting; at 44.1 kHz, the rate it is reckoned for, it is less than
// 0.1 s longer than the longest.
TEST(AmpChain, ReportedTailCoversTheReverbDecay) {
    for (int rate : {44100, 48000, 96000, 192000}) {
        const auto tail = static_cast<int>(rate * (CVellicorClean::kTailMs / 1000.0));
        int longest = 0;
        for (int type : {0, 1})
            for (int quality : {0, 1})
                longest = std::max(longest, measuredRing(rate, type, quality));
        EXPECT_GT(longest, 3 * rate) << rate;
        EXPECT_LE(longest, tail) << rate;
        if (rate == 44100) {
            EXPECT_LT(tail - longest, rate / 10);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Faults: non-finite samples and runaway signals
// ---------------------------------------------------------------------------------------------

// Not-a-number and infinite input never reaches the output; the chain goes on as if it had been
// fed silence.
TEST(AmpChain, NonFiniteSamplesRecover) {
    for (int rate : {44100, 96000}) {
        for (float bad : {NAN, INFINITY, -INFINITY}) {
            auto hit = makeAmp(rate, {{kGainClean, 10}});
            auto calm = makeAmp(rate, {{kGainClean, 10}});
            std::vector<float> burst(512, bad), zeros(512, 0.0f);
            const std::vector<float> hitOut = render(*hit, burst, {512});
            render(*calm, zeros, {512});
            for (float v : hitOut)
                ASSERT_TRUE(std::isfinite(v)) << rate;
            const std::vector<float> in = guitar(rate, 0.2);
            EXPECT_EQ(render(*hit, in, {512}), render(*calm, in, {512})) << rate << " " << bad;
        }
    }
}

// A finite input large enough to overflow the stages before the first tube leaves their states
// not a number; the tube turns that into a finite end value, so the output never shows it and
// the amplifier would stay silent for good. It must be caught inside the chain: after one such
// block the amplifier sounds like a fresh one (but for the M - 1 interpolated samples queued at
// the higher rates).
TEST(AmpChain, OverflowBeforeTheTubeRecovers) {
    struct Burst {
        int rate;
        float value;
        bool alternating;
    };
    for (const Burst &b : {Burst{44100, 3e38f, true}, Burst{44100, 3e38f, false},
                           Burst{96000, 3e38f, false}, Burst{192000, 2e38f, false}}) {
        auto hit = makeAmp(b.rate);
        std::vector<float> burst(512, b.value);
        for (size_t i = 1; b.alternating && i < burst.size(); i += 2)
            burst[i] = -b.value;
        for (float v : render(*hit, burst, {512}))
            ASSERT_TRUE(std::isfinite(v)) << b.rate;
        const std::vector<float> in = guitar(b.rate, 0.2);
        const std::vector<float> hitOut = render(*hit, in, {512});
        const std::vector<float> freshOut = render(*makeAmp(b.rate), in, {512});
        EXPECT_GT(rms(freshOut, 0, in.size()), 1e-2);
        const size_t queued = 3; // at most M - 1
        EXPECT_TRUE(std::equal(hitOut.begin() + queued, hitOut.end(), freshOut.begin() + queued))
            << b.rate << " " << b.value;
    }
}

// A runaway (beyond +-50 before limiting) clears the filters; the block is still written.
TEST(AmpChain, RunawayClearsTheFilters) {
    auto amp = makeAmp(44100, {{kLoudspeaker, 0}, {kChannel, 1}, {kDriveVolume, 2}});
    amp->m_drivevolume = 1000.0f; // only a raw write reaches such a level
    const std::vector<float> out = render(*amp, guitar(44100, 0.1, 0.9), {512});
    for (float v : out)
        ASSERT_LE(std::fabs(v), 1.0f);
    amp->m_drivevolume = 1.0f;
    auto fresh = makeAmp(44100, {{kLoudspeaker, 0}, {kChannel, 1}});
    render(*fresh, std::vector<float>(out.size(), 0.0f), {512});
    const std::vector<float> in = guitar(44100, 0.1);
    EXPECT_EQ(render(*amp, in, {512}), render(*fresh, in, {512}));
}

// ---------------------------------------------------------------------------------------------
// Real-time safety
// ---------------------------------------------------------------------------------------------

TEST(AmpChain, ProcessingAllocatesNothingEvenAcrossAReverbRebuild) {
    auto amp = makeAmp(96000, {{kReverbLevel, 0.02f}, {kChannel, 1}});
    const std::vector<float> in = guitar(96000, 0.2);
    std::vector<float> out(in.size()), buf(in);
    float *inputs[1] = {buf.data()};
    float *outputs[1] = {out.data()};
    gAllocations = 0;
    gCountAllocations = true;
    for (int pass = 0; pass < 3; ++pass) {
        amp->processVSTAudioBuffer(inputs, outputs, 1, 4000);
        amp->setParameterValue(static_cast<unsigned>(kReverbType), pass % 2 ? 1.f : 0.f);
        amp->setParameterValue(static_cast<unsigned>(kHQverb), pass % 2 ? 0.f : 1.f);
        amp->processVSTAudioBuffer(inputs, outputs, 1, 7);
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations.load(), 0);
}

} // namespace
