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

#include "../tests/dsp_test_signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef VLK_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

const int kSizes[] = {256, 1024, 4096, 8192};

// One library's transform of one size and kind, run in pairs.
class Transform
{
public:
    virtual ~Transform() = default;

    void runPairs(int count)
    {
        for (int i = 0; i < count; ++i) {
            pair();
            if (++sinceRenormalised == 8) {
                // eight pairs grew the data by gain^8, a power of 2
                const float scale = std::ldexp(1.0f, -8 * static_cast<int>(std::log2(gain)));
                for (int k = 0; k < floats; ++k)
                    data[k] *= scale;
                sinceRenormalised = 0;
            }
        }
    }

protected:
    virtual void pair() = 0;

    float* data = nullptr;
    int floats = 0;
    int gain = 1;

private:
    int sinceRenormalised = 0;
};

class OursComplex : public Transform
{
public:
    explicit OursComplex(int points)
        : a(dsptest::noise(2 * points, 1)), ip(2 + points, 0), w(points / 2 + 4, 0.0f), n(2 * points)
    {
        data = a.data();
        floats = n;
        gain = points;
        cdft(n, 1, a.data(), ip.data(), w.data()); // builds the tables
    }

private:
    void pair() override
    {
        cdft(n, 1, a.data(), ip.data(), w.data());
        cdft(n, -1, a.data(), ip.data(), w.data());
    }

    std::vector<float> a;
    std::vector<int> ip;
    std::vector<float> w;
    int n;
};

class OursReal : public Transform
{
public:
    explicit OursReal(int n_) : a(dsptest::noise(n_, 2)), ip(2 + n_, 0), w(n_ / 2 + 4, 0.0f), n(n_)
    {
        data = a.data();
        floats = n;
        gain = n / 2;
        rdft(n, 1, a.data(), ip.data(), w.data());
    }

private:
    void pair() override
    {
        rdft(n, 1, a.data(), ip.data(), w.data());
        rdft(n, -1, a.data(), ip.data(), w.data());
    }

    std::vector<float> a;
    std::vector<int> ip;
    std::vector<float> w;
    int n;
};

#ifdef VLK_HAVE_FFTW
// Complex: n points; real: n points, r2c then c2r. In place like ours (in a buffer of n + 2 floats
// for the real transform), or out of place into a second buffer and back, FFTW's faster form.
class Fftw : public Transform
{
public:
    Fftw(int n, bool real, bool inPlace)
    {
        floats = real ? n + 2 : 2 * n;
        data = fftwf_alloc_real(floats);
        spectrum = inPlace ? data : fftwf_alloc_real(floats);
        fftwf_complex* signal = reinterpret_cast<fftwf_complex*>(data);
        fftwf_complex* c = reinterpret_cast<fftwf_complex*>(spectrum);
        if (real) {
            forward = fftwf_plan_dft_r2c_1d(n, data, c, FFTW_MEASURE);
            backward = fftwf_plan_dft_c2r_1d(n, c, data, FFTW_MEASURE);
        } else {
            forward = fftwf_plan_dft_1d(n, signal, c, FFTW_FORWARD, FFTW_MEASURE);
            backward = fftwf_plan_dft_1d(n, c, signal, FFTW_BACKWARD, FFTW_MEASURE);
        }
        const std::vector<float> x = dsptest::noise(floats, 3);
        std::copy(x.begin(), x.end(), data);
        if (real)
            data[n] = data[n + 1] = 0.0f;
        gain = n;
    }

    ~Fftw() override
    {
        fftwf_destroy_plan(forward);
        fftwf_destroy_plan(backward);
        if (spectrum != data)
            fftwf_free(spectrum);
        fftwf_free(data);
    }

private:
    void pair() override
    {
        fftwf_execute(forward);
        fftwf_execute(backward);
    }

    float* spectrum;
    fftwf_plan forward, backward;
};
#endif

enum Library { kOurs, kFftwInPlace, kFftwOutOfPlace };

std::unique_ptr<Transform> makeTransform(Library library, bool real, int size)
{
#ifdef VLK_HAVE_FFTW
    if (library != kOurs)
        return std::make_unique<Fftw>(size, real, library == kFftwInPlace);
#else
    (void)library;
#endif
    if (real)
        return std::make_unique<OursReal>(size);
    return std::make_unique<OursComplex>(size);
}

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

// Fastest time per pair of `t` over batches of `count` pairs, one batch per call.
class BestBatch
{
public:
    BestBatch(Transform& t_, int count_) : t(t_), count(count_) {}

    void run()
    {
        const auto start = std::chrono::steady_clock::now();
        t.runPairs(count);
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / count);
    }

    double best = 1e30;

private:
    Transform& t;
    int count;
};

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
