// The amplifier's processing speed: seconds of audio per CPU second ("x_realtime") for one
// instance, and the worst time of a single block, a reverb rebuild included.
#include "VellicorClean.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace benchsupport;

// Arguments: host rate, block length, reverb level in thousandths, half-rate (1) or quarter-rate
// (0) reverb.
void BM_Amp(benchmark::State &state) {
    const int rate = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    auto amp = makeAmp(rate, static_cast<float>(state.range(2)) / 1000.0f, state.range(3) != 0);
    const std::vector<float> in = guitarSecond(rate);
    std::vector<float> left(static_cast<size_t>(block)), right(left);
    size_t pos = 0;
    // The first block builds the reverb; keep it out of the steady-state figure.
    float *warm[2] = {const_cast<float *>(in.data()), const_cast<float *>(in.data())};
    float *out[2] = {left.data(), right.data()};
    amp->processVSTAudioBuffer(warm, out, 2, block);
    for (auto _ : state) {
        if (pos + static_cast<size_t>(block) > in.size())
            pos = 0;
        float *inputs[2] = {const_cast<float *>(in.data() + pos),
                            const_cast<float *>(in.data() + pos)};
        amp->processVSTAudioBuffer(inputs, out, 2, block);
        benchmark::DoNotOptimize(left.data());
        pos += static_cast<size_t>(block);
    }
    const double seconds = static_cast<double>(state.iterations()) * block / rate;
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Amp)
    ->ArgNames({"rate", "block", "reverb_milli", "hq"})
    ->Args({48000, 256, 20, 1})
    ->Args({48000, 256, 20, 0})
    ->Args({48000, 256, 0, 1})
    ->Args({96000, 256, 20, 1})
    ->Args({48000, 32, 20, 1})
    ->Args({48000, 1024, 20, 1})
    ->Args({44100, 256, 20, 1})
    ->Args({192000, 256, 20, 1});

// Worst single 256-sample block at 48 kHz: every iteration switches the reverb type, so the
// block also decimates the stored response and transforms its partitions.
void BM_AmpWorstBlockWithRebuild(benchmark::State &state) {
    auto amp = makeAmp(48000, 0.02f);
    const std::vector<float> in = guitarSecond(48000);
    std::vector<float> left(256), right(256);
    float *inputs[2] = {const_cast<float *>(in.data()), const_cast<float *>(in.data())};
    float *out[2] = {left.data(), right.data()};
    double worst = 0;
    int type = 0;
    for (auto _ : state) {
        amp->setParameterValue(kReverbType, static_cast<float>(type ^= 1));
        const auto t0 = std::chrono::steady_clock::now();
        amp->processVSTAudioBuffer(inputs, out, 2, 256);
        const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
        worst = std::max(worst, dt.count());
    }
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["block_ms_budget"] = 256.0 / 48.0;
}
BENCHMARK(BM_AmpWorstBlockWithRebuild)->Iterations(50);

// Worst single block in steady state (no rebuild), over ten seconds of audio.
void BM_AmpWorstBlockSteady(benchmark::State &state) {
    auto amp = makeAmp(48000, 0.02f);
    const std::vector<float> in = guitarSecond(48000);
    std::vector<float> left(256), right(256);
    float *out[2] = {left.data(), right.data()};
    double worst = 0;
    for (auto _ : state) {
        for (size_t pos = 0; pos + 256 <= in.size() * 10; pos += 256) {
            const size_t at = pos % (in.size() - 256);
            float *inputs[2] = {const_cast<float *>(in.data() + at),
                                const_cast<float *>(in.data() + at)};
            const auto t0 = std::chrono::steady_clock::now();
            amp->processVSTAudioBuffer(inputs, out, 2, 256);
            const std::chrono::duration<double> dt = std::chrono::steady_clock::now() - t0;
            if (pos > 0)
                worst = std::max(worst, dt.count());
        }
    }
    state.counters["worst_ms"] = worst * 1e3;
}
BENCHMARK(BM_AmpWorstBlockSteady)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
