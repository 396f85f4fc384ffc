// FFT package against FFTW (single precision, FFTW_MEASURE, one thread), and the partitioned
// convolution per block in the amplifier's reverb configurations.
//
// Each transform benchmark runs a forward and a backward transform in place per iteration (the
// pair multiplies the data by a known factor, taken out by an exact power of two every eight
// pairs, the same for both libraries). After the runs the program prints our time / FFTW time
// for every size.
#include "fft.h"
#include "fft_filt.h"
#include "frame.h"

#include "../tests/dsp_test_signals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef VLK_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

const int kSizes[] = {256, 1024, 4096, 8192};


// Takes the growth of eight transform pairs (each a factor of `gain`, a power of 2) back out.
void renormalise(float* a, size_t n, int gain)
{
    const float scale = std::ldexp(1.0f, -8 * static_cast<int>(std::log2(gain)));
    for (size_t i = 0; i < n; ++i)
        a[i] *= scale;
}

void oursComplex(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const int n = 2 * points;
    std::vector<float> a = dsptest::noise(n, 1);
    std::vector<int> ip(2 + static_cast<int>(std::sqrt(n)) + 1, 0);
    std::vector<float> w(n / 4 + 4, 0.0f);
    cdft(n, 1, a.data(), ip.data(), w.data()); // builds the tables
    int pairs = 0;
    for (auto _ : state) {
        cdft(n, 1, a.data(), ip.data(), w.data());
        cdft(n, -1, a.data(), ip.data(), w.data());
        if (++pairs == 8) {
            renormalise(a.data(), a.size(), points);
            pairs = 0;
        }
        benchmark::ClobberMemory();
    }
}

void oursReal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<float> a = dsptest::noise(n, 2);
    std::vector<int> ip(2 + static_cast<int>(std::sqrt(n)) + 1, 0);
    std::vector<float> w(n / 2 + 4, 0.0f);
    rdft(n, 1, a.data(), ip.data(), w.data());
    int pairs = 0;
    for (auto _ : state) {
        rdft(n, 1, a.data(), ip.data(), w.data());
        rdft(n, -1, a.data(), ip.data(), w.data());
        if (++pairs == 8) {
            renormalise(a.data(), a.size(), n / 2);
            pairs = 0;
        }
        benchmark::ClobberMemory();
    }
}

#ifdef VLK_HAVE_FFTW
void fftwComplex(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    fftwf_complex* a = fftwf_alloc_complex(points);
    fftwf_plan forward = fftwf_plan_dft_1d(points, a, a, FFTW_FORWARD, FFTW_MEASURE);
    fftwf_plan backward = fftwf_plan_dft_1d(points, a, a, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<float> x = dsptest::noise(2 * points, 1);
    float* f = reinterpret_cast<float*>(a);
    std::copy(x.begin(), x.end(), f);
    int pairs = 0;
    for (auto _ : state) {
        fftwf_execute(forward);
        fftwf_execute(backward);
        if (++pairs == 8) {
            renormalise(f, 2 * points, points);
            pairs = 0;
        }
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(backward);
    fftwf_free(a);
}

void fftwReal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    float* a = fftwf_alloc_real(n + 2);
    fftwf_complex* c = reinterpret_cast<fftwf_complex*>(a);
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, a, c, FFTW_MEASURE);
    fftwf_plan backward = fftwf_plan_dft_c2r_1d(n, c, a, FFTW_MEASURE);
    const std::vector<float> x = dsptest::noise(n, 2);
    std::copy(x.begin(), x.end(), a);
    a[n] = a[n + 1] = 0.0f;
    int pairs = 0;
    for (auto _ : state) {
        fftwf_execute(forward);
        fftwf_execute(backward);
        if (++pairs == 8) {
            renormalise(a, n, n);
            pairs = 0;
        }
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(backward);
    fftwf_free(a);
}
#endif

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

// Records the time per iteration of every run, then prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
    }

    void PrintRatios() const
    {
        std::printf("\nour time / FFTW time (medians of forward + backward pairs, same run):\n");
        std::printf("%-8s %8s %8s\n", "points", "complex", "real");
        for (int size : kSizes) {
            std::printf("%-8d", size);
            for (const char* kind : {"complex", "real"}) {
                const auto ours = times.find(std::string("ours_") + kind + "/" + std::to_string(size));
                const auto fftw = times.find(std::string("fftw_") + kind + "/" + std::to_string(size));
                if (ours == times.end() || fftw == times.end())
                    std::printf(" %8s", "-");
                else
                    std::printf(" %8.2f", ours->second / fftw->second);
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> times;
};

// Transform runs are repeated and summarised by their median, which a busy machine disturbs least.
void repeated(benchmark::internal::Benchmark* b)
{
    b->Repetitions(7)->ReportAggregatesOnly(true)->MinTime(0.05);
}

} // namespace

int main(int argc, char** argv)
{
    for (int size : kSizes) {
        benchmark::RegisterBenchmark("ours_complex", oursComplex)->Arg(size)->Apply(repeated);
#ifdef VLK_HAVE_FFTW
        benchmark::RegisterBenchmark("fftw_complex", fftwComplex)->Arg(size)->Apply(repeated);
#endif
    }
    for (int size : kSizes) {
        benchmark::RegisterBenchmark("ours_real", oursReal)->Arg(size)->Apply(repeated);
#ifdef VLK_HAVE_FFTW
        benchmark::RegisterBenchmark("fftw_real", fftwReal)->Arg(size)->Apply(repeated);
#endif
    }
    const std::vector<std::vector<int64_t>> reverbs = {
        {75000, 32}, {75000, 64}, {75000, 128}, {75000, 512}, {37500, 32}, {37500, 128}};
    for (const auto& args : reverbs)
        benchmark::RegisterBenchmark("FFTFilt_Apply", convolutionApply)->Args(args);
    for (const auto& args : reverbs)
        benchmark::RegisterBenchmark("FFTFilt_Init_lc", convolutionInit)
            ->Args(args)
            ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
