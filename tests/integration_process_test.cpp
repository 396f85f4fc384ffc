// Audio and parameter changes through the loaded bundle: bypass, queues, blocks a host may send
// that lack buffers or channels, set-up answers, and whole renders at every rate.
#include "binding_host_fakes.h"
#include "integration_support.h"

#include "VellicorClean.h"

#include "pluginterfaces/vst/vstspeaker.h"
#include "vst3/uncountedunknown.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vlk::test;

TEST_F(BundleTest, BypassIsAnExactCopyFromTheBlockThatCarriesIt)
{
    ASSERT_TRUE(start());
    plugin->inputChanges().add(0x808, 0, 1.0);
    plugin->inputChanges().add(0, 0, 0.9); // and a control later in the same list
    Block b(300);
    ASSERT_EQ(run(b), kResultOk);
    EXPECT_EQ(b.outL, b.inL);
    EXPECT_EQ(b.outR, b.inR);
    EXPECT_FLOAT_EQ(fieldAt<float>(state(), controlOffset(0)), 9.f);
    EXPECT_EQ(fieldAt<int16_t>(state(), kBypassOffset), 1);

    // In place: the host hands the same buffers for input and output.
    Block inPlace(300);
    const std::vector<float> original = inPlace.inL;
    ASSERT_EQ(plugin->process(inPlace.in, 2, inPlace.in, 2, 300), kResultOk);
    EXPECT_EQ(inPlace.inL, original);

    plugin->inputChanges().add(0x808, 0, 0.0);
    Block c(300);
    ASSERT_EQ(run(c), kResultOk);
    EXPECT_EQ(fieldAt<int16_t>(state(), kBypassOffset), 0);
}

// The bypass is a switch: values from the middle of the range up bypass, those below play, as the
// host's display and the state's flag say.
TEST_F(BundleTest, BypassSwitchesAtTheMiddleOfItsRange)
{
    ASSERT_TRUE(start());
    for (double v : {1e-6, 0.3, 0.4999, 0.5, 0.7, 0.2, 1.0, 0.0}) {
        SCOPED_TRACE(v);
        const bool bypassed = v >= 0.5;
        plugin->inputChanges().add(0x808, 0, v);
        Block b(300);
        ASSERT_EQ(run(b), kResultOk);
        EXPECT_EQ(b.outL == b.inL && b.outR == b.inR, bypassed);
        EXPECT_EQ(fieldAt<int16_t>(state(), kBypassOffset), bypassed ? 1 : 0);
        EXPECT_EQ(plugin->displayText(0x808, v), bypassed ? "ON" : "OFF");
    }
}

TEST_F(BundleTest, LastPointOfEachQueueWins)
{
    ASSERT_TRUE(start());
    plugin->inputChanges().add(0, 0, 0.9);
    plugin->inputChanges().add(0, 10, 0.2);
    plugin->inputChanges().add(0, 20, 0.5);
    plugin->inputChanges().add(9, 3, 0.1);
    plugin->inputChanges().add(9, 60, 0.3);
    Block b(128);
    ASSERT_EQ(run(b), kResultOk);
    std::vector<uint8_t> s = state();
    EXPECT_FLOAT_EQ(fieldAt<float>(s, controlOffset(0)), 5.f);
    EXPECT_FLOAT_EQ(fieldAt<float>(s, controlOffset(9)), 0.3f);
}

TEST_F(BundleTest, HostValuesOutsideTheUnitRangeAreClamped)
{
    ASSERT_TRUE(start());
    plugin->inputChanges().add(0, 0, 7.0);
    plugin->inputChanges().add(11, 0, -3.0);
    plugin->inputChanges().add(17, 0, 2.0);
    plugin->inputChanges().add(9, 0, std::nan(""));
    Block b(32);
    ASSERT_EQ(run(b), kResultOk);
    std::vector<uint8_t> s = state();
    EXPECT_EQ(fieldAt<float>(s, controlOffset(0)), 10.f);
    EXPECT_EQ(fieldAt<int32_t>(s, controlOffset(11)), 1);
    EXPECT_EQ(fieldAt<uint32_t>(s, controlOffset(17)), 5u);
    EXPECT_FLOAT_EQ(fieldAt<float>(s, controlOffset(9)), 0.8f);
}

// A queue's points that are not finite numbers are passed over and its finite ones kept, in a
// block taken whole and in one handed to the chain in pieces alike.
TEST_F(BundleTest, NonFinitePointsArePassedOverInShortAndLongBlocks)
{
    const double nan = std::nan("");
    const struct
    {
        const char* name;
        std::vector<std::pair<int32, double>> points; // Gain Clean's queue
        float applied;
    } cases[] = {
        {"last not a number", {{0, 0.3}, {100, nan}}, 3.f},
        {"last infinite", {{0, 0.3}, {100, HUGE_VAL}}, 3.f},
        {"first not a number", {{0, nan}, {100, 0.3}}, 3.f},
        {"none finite", {{0, nan}, {100, -HUGE_VAL}}, 1.f}, // the default stays
    };
    for (const auto& c : cases) {
        for (int32 n : {256, 10000}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " samples");
            std::string error;
            auto p = vlk::host::Plugin::create(*module, info, error);
            ASSERT_TRUE(p) << error;
            ASSERT_TRUE(p->start(48000.0, n, error)) << error;
            for (const auto& [offset, value] : c.points)
                p->inputChanges().add(0, offset, value);
            Block b(static_cast<size_t>(n));
            ASSERT_EQ(p->process(b.in, 2, b.out, 2, n), kResultOk);
            std::vector<uint8_t> s;
            ASSERT_TRUE(p->getState(s, error)) << error;
            EXPECT_EQ(fieldAt<float>(s, controlOffset(0)), c.applied);
        }
    }
}

TEST_F(BundleTest, BlocksWithoutAudioStillApplyTheirChanges)
{
    ASSERT_TRUE(start());
    // No buffers at all: bypass and a control arrive, no audio is touched.
    plugin->inputChanges().add(0x808, 0, 1.0);
    plugin->inputChanges().add(0, 0, 0.4);
    EXPECT_EQ(plugin->process(nullptr, 0, nullptr, 0, 128), kResultOk);
    EXPECT_EQ(fieldAt<int16_t>(state(), kBypassOffset), 1);
    EXPECT_FLOAT_EQ(fieldAt<float>(state(), controlOffset(0)), 4.f);

    // Zero samples: harmless, changes applied, outputs untouched.
    Block z(16);
    plugin->inputChanges().add(0, 0, 0.6);
    EXPECT_EQ(plugin->process(z.in, 2, z.out, 2, 0), kResultOk);
    EXPECT_FLOAT_EQ(fieldAt<float>(state(), controlOffset(0)), 6.f);
    EXPECT_EQ(z.outL, std::vector<float>(16, 99.f));

    // A null channel pointer: nothing is read or written through it; the other channel is.
    Block n(16);
    n.out[1] = nullptr;
    EXPECT_EQ(run(n), kResultOk);
    EXPECT_EQ(n.outL, n.inL);

    // Fewer output channels than the stereo arrangement: channel 0 only.
    Block m(64);
    EXPECT_EQ(plugin->process(m.in, 2, m.out, 1, 64), kResultOk);
    EXPECT_EQ(m.outL, m.inL);
    EXPECT_EQ(m.outR, std::vector<float>(64, 99.f));

    // The bypass set by the buffer-less block holds for full blocks.
    Block f(64);
    EXPECT_EQ(run(f), kResultOk);
    EXPECT_EQ(f.outL, f.inL);
    EXPECT_EQ(f.outR, f.inR);
}

TEST_F(BundleTest, MonoArrangementProcessesChannelZero)
{
    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    EXPECT_EQ(plugin->processor()->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
    SpeakerArrangement in[2] = {stereo, stereo};
    EXPECT_EQ(plugin->processor()->setBusArrangements(in, 2, &stereo, 1), kResultFalse);
    EXPECT_EQ(plugin->processor()->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ(plugin->processor()->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
    SpeakerArrangement now = 0;
    EXPECT_EQ(plugin->processor()->getBusArrangement(kOutput, 0, now), kResultTrue);
    EXPECT_EQ(now, mono);

    ASSERT_TRUE(start());
    plugin->inputChanges().add(0x808, 0, 1.0);
    Block b(100);
    ASSERT_EQ(run(b), kResultOk);
    EXPECT_EQ(b.outL, b.inL);
    // A second buffer beyond the mono arrangement carries the processed channel.
    EXPECT_EQ(b.outR, b.inL);
}

TEST_F(BundleTest, SetUpAnswers)
{
    IAudioProcessor* p = plugin->processor();
    EXPECT_EQ(p->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(p->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(p->getLatencySamples(), 0u);
    // The reverb's longest ring, 3.588 s, at each rate.
    EXPECT_EQ(p->getTailSamples(), 158230u);
    for (auto [rate, tail] : {std::pair<double, uint32>{48000.0, 172224u}, {192000.0, 688896u},
                              {44100.0, 158230u}}) {
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        EXPECT_EQ(p->setupProcessing(setup), kResultOk);
        EXPECT_EQ(p->getTailSamples(), tail);
    }
    ProcessSetup wide{kRealtime, kSample64, 512, 48000.0};
    EXPECT_EQ(p->setupProcessing(wide), kResultFalse);
    EXPECT_EQ(p->getTailSamples(), 158230u);
}

namespace {

// Blocks of the test signal at `rate` through a plug-in that is already set up and active, with
// the drive channel and the half-rate reverb on; channel 0 of every block.
std::vector<float> renderActive(vlk::host::Plugin& plugin, int32 blocks, int32 n = 256)
{
    plugin.inputChanges().add(10, 0, 1.0);
    plugin.inputChanges().add(14, 0, 1.0);
    plugin.inputChanges().add(15, 0, 1.0);
    std::vector<float> all;
    for (int32 k = 0; k < blocks; ++k) {
        BundleTest::Block b(static_cast<size_t>(n));
        EXPECT_EQ(plugin.process(b.in, 2, b.out, 2, n), kResultOk);
        all.insert(all.end(), b.outL.begin(), b.outL.end());
    }
    return all;
}

std::vector<float> renderAt(vlk::host::Plugin& plugin, double rate, int32 blocks)
{
    std::string error;
    EXPECT_TRUE(plugin.start(rate, 256, error)) << error;
    return renderActive(plugin, blocks);
}

// Records what the plug-in asks its host to restart.
class RestartLog : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        restarts.push_back(flags);
        return kResultOk;
    }
    VLK_UNCOUNTED_UNKNOWN(IComponentHandler)
    std::vector<int32> restarts;
};

} // namespace

// A rate a host computes as 44099.9999999 is 44.1 kHz; 96000.4 is 96 kHz.
TEST_F(BundleTest, RatesAreRoundedToTheNearestInteger)
{
    std::string error;
    for (auto [odd, exact] : {std::pair<double, double>{44099.9999999, 44100.0},
                              {96000.4, 96000.0}, {47999.5, 48000.0}}) {
        auto twin = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(twin) << error;
        auto other = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(other) << error;
        EXPECT_EQ(renderAt(*twin, odd, 20), renderAt(*other, exact, 20)) << odd;
    }
}

// terminate while active (and processing) ends both first: a later set-up at another rate
// reaches the plug-in, which then sounds like a fresh instance at that rate.
TEST_F(BundleTest, TerminateWhileActiveThenANewRate)
{
    IComponent* c = plugin->component();
    IAudioProcessor* p = plugin->processor();
    ProcessSetup at44{kRealtime, kSample32, 256, 44100.0};
    ASSERT_EQ(p->setupProcessing(at44), kResultOk);
    ASSERT_EQ(c->setActive(true), kResultOk);
    p->setProcessing(true);
    renderActive(*plugin, 10);
    ASSERT_EQ(c->terminate(), kResultOk);
    ASSERT_EQ(c->initialize(nullptr), kResultOk);
    for (BusDirection dir : {kInput, kOutput})
        c->activateBus(kAudio, dir, 0, true);
    ProcessSetup at96{kRealtime, kSample32, 256, 96000.0};
    ASSERT_EQ(p->setupProcessing(at96), kResultOk);
    ASSERT_EQ(c->setActive(true), kResultOk);
    p->setProcessing(true);
    const std::vector<float> used = renderActive(*plugin, 20);
    p->setProcessing(false);
    c->setActive(false);

    std::string error;
    auto fresh = vlk::host::Plugin::create(*module, info, error);
    ASSERT_TRUE(fresh) << error;
    EXPECT_EQ(used, renderAt(*fresh, 96000.0, 20));
}

// Deactivate and activate: the plug-in starts from silence in every filter, queue and the
// reverb, and sounds like a fresh instance with the same settings.
TEST_F(BundleTest, ActivationStartsFromSilence)
{
    for (double rate : {44100.0, 192000.0}) {
        std::string error;
        auto used = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(used) << error;
        renderAt(*used, rate, 40);
        used->stop();
        const std::vector<float> again = renderAt(*used, rate, 20);
        auto fresh = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(fresh) << error;
        EXPECT_EQ(again, renderAt(*fresh, rate, 20)) << rate;
    }
}

// The rate conversion at 88.2 kHz and above delays by its filters' group delays and the M - 1
// queued samples: the latency the host reads, announced whenever a set-up changes it.
TEST_F(BundleTest, LatencyFollowsTheRate)
{
    RestartLog log;
    plugin->controller()->setComponentHandler(&log);
    IAudioProcessor* p = plugin->processor();
    const struct
    {
        double rate;
        uint32 latency;
        bool announced;
    } steps[] = {{44100.0, 0, false}, {96000.0, 41, true},  {88200.0, 41, false},
                 {192000.0, 83, true}, {176400.0, 83, false}, {48000.0, 0, true},
                 {32000.0, 0, false}};
    for (const auto& s : steps) {
        log.restarts.clear();
        ProcessSetup setup{kRealtime, kSample32, 256, s.rate};
        // 32 kHz is refused, yet a host that goes on hears its input without delay.
        ASSERT_EQ(p->setupProcessing(setup), s.rate == 32000.0 ? kResultFalse : kResultOk);
        EXPECT_EQ(p->getLatencySamples(), s.latency) << s.rate;
        EXPECT_EQ(log.restarts, s.announced ? std::vector<int32>{kLatencyChanged}
                                            : std::vector<int32>{})
            << s.rate;
    }
    plugin->controller()->setComponentHandler(nullptr);
}

// When bypass ends, nothing queued in the rate conversion before it is played: the conversion
// starts afresh, then hears again the input of twice the latency before the switch, so that its
// first M - 1 samples are the amplifier's sound of that input, not the silence of a fresh start.
TEST_F(BundleTest, BypassEndPlaysNothingFromBeforeIt)
{
    ASSERT_TRUE(start(192000.0, 64));
    plugin->inputChanges().add(0, 0, 1.0); // loud clean channel
    for (int k = 0; k < 10; ++k) {
        Block b(61);
        ASSERT_EQ(run(b), kResultOk);
    }
    plugin->inputChanges().add(0x808, 0, 1.0);
    Block bypassed(64);
    ASSERT_EQ(run(bypassed), kResultOk);
    plugin->inputChanges().add(0x808, 0, 0.0);
    Block after(64);
    ASSERT_EQ(run(after), kResultOk);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(after.outL[i], 0.f) << i;
    Block next(64);
    ASSERT_EQ(run(next), kResultOk);
    EXPECT_TRUE(std::any_of(next.outL.begin(), next.outL.end(), [](float v) { return v != 0.f; }));
}

TEST_F(BundleTest, InitializeTwiceOrAfterTerminateKeepsOneSet)
{
    auto counts = [this] {
        IComponent* c = plugin->component();
        return std::vector<int32>{plugin->controller()->getParameterCount(),
                                  c->getBusCount(kAudio, kInput), c->getBusCount(kAudio, kOutput),
                                  c->getBusCount(kEvent, kInput)};
    };
    const std::vector<int32> once = {33, 1, 1, 1};
    EXPECT_EQ(counts(), once);
    EXPECT_EQ(plugin->component()->initialize(nullptr), kResultFalse);
    EXPECT_EQ(counts(), once);
    EXPECT_EQ(plugin->component()->terminate(), kResultOk);
    EXPECT_EQ(counts(), (std::vector<int32>{0, 0, 0, 0}));
    EXPECT_EQ(plugin->component()->initialize(nullptr), kResultOk);
    EXPECT_EQ(counts(), once);
    EXPECT_EQ(plugin->component()->initialize(nullptr), kResultFalse);
    EXPECT_EQ(counts(), once);
}

namespace {

// A stereo test file: a decaying 220 Hz tone on the left, a quieter 330 Hz tone on the right.
std::string writeTone(int rate, double seconds)
{
    char path[] = "/tmp/vlk_tone_XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    EXPECT_TRUE(f);
    const auto n = static_cast<size_t>(rate * seconds);
    std::vector<float> frames(2 * n);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        frames[2 * i] = static_cast<float>(0.3 * std::exp(-3.0 * t) * std::sin(2 * M_PI * 220 * t));
        frames[2 * i + 1] = static_cast<float>(0.1 * std::sin(2 * M_PI * 330 * t));
    }
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(n));
    sf_close(f);
    return path;
}

std::vector<float> readFrames(const std::string& path, SF_INFO& info)
{
    info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_TRUE(f);
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    if (f) {
        sf_readf_float(f, frames.data(), info.frames);
        sf_close(f);
    }
    return frames;
}

} // namespace

TEST_F(BundleTest, RendersAtEverySupportedRate)
{
    for (int rate : {44100, 48000, 88200, 96000, 176400, 192000}) {
        SCOPED_TRACE(rate);
        const std::string in = writeTone(rate, 0.25);
        const std::string out = in + ".out.wav";
        std::string error;
        ASSERT_TRUE(vlk::host::renderFile(*plugin, in, out, 0.0, 480, {}, error)) << error;
        SF_INFO inInfo, outInfo;
        std::vector<float> x = readFrames(in, inInfo);
        std::vector<float> y = readFrames(out, outInfo);
        EXPECT_EQ(outInfo.samplerate, rate);
        ASSERT_EQ(outInfo.channels, 2);
        ASSERT_EQ(outInfo.frames, inInfo.frames);
        double energy = 0.0;
        bool finite = true;
        for (sf_count_t i = 0; i < outInfo.frames; ++i) {
            float left = y[static_cast<size_t>(2 * i)];
            finite = finite && std::isfinite(left) && std::isfinite(y[static_cast<size_t>(2 * i + 1)]);
            energy += static_cast<double>(left) * left;
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(energy, 1e-3);
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
}

// At a rate the chain cannot run at, the set-up and the activation are refused; a host that
// goes on regardless hears input channel 0 unprocessed, on both channels.
TEST_F(BundleTest, RatesTheChainCannotRunAtAreRefused)
{
    IAudioProcessor* p = plugin->processor();
    IComponent* c = plugin->component();
    for (double rate : {8000.0, 22050.0, 32000.0, 384000.0}) {
        SCOPED_TRACE(rate);
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        EXPECT_EQ(p->setupProcessing(setup), kResultFalse);
        EXPECT_EQ(c->setActive(true), kResultFalse);
        Block b(300);
        ASSERT_EQ(run(b), kResultOk);
        EXPECT_EQ(b.outL, b.inL);
        EXPECT_EQ(b.outR, b.inL);
        c->setActive(false);
    }

    // A set-up made while active (a host's slip) is taken at the next activation, which is
    // refused; the processor stays inactive, so that a set-up at a rate it runs at reaches it.
    ASSERT_TRUE(start(48000.0));
    ProcessSetup low{kRealtime, kSample32, 512, 22050.0};
    p->setupProcessing(low);
    plugin->stop();
    EXPECT_EQ(c->setActive(true), kResultFalse);
    ASSERT_TRUE(start(48000.0));
    Block b(300);
    ASSERT_EQ(run(b), kResultOk);
    EXPECT_NE(b.outL, b.inL);
}

TEST_F(BundleTest, BundleSoundsLikeTheAmplifierRunWithoutAHost)
{
    // The same blocks, settings and set-up sequence through the bundle and through the product
    // object itself: the binding adds nothing to the sound.
    CVellicorClean direct;
    direct.initialize();
    direct.m_sampleRate = 48000;
    direct.prepareForPlay();
    direct.prepareForPlay();
    direct.setNormalizedParameter(10u, 1.f, false); // drive channel
    direct.setNormalizedParameter(17u, 0.6f, false); // loudspeaker 3
    ASSERT_TRUE(start(48000.0, 512));
    plugin->inputChanges().add(10, 0, 1.0);
    plugin->inputChanges().add(17, 0, 0.6);

    for (int32 n : {512, 100, 1, 512, 333}) {
        SCOPED_TRACE(n);
        Block viaBundle(static_cast<size_t>(n));
        Block viaProduct(static_cast<size_t>(n));
        ASSERT_EQ(run(viaBundle), kResultOk);
        ASSERT_TRUE(direct.processVSTAudioBuffer(viaProduct.in, viaProduct.out, 2, n));
        EXPECT_EQ(viaBundle.outL, viaProduct.outL);
        EXPECT_EQ(viaBundle.outR, viaProduct.outR);
    }
}

// The changes a plug-in reports: a queue it was handed stays valid, and keeps its points, while
// it adds queues for further parameters in the same block.
TEST(HostParameterChanges, QueuesStayValidWhileTheBlockGrows)
{
    vlk::host::ParameterChanges changes;
    int32 index = -1;
    IParamValueQueue* first = changes.addParameterData(7, index);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(index, 0);
    for (ParamID id = 100; id < 400; ++id)
        ASSERT_NE(changes.addParameterData(id, index), nullptr);
    EXPECT_EQ(changes.getParameterCount(), 301);
    EXPECT_EQ(changes.getParameterData(0), first);
    EXPECT_EQ(first->addPoint(5, 0.25, index), kResultOk);
    int32 offset = 0;
    ParamValue value = 0.0;
    ASSERT_EQ(changes.getParameterData(0)->getPoint(0, offset, value), kResultOk);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(changes.addParameterData(7, index), first);
    EXPECT_EQ(index, 0);
}

namespace {

// Plucked notes on channel 0 (a new one every 0.2 s, decaying) and a quieter tone on channel 1.
std::vector<float> pluckedNotes(double rate, size_t frames, int channel)
{
    std::vector<float> x(frames);
    const double freqs[] = {110.0, 146.8, 196.0, 82.4};
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const int note = static_cast<int>(t / 0.2);
        const double since = t - 0.2 * note;
        const double f = freqs[note % 4] * (channel == 0 ? 1.0 : 1.5);
        x[i] = static_cast<float>((channel == 0 ? 0.4 : 0.1) * std::exp(-6.0 * since) *
                                  std::sin(2.0 * M_PI * f * since));
    }
    return x;
}

// A parameter change at a sample of the whole render.
struct ChangeAt
{
    size_t at;
    ParamID id;
    double value;
};

// Both channels of `left`/`right` through a fresh instance at `rate`, in blocks of `block`
// samples (the last one shorter); each change reaches the block that holds its sample, as a
// point at its offset there. Answers the two output channels one after the other.
std::vector<float> renderInBlocks(vlk::host::Module& module, const vlk::host::ClassInfo& info,
                                  double rate, int32 block, std::vector<float> left,
                                  std::vector<float> right, const std::vector<ChangeAt>& changes)
{
    std::string error;
    auto plugin = vlk::host::Plugin::create(module, info, error);
    EXPECT_TRUE(plugin) << error;
    if (!plugin || !plugin->start(rate, block, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    const size_t frames = left.size();
    std::vector<float> outL(frames, 99.f), outR(frames, 99.f);
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min(frames - done, static_cast<size_t>(block));
        for (const ChangeAt& c : changes)
            if (c.at >= done && c.at < done + n)
                plugin->inputChanges().add(c.id, static_cast<int32>(c.at - done), c.value);
        float* in[2] = {left.data() + done, right.data() + done};
        float* out[2] = {outL.data() + done, outR.data() + done};
        EXPECT_EQ(plugin->process(in, 2, out, 2, static_cast<int32>(n)), kResultOk);
        done += n;
    }
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

} // namespace

namespace {

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ(a.size(), b.size());
    float worst = 0.f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

} // namespace

// Hosts render offline in blocks longer than the chain takes at once (16384 and 65536 seen):
// such blocks sound like the same input in 512-sample blocks, with parameter changes inside them
// taking effect at their samples, within the difference that block lengths make to the chain
// anyway.
TEST_F(BundleTest, LongBlocksSoundLikeShortOnes)
{
    // The drive channel, then more gain, another loudspeaker and some reverb: at multiples of
    // 8192, so that blocks of 512 and of 8192 samples (the longest the chain takes) apply them
    // at the same samples, and inside the long blocks.
    const std::vector<ChangeAt> changes = {
        {16384, 10, 1.0}, {40960, 1, 0.7}, {40960, 17, 0.6}, {40960, 14, 0.5}};
    for (double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(rate);
        const size_t frames = 3 * 65536 + 1000;
        const std::vector<float> left = pluckedNotes(rate, frames, 0);
        const std::vector<float> right = pluckedNotes(rate, frames, 1);
        const std::vector<float> short512 =
            renderInBlocks(*module, info, rate, 512, left, right, changes);
        const std::vector<float> longest8192 =
            renderInBlocks(*module, info, rate, 8192, left, right, changes);
        // The chain's own difference between those block lengths for this input (the reverb's
        // and the rate converters' rounding, raised by the drive's gain): far below what a
        // change at another sample, or a block played dry, makes.
        const float chainDifference = largestDifference(longest8192, short512);
        EXPECT_LT(chainDifference, 0.01f);
        for (int32 block : {8193, 16384, 65536}) {
            SCOPED_TRACE(block);
            const std::vector<float> out =
                renderInBlocks(*module, info, rate, block, left, right, changes);
            EXPECT_LE(largestDifference(out, short512), 2.f * chainDifference);
            // Cut where the changes lie, these blocks reach the chain in 8192-sample pieces.
            if (block % 8192 == 0) {
                EXPECT_EQ(out, longest8192);
            }
        }
    }
}

namespace {

// One stereo block through the processor as a host calls it, with the plug-in's changes;
// answers the output's silence flags.
uint64 processForFlags(vlk::host::Plugin& plugin, float** in, float** out, int32 n)
{
    StereoBlock block(in, out, n, &plugin.inputChanges(), nullptr);
    block.outBus.silenceFlags = 0x5a; // left over from an earlier block of a host's
    EXPECT_EQ(plugin.processor()->process(block.data), kResultOk);
    plugin.inputChanges().clear();
    return block.outBus.silenceFlags;
}

} // namespace

// After a burst the reverb rings and the filters' float state settles into a tiny limit cycle
// that never dies out. Once the input has been exactly zero for longer than the tail the host is
// told (a stated figure: the longest reverb response at the slowest chain rate, its delay and the
// settling after it), the output is exact silence, flagged so, until the input sounds again;
// before that point, and after it, the output is what the amplifier itself plays, bit for bit.
TEST_F(BundleTest, SilentInputPastTheTailGivesExactSilence)
{
    // The reverb at its longest: full level, the long response, the high-quality mode.
    const std::vector<std::pair<ParamID, double>> longestReverb = {{14, 1.0}, {13, 1.0}, {15, 1.0}};
    auto with = [&](std::vector<std::pair<ParamID, double>> more) {
        more.insert(more.begin(), longestReverb.begin(), longestReverb.end());
        return more;
    };
    const struct
    {
        const char* name;
        std::vector<std::pair<ParamID, double>> settings;
    } settings[] = {
        {"factory", {}},
        {"longest reverb", longestReverb},
        {"longest reverb, drive", with({{10, 1.0}})},
        {"longest reverb, no cabinet", with({{17, 0.0}})},
    };
    // The tail the plug-in reports: 3588 ms (the README's "about 3.6 s"), in samples of each
    // rate.
    const struct
    {
        double rate;
        size_t tail;
    } rates[] = {{44100.0, 158230}, {96000.0, 344448}};
    constexpr int32 kBlock = 512;
    for (const auto& [rate, tail] : rates) {
        for (const auto& setting : settings) {
            SCOPED_TRACE(std::string(setting.name) + " at " + std::to_string(rate));
            std::string error;
            auto plugin = vlk::host::Plugin::create(*module, info, error);
            ASSERT_TRUE(plugin) << error;
            ASSERT_TRUE(plugin->start(rate, kBlock, error)) << error;
            EXPECT_EQ(plugin->processor()->getTailSamples(), tail);
            // The amplifier without a host, set up as the bundle sets it up.
            CVellicorClean direct;
            direct.initialize();
            direct.m_sampleRate = static_cast<int>(rate);
            direct.prepareForPlay();
            direct.prepareForPlay();
            for (const auto& [id, value] : setting.settings) {
                plugin->inputChanges().add(id, 0, value);
                direct.setNormalizedParameter(id, static_cast<float>(value), false);
            }

            // A 0.5 s burst, silence for the tail and a margin, then sound again.
            const auto burst = static_cast<size_t>(rate / 2);
            const size_t silentUntil = burst + tail + static_cast<size_t>(rate / 4);
            const size_t frames = silentUntil + static_cast<size_t>(rate / 10);
            std::vector<float> left = pluckedNotes(rate, frames, 0);
            std::vector<float> right = pluckedNotes(rate, frames, 1);
            std::fill(left.begin() + burst, left.begin() + silentUntil, 0.f);
            std::fill(right.begin() + burst, right.begin() + silentUntil, 0.f);
            size_t lastSound = burst - 1;
            while (left[lastSound] == 0.f && right[lastSound] == 0.f)
                --lastSound;
            const size_t silentFrom = lastSound + 1 + tail;

            std::vector<float> outL(frames), outR(frames), ampL(frames), ampR(frames);
            std::vector<float> inL = left, inR = right;
            bool ampRings = false;
            for (size_t done = 0; done < frames; done += kBlock) {
                const auto n = static_cast<int32>(std::min<size_t>(kBlock, frames - done));
                float* in[2] = {left.data() + done, right.data() + done};
                float* out[2] = {outL.data() + done, outR.data() + done};
                const uint64 flags = processForFlags(*plugin, in, out, n);
                float* ampIn[2] = {inL.data() + done, inR.data() + done};
                float* ampOut[2] = {ampL.data() + done, ampR.data() + done};
                ASSERT_TRUE(direct.processVSTAudioBuffer(ampIn, ampOut, 2, n));
                const bool pastTail = done >= silentFrom && done + n <= silentUntil;
                ASSERT_EQ(flags, pastTail ? 3u : 0u) << "block at " << done;
                for (int32 i = 0; i < n; ++i)
                    ampRings = ampRings || (done + i >= silentFrom && done + i < silentUntil &&
                                            ampL[done + i] != 0.f);
            }
            EXPECT_TRUE(ampRings) << "the amplifier itself stays silent: nothing to test";
            for (size_t i = 0; i < frames; ++i) {
                const bool silenced = i >= silentFrom && i < silentUntil;
                ASSERT_EQ(outL[i], silenced ? 0.f : ampL[i]) << "left, sample " << i;
                ASSERT_EQ(outR[i], silenced ? 0.f : ampR[i]) << "right, sample " << i;
            }
            // Up to the cut the output still sounds, and what it loses there lies below -80 dBFS.
            float lastPeak = 0.f;
            for (size_t i = silentFrom - kBlock; i < silentFrom; ++i)
                lastPeak = std::max(lastPeak, std::fabs(outL[i]));
            EXPECT_GT(lastPeak, 0.f);
            EXPECT_LT(lastPeak, 1e-4f);
        }
    }
}

// Hosts reuse their bus records from block to block: each way of writing the output writes the
// bus's silence flags too, as what it wrote is. After 400 silent blocks at 44.1 kHz (flags set)
// the processor is refused its activation (a set-up made while active at a rate it cannot run
// at, or none accepted at all); it passes a sine through, unflagged, and silence flagged. Active
// and given no input, it writes flagged silence.
TEST_F(BundleTest, EveryWayOfWritingTheOutputWritesItsSilenceFlags)
{
    constexpr int32 kBlock = 512;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    auto sine = [&] {
        for (int32 i = 0; i < kBlock; ++i)
            inL[static_cast<size_t>(i)] = 0.3f * std::sin(0.05f * static_cast<float>(i));
        std::fill(inR.begin(), inR.end(), 0.1f);
    };
    for (bool neverAccepted : {false, true}) {
        SCOPED_TRACE(neverAccepted ? "no set-up accepted" : "set-up made while active");
        std::string error;
        auto p = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(p) << error;
        StereoBlock block(in, out, kBlock, &p->inputChanges(), nullptr);
        ProcessSetup at32{kRealtime, kSample32, kBlock, 32000.0};
        if (neverAccepted) {
            EXPECT_EQ(p->processor()->setupProcessing(at32), kResultFalse);
        } else {
            ASSERT_TRUE(p->start(44100.0, kBlock, error)) << error;
            std::fill(inL.begin(), inL.end(), 0.f);
            std::fill(inR.begin(), inR.end(), 0.f);
            for (int k = 0; k < 400; ++k)
                ASSERT_EQ(p->processor()->process(block.data), kResultOk);
            ASSERT_EQ(block.outBus.silenceFlags, 3u);
            EXPECT_EQ(p->processor()->setupProcessing(at32), kResultOk);
            p->stop();
        }
        EXPECT_EQ(p->component()->setActive(true), kResultFalse);
        block.outBus.silenceFlags = 3;
        sine();
        ASSERT_EQ(p->processor()->process(block.data), kResultOk);
        EXPECT_EQ(outL, inL);
        EXPECT_EQ(outR, inL);
        EXPECT_EQ(block.outBus.silenceFlags, 0u);

        // No input bus: silence, flagged.
        block.outBus.silenceFlags = 0;
        block.data.numInputs = 0;
        block.data.inputs = nullptr;
        ASSERT_EQ(p->processor()->process(block.data), kResultOk);
        EXPECT_EQ(outL, std::vector<float>(kBlock, 0.f));
        EXPECT_EQ(block.outBus.silenceFlags, 3u);
    }

    ASSERT_TRUE(start(44100.0, kBlock));
    StereoBlock noInput(nullptr, out, kBlock, &plugin->inputChanges(), nullptr);
    noInput.data.numInputs = 0;
    noInput.data.inputs = nullptr;
    std::fill(outL.begin(), outL.end(), 99.f);
    ASSERT_EQ(plugin->processor()->process(noInput.data), kResultOk);
    EXPECT_EQ(outL, std::vector<float>(kBlock, 0.f));
    EXPECT_EQ(noInput.outBus.silenceFlags, 3u);
}

// A conformance host's order of set-ups: the processor inactive, each rate in turn set up and,
// where that is accepted, activated for a block; last, after refused set-ups, an activation. A
// refused set-up changes nothing (not the latency, the tail, nor what the host is told): the last
// accepted one stays in force, and the activation takes it.
TEST_F(BundleTest, ARefusedSetUpLeavesTheLastAcceptedInForce)
{
    RestartLog log;
    plugin->controller()->setComponentHandler(&log);
    IAudioProcessor* p = plugin->processor();
    IComponent* c = plugin->component();
    ASSERT_TRUE(start(44100.0));
    plugin->stop();
    const struct
    {
        double rate;
        bool accepted;
    } steps[] = {{22050.0, false},  {32000.0, false},  {44100.0, true},     {48000.0, true},
                 {88200.0, true},   {96000.0, true},   {192000.0, true},    {384000.0, false},
                 {1234.5678, false}, {12345.678, false}, {123456.78, false}, {1234567.8, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.rate);
        const uint32 latency = p->getLatencySamples();
        const uint32 tail = p->getTailSamples();
        log.restarts.clear();
        ProcessSetup setup{kRealtime, kSample32, 512, s.rate};
        ASSERT_EQ(p->setupProcessing(setup), s.accepted ? kResultOk : kResultFalse);
        if (!s.accepted) {
            EXPECT_EQ(p->getLatencySamples(), latency);
            EXPECT_EQ(p->getTailSamples(), tail);
            EXPECT_EQ(log.restarts, std::vector<int32>{});
            continue;
        }
        ASSERT_EQ(c->setActive(true), kResultOk);
        Block b(512);
        EXPECT_EQ(run(b), kResultOk);
        EXPECT_EQ(c->setActive(false), kResultOk);
    }
    ASSERT_EQ(c->setActive(true), kResultOk);
    EXPECT_EQ(p->getLatencySamples(), 83u);
    EXPECT_EQ(p->getTailSamples(), 688896u);
    const std::vector<float> played = renderActive(*plugin, 20);
    c->setActive(false);
    plugin->controller()->setComponentHandler(nullptr);

    std::string error;
    auto fresh = vlk::host::Plugin::create(*module, info, error);
    ASSERT_TRUE(fresh) << error;
    EXPECT_EQ(played, renderAt(*fresh, 192000.0, 20));
}

// A set-up made while active takes effect at the next activation. Until then the plug-in runs at
// the rate it was activated with, and the tail, and the silence after it, are that rate's: at
// 192 kHz the long reverb at its highest level still sounds well past the 0.824 s that the tail
// at 44.1 kHz would allow.
TEST_F(BundleTest, ASetUpWhileActiveWaitsForTheNextActivation)
{
    constexpr double kRate = 192000.0;
    constexpr int32 kBlock = 512;
    const auto burst = static_cast<size_t>(kRate / 2);
    const size_t frames = 3 * burst / kBlock * kBlock;
    std::vector<float> left = pluckedNotes(kRate, frames, 0);
    std::fill(left.begin() + static_cast<std::ptrdiff_t>(burst), left.end(), 0.f);
    const std::vector<float> right = left;
    auto play = [&](vlk::host::Plugin& p, bool setUpWhileActive) {
        std::string error;
        EXPECT_TRUE(p.start(kRate, kBlock, error)) << error;
        for (ParamID id : {13u, 14u, 15u}) // long reverb, at its highest level, high quality
            p.inputChanges().add(id, 0, 1.0);
        std::vector<float> inL = left, inR = right, outL(frames), outR(frames);
        for (size_t done = 0; done < frames; done += kBlock) {
            float* in[2] = {inL.data() + done, inR.data() + done};
            float* out[2] = {outL.data() + done, outR.data() + done};
            EXPECT_EQ(p.process(in, 2, out, 2, kBlock), kResultOk);
            // Right after the burst.
            if (setUpWhileActive && done < burst && done + kBlock >= burst) {
                ProcessSetup at44{kRealtime, kSample32, kBlock, 44100.0};
                EXPECT_EQ(p.processor()->setupProcessing(at44), kResultOk);
                EXPECT_EQ(p.processor()->getTailSamples(), 688896u);
                EXPECT_EQ(p.processor()->getLatencySamples(), 83u);
            }
        }
        return outL;
    };
    std::string error;
    auto steady = vlk::host::Plugin::create(*module, info, error);
    ASSERT_TRUE(steady) << error;
    const std::vector<float> unmoved = play(*steady, false);
    const std::vector<float> moved = play(*plugin, true);
    const size_t cut = burst + 158230;
    ASSERT_TRUE(std::any_of(unmoved.begin() + static_cast<std::ptrdiff_t>(cut), unmoved.end(),
                            [](float v) { return v != 0.f; }));
    EXPECT_EQ(moved, unmoved);

    IComponent* c = plugin->component();
    plugin->processor()->setProcessing(false);
    ASSERT_EQ(c->setActive(false), kResultOk);
    ASSERT_EQ(c->setActive(true), kResultOk);
    EXPECT_EQ(plugin->processor()->getTailSamples(), 158230u);
    EXPECT_EQ(plugin->processor()->getLatencySamples(), 0u);
    c->setActive(false);

    // A host that never set up an inactive processor: the set-up it makes while active is the
    // one accepted, and stays in force after a refused one.
    auto late = vlk::host::Plugin::create(*module, info, error);
    ASSERT_TRUE(late) << error;
    IComponent* lc = late->component();
    ASSERT_EQ(lc->setActive(true), kResultOk);
    ProcessSetup at48{kRealtime, kSample32, kBlock, 48000.0};
    EXPECT_EQ(late->processor()->setupProcessing(at48), kResultOk);
    EXPECT_EQ(late->processor()->getTailSamples(), 158230u);
    lc->setActive(false);
    ProcessSetup at32{kRealtime, kSample32, kBlock, 32000.0};
    EXPECT_EQ(late->processor()->setupProcessing(at32), kResultFalse);
    ASSERT_EQ(lc->setActive(true), kResultOk);
    EXPECT_EQ(late->processor()->getTailSamples(), 172224u);
    lc->setActive(false);
}

// A host's order seen in the field: processing and activation before any set-up (the plug-in
// starts at 44.1 kHz), a set-up while active, then an activation again without a deactivation.
// That activation takes the set-up, as deactivating and activating would: the output is a fresh
// instance's at that rate, and the latency that rate's, announced where it changed. A set-up at a
// rate the amplifier cannot run at is refused there, as at any activation: the processor is
// inactive, passes input channel 0 through and takes the next set-up. Activating again with
// nothing new, or with the rate in force set up again, changes nothing.
TEST_F(BundleTest, AnActivationWhileActiveTakesTheSetUpMadeSince)
{
    constexpr int32 kBlock = 256;
    const struct
    {
        double rate;
        bool runs;
        uint32 latency;
    } cases[] = {{48000.0, true, 0}, {96000.0, true, 41}, {22050.0, false, 0}};
    // Blocks of the test signal, no parameter changes; channel 0 of every block.
    auto play = [](vlk::host::Plugin& p, int blocks) {
        std::vector<float> all;
        for (int k = 0; k < blocks; ++k) {
            Block b(kBlock);
            EXPECT_EQ(p.process(b.in, 2, b.out, 2, kBlock), kResultOk);
            all.insert(all.end(), b.outL.begin(), b.outL.end());
        }
        return all;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        std::string error;
        auto p = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(p) << error;
        RestartLog log;
        p->controller()->setComponentHandler(&log);
        IComponent* component = p->component();
        IAudioProcessor* processor = p->processor();
        for (BusDirection dir : {kInput, kOutput})
            component->activateBus(kAudio, dir, 0, true);
        processor->setProcessing(true);
        ASSERT_EQ(component->setActive(true), kResultOk);
        play(*p, 10);
        ProcessSetup setup{kRealtime, kSample32, kBlock, c.rate};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(component->setActive(true), c.runs ? kResultOk : kResultFalse);
        EXPECT_EQ(processor->getLatencySamples(), c.latency);
        EXPECT_EQ(log.restarts, c.latency ? std::vector<int32>{kLatencyChanged}
                                          : std::vector<int32>{});
        log.restarts.clear();
        double playsAt = c.rate;
        if (!c.runs) {
            Block b(kBlock);
            ASSERT_EQ(p->process(b.in, 2, b.out, 2, kBlock), kResultOk);
            EXPECT_EQ(b.outL, b.inL);
            EXPECT_EQ(b.outR, b.inL);
            playsAt = 48000.0;
            ProcessSetup at48{kRealtime, kSample32, kBlock, playsAt};
            ASSERT_EQ(processor->setupProcessing(at48), kResultOk);
            ASSERT_EQ(component->setActive(true), kResultOk);
        }
        std::vector<float> played = play(*p, 10);
        ProcessSetup again{kRealtime, kSample32, kBlock, playsAt};
        ASSERT_EQ(processor->setupProcessing(again), kResultOk);
        ASSERT_EQ(component->setActive(true), kResultOk);
        const std::vector<float> more = play(*p, 5);
        ASSERT_EQ(component->setActive(true), kResultOk);
        const std::vector<float> last = play(*p, 5);
        played.insert(played.end(), more.begin(), more.end());
        played.insert(played.end(), last.begin(), last.end());
        EXPECT_EQ(log.restarts, std::vector<int32>{});
        processor->setProcessing(false);
        component->setActive(false);
        p->controller()->setComponentHandler(nullptr);

        auto fresh = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(fresh) << error;
        ProcessSetup at{kRealtime, kSample32, kBlock, playsAt};
        ASSERT_EQ(fresh->processor()->setupProcessing(at), kResultOk);
        for (BusDirection dir : {kInput, kOutput})
            fresh->component()->activateBus(kAudio, dir, 0, true);
        ASSERT_EQ(fresh->component()->setActive(true), kResultOk);
        fresh->processor()->setProcessing(true);
        EXPECT_TRUE(played == play(*fresh, 20)) << "not what a fresh instance plays";
        fresh->processor()->setProcessing(false);
        fresh->component()->setActive(false);
    }
}
