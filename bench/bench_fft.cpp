// FFT package against FFTW (single precision, FFTW_MEASURE, one thread), and the partitioned
// convolution per block in the amplifier's reverb configurations.
//
// A transform "pair" is a forward and a backward transform in place (the pair multiplies the data
// by a known power of 2, taken out exactly every eight pairs, the same for both libraries).
// Google Benchmark lists every case; the ratio table at the end is measured separately, with the
// two libraries in alternating batches and the fastest batch of each kept, so that a busy machine
// disturbs both alike.
#include "fft.h"
#include "fft_filt.h"
#include "frame.h"

#include "bench_support.h"
#include "../tests/dsp_test_signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace benchsupport;

const int kSizes[] = {256, 1024, 4096, 8192};

// Benchmark arguments: size, real (0/1), Library.
void transformPairs(benchmark::State& state)
{
    auto t = makeTransform(static_cast<Library>(state.range(2)), state.range(1) != 0,
                           static_cast<int>(state.range(0)));
    for (auto _ : state) {
        t->runPairs(1);
        benchmark::ClobberMemory();
    }
}

// A decaying noise response of the given length, like a room's.
std::vector<float> reverbResponse(int length)
{
    std::vector<float> ir = dsptest::noise(length, 9);
    for (int i = 0; i < length; ++i)
        ir[i] *= std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(length));
    return ir;
}

// Apply per block: args taps, block length; lc = 8.
void convolutionApply(benchmark::State& state)
{
    const int taps = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    std::vector<float> ir = reverbResponse(taps);
    auto filter = std::make_unique<FFTFilt>();
    filter->Init_lc(ir.data(), taps, block, 8);
    if (!filter->initialised) {
        state.SkipWithError("Init_lc refused the configuration");
        return;
    }
    std::vector<float> signal = dsptest::noise(block * 64, 4);
    std::vector<float> buffer(block);
    size_t pos = 0;
    for (auto _ : state) {
        std::copy(signal.begin() + pos, signal.begin() + pos + block, buffer.begin());
        filter->Apply(Frame(block, buffer.data(), 22050));
        pos = (pos + block) % signal.size();
        benchmark::ClobberMemory();
    }
    state.counters["N"] = filter->fftSize;
    state.counters["partitions"] = taps / filter->partLen + 1;
    // The calls are uneven by design (the last slot of a block takes the remaining partitions and
    // the block's forward transform): the slowest of 20 blocks of calls, timed one by one.
    double slowest = 0.0;
    for (int call = 0; call < 20 * 8; ++call) {
        const auto start = std::chrono::steady_clock::now();
        filter->Apply(Frame(block, buffer.data(), 22050));
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        slowest = std::max(slowest, took.count());
    }
    state.counters["slowest_ns"] = slowest;
}

void convolutionInit(benchmark::State& state)
{
    const int taps = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    std::vector<float> ir = reverbResponse(taps);
    auto filter = std::make_unique<FFTFilt>();
    for (auto _ : state) {
        filter->Init_lc(ir.data(), taps, block, 8);
        benchmark::ClobberMemory();
    }
}

void printRatios()
{
#ifdef VLK_HAVE_FFTW
    std::printf("\nour time / FFTW time per transform pair (fastest of 40 alternating batches);\n"
                "FFTW in place like ours, and out of place (its faster form):\n");
    std::printf("%-7s %-8s %9s %9s %9s %9s %9s\n", "points", "kind", "ours ns", "in place",
                "ratio", "out of pl", "ratio");
    for (int size : kSizes) {
        for (bool real : {false, true}) {
            auto ours = makeTransform(kOurs, real, size);
            auto inPlace = makeTransform(kFftwInPlace, real, size);
            auto outOfPlace = makeTransform(kFftwOutOfPlace, real, size);
            const int count = std::max(8, 4000000 / (size * 10)); // about 100-200 us a batch
            BestBatch a(*ours, count), b(*inPlace, count), c(*outOfPlace, count);
            for (int round = 0; round < 40; ++round) {
                a.run();
                b.run();
                c.run();
            }
            std::printf("%-7d %-8s %9.0f %9.0f %9.2f %9.0f %9.2f\n", size,
                        real ? "real" : "complex", a.best, b.best, a.best / b.best, c.best,
                        a.best / c.best);
        }
    }
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const char* names[2][3] = {{"ours_complex", "fftw_complex_inplace", "fftw_complex"},
                               {"ours_real", "fftw_real_inplace", "fftw_real"}};
    for (int real : {0, 1})
        for (int size : kSizes)
            for (int library : {kOurs, kFftwInPlace, kFftwOutOfPlace})
                benchmark::RegisterBenchmark(names[real][library], transformPairs)
                    ->Args({size, real, library});
    const std::vector<std::vector<int64_t>> reverbs = {
        {75000, 32}, {75000, 64}, {75000, 128}, {75000, 512}, {37500, 32}, {37500, 128}};
    for (const auto& args : reverbs)
        benchmark::RegisterBenchmark("FFTFilt_Apply", convolutionApply)->Args(args);
    for (const auto& args : reverbs)
        benchmark::RegisterBenchmark("FFTFilt_Init_lc", convolutionInit)
            ->Args(args)
            ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    benchmark::Shutdown();
    return 0;
}
