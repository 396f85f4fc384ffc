// Cost per sample of the DSP library's blocks, on 256-sample blocks of noise.
// The "per_sample" counter is the time per input sample.
#include "filtering.h"
#include "stack.h"
#include "tube.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 256;

std::vector<float> noise(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& s : v)
        s = dist(rng);
    return v;
}

void perSample(benchmark::State& state, int samplesPerIteration)
{
    state.counters["per_sample"] = benchmark::Counter(
        static_cast<double>(samplesPerIteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Runs an in-place block process on a fresh copy of the same noise each iteration.
template <typename Process> void inPlace(benchmark::State& state, Process process)
{
    const std::vector<float> source = noise(kBlock);
    std::vector<float> block(kBlock);
    for (auto _ : state) {
        std::memcpy(block.data(), source.data(), sizeof(float) * kBlock);
        process(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    perSample(state, kBlock);
}

void BM_RCfiltLowPass(benchmark::State& state)
{
    RCfilt f;
    f.Init(true, 44100, 10000);
    inPlace(state, [&](float* x, int n) { f.Apply(x, n); });
}

void BM_RCfiltHighPass(benchmark::State& state)
{
    RCfilt f;
    f.Init(false, 44100, 80);
    inPlace(state, [&](float* x, int n) { f.Apply(x, n); });
}

// A cascade of stable resonant sections (poles at radius 0.95, spread in angle), unity section
// gains and a final gain, like the cabinet tables.
void BM_Sos(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    std::vector<float> coeffs(6 * sections), gains(sections + 1, 1.0f);
    for (int s = 0; s < sections; ++s) {
        const double theta = 0.1 + 2.9 * s / sections;
        const float c[6] = {1.0f, 0.3f, -0.4f, 1.0f, static_cast<float>(-1.9 * std::cos(theta)),
                            0.9025f};
        std::memcpy(&coeffs[6 * s], c, sizeof c);
    }
    gains[sections] = 0.05f;
    Sos f(sections, coeffs.data(), gains.data());
    inPlace(state, [&](float* x, int n) { f.SosApply(Frame(n, x, 44100)); });
}

void BM_IIR4(benchmark::State& state)
{
    float b[4] = {0.621259f, -1.77910f, 1.69899f, -0.541150f};
    float a[4] = {1.0f, -2.77754f, 2.56023f, -0.782678f};
    IIR f(b, a, 4);
    inPlace(state, [&](float* x, int n) { f.IIRApply(x, n); });
}

// Decimators: counted per input (high-rate) sample. Interpolators: per input (low-rate) sample
// and per output sample.
void BM_Resample(benchmark::State& state)
{
    const bool up = state.range(0) != 0;
    const int factor = static_cast<int>(state.range(1));
    Resample r;
    r.init(up, factor);
    std::vector<float> in = noise(kBlock), out(kBlock * factor);
    for (auto _ : state) {
        r.Apply(in.data(), out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perSample(state, kBlock);
    if (up)
        state.counters["per_output_sample"] = benchmark::Counter(
            static_cast<double>(kBlock * factor),
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(up ? "up" : "down");
}

void BM_Tube(benchmark::State& state)
{
    tube t;
    t.init(static_cast<t_tube>(state.range(0)));
    state.SetLabel(state.range(0) == ECC ? "ECC" : "EL");
    // Spread the inputs over the curve's working range, as a driven stage sees them.
    const float drive = state.range(0) == ECC ? 3.0f : 10.0f;
    const std::vector<float> source = noise(kBlock);
    std::vector<float> block(kBlock);
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            block[i] = drive * source[i];
        t.Apply(block.data(), kBlock);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    perSample(state, kBlock);
}

void BM_Stack(benchmark::State& state)
{
    Stack s;
    s.init(0.5f, 0.5f, 0.5f, 44100);
    inPlace(state, [&](float* x, int n) { s.Apply(Frame(n, x, 44100)); });
}

void BM_StackUpdate(benchmark::State& state)
{
    Stack s;
    s.init(0.5f, 0.5f, 0.5f, 44100);
    float knob = 0.0f;
    for (auto _ : state) {
        knob = knob < 1.0f ? knob + 0.01f : 0.0f;
        s.Update(knob, 0.5f, 1.0f - knob);
        benchmark::DoNotOptimize(s.getB());
    }
}

} // namespace

BENCHMARK(BM_RCfiltLowPass);
BENCHMARK(BM_RCfiltHighPass);
BENCHMARK(BM_Sos)->Arg(5)->Arg(25);
BENCHMARK(BM_IIR4);
BENCHMARK(BM_Resample)->Args({0, 2})->Args({0, 4})->Args({1, 2})->Args({1, 4});
BENCHMARK(BM_Tube)->Arg(ECC)->Arg(EL);
BENCHMARK(BM_Stack);
BENCHMARK(BM_StackUpdate);

BENCHMARK_MAIN();
