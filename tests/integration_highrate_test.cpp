// The amplifier at 88.2 to 192 kHz through the built bundle. There it decimates the host's input
// by M = 2 or 4, runs its chain at the base rate (44.1 or 48 kHz) and interpolates back. A host
// that shifts the output by the reported latency must find it where the base-rate rendering of
// the same input is, and the output must keep the base rate's ceiling of full scale.
#include "integration_support.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vlk::test;

namespace {

struct HighRate
{
    const char* name;
    double rate;
    double baseRate;
};

const HighRate kHighRates[] = {{"r88200", 88200.0, 44100.0},
                               {"r96000", 96000.0, 48000.0},
                               {"r176400", 176400.0, 44100.0},
                               {"r192000", 192000.0, 48000.0}};

std::string nameOf(const testing::TestParamInfo<HighRate>& p)
{
    return p.param.name;
}

// A logarithmic sine sweep of peak `level` from f0 to f1 Hz over `seconds`, sampled at `rate`.
// The same sweep at two rates holds the same sound at the same times.
std::vector<float> sweep(double rate, double seconds, double level, double f0, double f1)
{
    const auto n = static_cast<size_t>(rate * seconds);
    const double k = std::log(f1 / f0);
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double phase = 2.0 * M_PI * f0 * seconds / k * (std::exp(k * t / seconds) - 1.0);
        x[i] = static_cast<float>(level * std::sin(phase));
    }
    return x;
}

using Changes = std::vector<std::pair<ParamID, ParamValue>>;

struct Rendering
{
    std::vector<float> left, right;
    uint32 latency = 0; // as reported after the set-up
};

// `in` on both input channels through a fresh instance set up at `rate`, in blocks of `block`,
// with `changes` at the start of the first block and the bypass set to each value of `bypass`
// from its sample on (a block up to the plug-in's longest takes it at its start, a longer one at
// its offset).
Rendering render(vlk::host::Module& module, const vlk::host::ClassInfo& info, double rate,
                 const std::vector<float>& in, const Changes& changes = {}, size_t block = 512,
                 const std::vector<std::pair<size_t, double>>& bypass = {})
{
    Rendering r;
    std::string error;
    auto plugin = vlk::host::Plugin::create(module, info, error);
    EXPECT_TRUE(plugin) << error;
    if (!plugin || !plugin->start(rate, static_cast<int32>(block), error)) {
        ADD_FAILURE() << error;
        return r;
    }
    r.latency = plugin->processor()->getLatencySamples();
    for (const auto& [id, value] : changes)
        plugin->inputChanges().add(id, 0, value);
    r.left.resize(in.size());
    r.right.resize(in.size());
    for (size_t pos = 0; pos < in.size(); pos += block) {
        const size_t n = std::min(block, in.size() - pos);
        for (const auto& [at, value] : bypass)
            if (at >= pos && at < pos + n)
                plugin->inputChanges().add(0x808, static_cast<int32>(at - pos), value);
        float* inputs[2] = {const_cast<float*>(in.data() + pos),
                            const_cast<float*>(in.data() + pos)};
        float* outputs[2] = {r.left.data() + pos, r.right.data() + pos};
        EXPECT_EQ(plugin->process(inputs, 2, outputs, 2, static_cast<int32>(n)), kResultOk);
    }
    return r;
}

// Normalised correlation of high[k * m + lag] with base[k] over the base samples both cover.
double correlation(const std::vector<float>& high, const std::vector<float>& base, size_t m,
                   size_t lag)
{
    double hb = 0.0, hh = 0.0, bb = 0.0;
    for (size_t k = 0; k < base.size() && k * m + lag < high.size(); ++k) {
        const double h = high[k * m + lag], b = base[k];
        hb += h * b;
        hh += h * h;
        bb += b * b;
    }
    return hh > 0.0 && bb > 0.0 ? hb / std::sqrt(hh * bb) : 0.0;
}

class HighRateBundle : public BundleTest, public testing::WithParamInterface<HighRate>
{
};

// The output, shifted back by the reported latency and taken at every M-th sample, is the
// base-rate output: the best alignment over 0 to 240 host samples lies within one base-rate
// sample of the reported figure, and there the two renderings are the same sound.
TEST_P(HighRateBundle, ReportedLatencyLinesTheOutputUpWithTheBaseRate)
{
    const HighRate& r = GetParam();
    const auto m = static_cast<size_t>(std::lround(r.rate / r.baseRate));
    const double seconds = 0.5, level = 0.25, f0 = 60.0, f1 = 5000.0;
    const Rendering base =
        render(*module, info, r.baseRate, sweep(r.baseRate, seconds, level, f0, f1));
    const Rendering high = render(*module, info, r.rate, sweep(r.rate, seconds, level, f0, f1));
    ASSERT_FALSE(base.left.empty());
    ASSERT_FALSE(high.left.empty());
    EXPECT_EQ(base.latency, 0u);

    size_t best = 0;
    double bestCorrelation = -1.0;
    for (size_t lag = 0; lag <= 240; ++lag) {
        const double c = correlation(high.left, base.left, m, lag);
        if (c > bestCorrelation) {
            bestCorrelation = c;
            best = lag;
        }
    }
    const double reported = high.latency;
    EXPECT_LT(std::fabs(static_cast<double>(best) - reported), static_cast<double>(m))
        << "the output lags by " << best << " host samples, the plug-in reports " << reported;
    EXPECT_GT(correlation(high.left, base.left, m, high.latency), 0.999);
}

// A hot sweep over the guitar's range and beyond, clean and driven hard (drive volume at its top,
// so that the drive channel reaches the limit too): the chain limits to +-1 at the base rate,
// and the interpolation back to the host rate must not overshoot that.
TEST_P(HighRateBundle, OutputNeverExceedsFullScale)
{
    const HighRate& r = GetParam();
    ParamID gainDrive = 0;
    std::string error;
    ASSERT_TRUE(plugin->findParameter("Gain Drive", gainDrive, error)) << error;
    const struct
    {
        const char* name;
        Changes changes;
    } settings[] = {
        {"factory", {}},
        {"drive 40",
         {{10, 1.0}, // drive channel
          {gainDrive, plugin->controller()->plainParamToNormalized(gainDrive, 40.0)},
          {12, 1.0}}}, // drive volume 2
    };
    const std::vector<float> in = sweep(r.rate, 1.0, 0.5, 40.0, 16000.0);
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        const Rendering out = render(*module, info, r.rate, in, s.changes);
        float peak = 0.0f;
        for (const std::vector<float>* channel : {&out.left, &out.right})
            for (float v : *channel)
                peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, 1.0f);
        // The sweep drives the chain into its limit, so the ceiling is reached, not avoided.
        EXPECT_GT(peak, 0.99f);
    }
}

// Bypassed, the input comes out delayed by the reported latency, as the processed output is, so
// that a host compensating the latency keeps the track in place when bypass switches. Impulses
// bypassed from the first block on, across block ends, inside a long block handed over in pieces,
// in place, in blocks shorter than the delay, and processed just before bypass switches on: each
// lands at its index plus the latency.
TEST_P(HighRateBundle, BypassedImpulseLandsAtItsIndexPlusTheLatency)
{
    const HighRate& r = GetParam();
    ASSERT_TRUE(start(r.rate, 20000));
    const auto latency = static_cast<size_t>(plugin->processor()->getLatencySamples());
    ASSERT_EQ(latency, r.rate > 100000.0 ? 83u : 41u);
    const struct
    {
        int32 frames;
        double bypass; // at the block's start; -1 for no change
        std::vector<size_t> impulses;
        bool inPlace;
    } blocks[] = {
        {512, 1.0, {100}, false},          {512, -1, {500}, false},
        {20000, -1, {8190, 19990}, false}, {64, -1, {3}, true},
        {16, -1, {5}, false},              {64, -1, {}, false},
        {64, -1, {}, false},               {512, 0.0, {500}, false},
        {512, 1.0, {}, false},
    };
    std::vector<float> heard[2];
    bool bypassed = false;
    size_t checked = 0;
    for (const auto& b : blocks) {
        const size_t t0 = heard[0].size();
        const auto n = static_cast<size_t>(b.frames);
        std::vector<float> x[2] = {std::vector<float>(n, 0.f), std::vector<float>(n, 0.f)};
        for (size_t i : b.impulses) {
            x[0][i] = 1.f;
            x[1][i] = -0.5f;
        }
        for (int c = 0; c < 2; ++c)
            heard[c].insert(heard[c].end(), x[c].begin(), x[c].end());
        std::vector<float> y[2] = {std::vector<float>(n, 99.f), std::vector<float>(n, 99.f)};
        float* in[2] = {x[0].data(), x[1].data()};
        float* out[2] = {y[0].data(), y[1].data()};
        if (b.bypass >= 0.0) {
            plugin->inputChanges().add(0x808, 0, b.bypass);
            bypassed = b.bypass >= 0.5;
        }
        ASSERT_EQ(plugin->process(in, 2, b.inPlace ? in : out, 2, b.frames), kResultOk);
        if (!bypassed)
            continue;
        for (int c = 0; c < 2; ++c) {
            const float* got = b.inPlace ? x[c].data() : y[c].data();
            for (size_t i = 0; i < n; ++i) {
                const size_t t = t0 + i;
                ASSERT_EQ(got[i], t >= latency ? heard[c][t - latency] : 0.f)
                    << "channel " << c << ", sample " << t;
                checked += got[i] != 0.f;
            }
        }
    }
    // Every impulse but the processed one's came out bypassed: the first four blocks' five, the
    // 16-sample block's and the one processed just before bypass switched on, on two channels.
    EXPECT_EQ(checked, 2u * 7u);
}

// A steady 1 kHz sine at 0.25 with bypass switched on, then off 50 ms later, in blocks of several
// lengths. Bypassed, the output is the input delayed by the latency; processed, the amplifier's
// output. Where bypass switches off, the amplifier takes over at once: nowhere near a switch is
// there a run of more than 4 samples below 1 % of the lower of the two steady levels (a steady
// sine spends at most one sample there at each zero crossing). No step between two samples is
// larger than three times the largest step of either steady signal: the amplifier resumes from
// the filter states it had when bypass switched on, as at every rate, and settles from there.
// At the switch itself the output moves from one signal to the other, each within its own
// level: the step there is at most that largest step plus the two steady peaks.
TEST_P(HighRateBundle, BypassSwitchesWithoutAGap)
{
    const HighRate& r = GetParam();
    std::vector<float> in(static_cast<size_t>(0.25 * r.rate));
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 1000.0 * i / r.rate));
    const size_t on = static_cast<size_t>(0.1 * r.rate) + 37;
    const size_t off = on + static_cast<size_t>(0.05 * r.rate) + 11;

    // The steady signals over the 20 ms before bypass switches on.
    const Rendering steady = render(*module, info, r.rate, in);
    const std::vector<float>& processed = steady.left;
    const size_t latency = steady.latency;
    ASSERT_GT(latency, 0u);
    const auto dry = [&](size_t t) { return t >= latency ? in[t - latency] : 0.f; };
    double peakDry = 0.0, peakProcessed = 0.0, largestStep = 0.0;
    for (size_t t = on - static_cast<size_t>(0.02 * r.rate); t < on; ++t) {
        peakDry = std::max(peakDry, std::fabs(static_cast<double>(dry(t))));
        peakProcessed = std::max(peakProcessed, std::fabs(static_cast<double>(processed[t])));
        largestStep = std::max({largestStep, std::fabs(static_cast<double>(dry(t) - dry(t - 1))),
                                std::fabs(static_cast<double>(processed[t] - processed[t - 1]))});
    }
    const double floor = 0.01 * std::min(peakDry, peakProcessed);
    ASSERT_GT(floor, 1e-4);

    for (size_t block : {size_t{1}, size_t{64}, size_t{512}, size_t{20000}}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        const std::vector<float> y =
            render(*module, info, r.rate, in, {}, block, {{on, 1.0}, {off, 0.0}}).left;
        for (size_t at : {on, off}) {
            const size_t t0 = block > 8192 ? at : at - at % block;
            SCOPED_TRACE(at == on ? "switched on" : "switched off");
            size_t run = 0, longest = 0;
            double worst = 0.0;
            for (size_t t = t0 - static_cast<size_t>(0.002 * r.rate);
                 t < t0 + static_cast<size_t>(0.01 * r.rate); ++t) {
                run = std::fabs(y[t]) < floor ? run + 1 : 0;
                longest = std::max(longest, run);
                const double step = std::fabs(static_cast<double>(y[t] - y[t - 1]));
                if (t == t0)
                    EXPECT_LE(step, largestStep + peakDry + peakProcessed) << "at the switch";
                else
                    worst = std::max(worst, step);
            }
            EXPECT_LE(longest, 4u);
            EXPECT_LE(worst, 3.0 * largestStep);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bundle, HighRateBundle, testing::ValuesIn(kHighRates), nameOf);

} // namespace
