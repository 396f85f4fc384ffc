// The speed targets in one run, each beside its limit:
// 1. the amplifier's multiple of real time, drive channel with Cab1, without reverb and with the
//    reverb at half and at a quarter of the chain rate;
// 2. our FFT against FFTW, in place, single precision, complex and real, 256 to 8192 points;
// 3. the reverb's convolution against zita-convolver (an established non-uniformly partitioned
//    convolver on FFTW) on the reverb's own responses;
// 4. the worst single block of 64 samples, the first block after activation, reverb type and
//    quality changes and cabinet changes included, against half the period of a 64-sample buffer
//    at 48 kHz.
// Busy machines disturb every figure; each is the fastest of several rounds that alternate
// between the things compared, and the ranges show how much the rounds spread.
#include "VellicorClean.h"
#include "data.h"
#include "fft_filt.h"
#include "filtering.h"

#include "bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#ifdef VLK_HAVE_ZITA
#include <sched.h>
#include <unistd.h>
#include <zita-convolver.h>
#endif

// The butterflies in use: 1 SSE2, 2 AVX where the processor has it (fft.cpp).
extern int vlk_fft_kernels;

namespace {

using namespace benchsupport;

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

// Fastest, slowest and median of a set of figures.
struct Range {
    double best = 1e300, worst = 0.0;
    std::vector<double> all;
    void add(double v)
    {
        best = std::min(best, v);
        worst = std::max(worst, v);
        all.push_back(v);
    }
    double median() const
    {
        std::vector<double> sorted = all;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
};

// ---------------------------------------------------------------------------------------------
// 1. Multiple of real time
// ---------------------------------------------------------------------------------------------

struct Streamed {
    const char* name;
    std::unique_ptr<CVellicorClean> amp;
    double target;
    Range seconds; // thread CPU seconds per second of audio
};

void realTime()
{
    const int rate = 48000, block = 256, rounds = 11;
    const int blocksPerRound = 2 * rate / block; // two seconds of audio
    const std::vector<float> in = guitarSecond(rate);
    Streamed amps[] = {{"no reverb", makeAmp(rate, 0.0f), 250.0, {}},
                       {"reverb at half rate", makeAmp(rate, 0.02f, true), 100.0, {}},
                       {"reverb at quarter rate", makeAmp(rate, 0.02f, false), 125.0, {}}};
    std::vector<float> left(block), right(block);
    float* out[2] = {left.data(), right.data()};
    auto play = [&](CVellicorClean& amp, int blocks) {
        size_t pos = 0;
        for (int b = 0; b < blocks; ++b) {
            if (pos + block > in.size())
                pos = 0;
            float* inputs[2] = {const_cast<float*>(in.data() + pos),
                                const_cast<float*>(in.data() + pos)};
            amp.processVSTAudioBuffer(inputs, out, 2, block);
            pos += block;
        }
    };
    for (Streamed& s : amps)
        play(*s.amp, rate / block); // a second to warm up (the reverb is built on the way)
    for (int round = 0; round < rounds; ++round) {
        for (Streamed& s : amps) {
            const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            play(*s.amp, blocksPerRound);
            s.seconds.add((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0) /
                          (static_cast<double>(blocksPerRound) * block / rate));
        }
    }
    std::printf("\n1. Amplifier, one instance at 48 kHz, 256-sample blocks, drive channel, Cab1\n"
                "   (multiple of real time in thread CPU time; fastest of %d rounds of 2 s, and\n"
                "   the slowest round)\n",
                rounds);
    std::printf("   %-24s %10s %10s %8s  %s\n", "setting", "x realtime", "slowest", "target",
                "");
    for (const Streamed& s : amps) {
        const double x = 1.0 / s.seconds.best;
        std::printf("   %-24s %10.0f %10.0f %8s  %s\n", s.name, x, 1.0 / s.seconds.worst,
                    (">= " + std::to_string(static_cast<int>(s.target))).c_str(),
                    verdict(x >= s.target));
    }
}

// ---------------------------------------------------------------------------------------------
// 2. FFT against FFTW
// ---------------------------------------------------------------------------------------------

void fftAgainstFftw()
{
#ifdef VLK_HAVE_FFTW
    const double limit = 1.25;
    std::printf("\n2. FFT, ours against FFTW (FFTW_MEASURE, one thread), both in place, single\n"
                "   precision: time of a forward and a backward transform, fastest of 40 batches\n"
                "   alternating between the two (ratio of the slowest batches beside it)\n");
    std::printf("   %-7s %-8s %9s %9s %7s %9s %8s  %s\n", "points", "kind", "ours ns", "FFTW ns",
                "ratio", "(slowest)", "target", "");
    for (bool real : {false, true}) {
        for (int size = 256; size <= 8192; size *= 2) {
            auto ours = makeTransform(kOurs, real, size);
            auto fftw = makeTransform(kFftwInPlace, real, size);
            const int count = std::max(8, 4000000 / (size * 10));
            BestBatch a(*ours, count), b(*fftw, count);
            double worstA = 0.0, worstB = 0.0;
            for (int round = 0; round < 40; ++round) {
                a.run();
                b.run();
                worstA = std::max(worstA, a.last);
                worstB = std::max(worstB, b.last);
            }
            const double ratio = a.best / b.best;
            std::printf("   %-7d %-8s %9.0f %9.0f %7.2f %9.2f %8s  %s\n", size,
                        real ? "real" : "complex", a.best, b.best, ratio, worstA / worstB,
                        "<= 1.25", verdict(ratio <= limit));
        }
    }
#else
    std::printf("\n2. FFT against FFTW: not measured, FFTW (libfftw3-dev) was not found\n");
#endif
}

// ---------------------------------------------------------------------------------------------
// 3. The reverb's convolution against an established partitioned convolver
// ---------------------------------------------------------------------------------------------

// The stored response decimated as the reverb takes it.
std::vector<float> reverbResponse(int r)
{
    std::vector<float> response(kIrLength / r);
    Resample decimator;
    decimator.init(false, r);
    decimator.Apply(const_cast<float*>(sr3_full), response.data(), kIrLength);
    return response;
}

#ifdef VLK_HAVE_ZITA
// zita-convolver set up for the response, calls of `quantum` samples, partitions from the call
// size up to its largest, its worker threads at normal priority; its output has no delay.
class Zita
{
public:
    Zita(std::vector<float>& response, int quantum) : quantum(quantum)
    {
        conv.set_options(Convproc::OPT_FFTW_MEASURE);
        ok = conv.configure(1, 1, static_cast<uint32_t>(response.size()),
                            static_cast<uint32_t>(quantum), static_cast<uint32_t>(quantum),
                            Convproc::MAXPART, 0.0f) == 0 &&
             conv.impdata_create(0, 0, 1, response.data(), 0,
                                 static_cast<int32_t>(response.size())) == 0 &&
             conv.start_process(0, SCHED_OTHER) == 0;
    }

    ~Zita()
    {
        conv.stop_process();
        while (!conv.check_stop())
            usleep(1000);
        conv.cleanup();
    }

    void apply(float* x)
    {
        std::copy(x, x + quantum, conv.inpdata(0));
        conv.process(true);
        std::copy(conv.outdata(0), conv.outdata(0) + quantum, x);
    }

    bool ok = false;

private:
    Convproc conv;
    int quantum;
};
#endif

void convolutionAgainstZita()
{
#ifdef VLK_HAVE_ZITA
    const double limit = 2.0;
    const int rounds = 15, seconds = 4;
    std::printf("\n3. The reverb's convolution against zita-convolver (non-uniform partitions\n"
                "   from the call size up to 8192, FFTW_MEASURE, its worker threads counted), on\n"
                "   the reverb's response (sr3_full decimated as the reverb takes it): process CPU\n"
                "   time per second of audio at the reverb's rate, fastest of %d rounds of %d s\n",
                rounds, seconds);
    std::printf("   %-34s %9s %9s %7s %9s %8s  %s\n", "response, calls", "ours ms", "zita ms",
                "ratio", "(slowest)", "target", "");
    struct Case {
        const char* name;
        int r; // decimation factor
        int rate;
    };
    for (const Case& c : {Case{"half rate: 75000 taps, 128 at 24 kHz", 2, 24000},
                          Case{"quarter: 37500 taps, 64 at 12 kHz", 4, 12000}}) {
        std::vector<float> response = reverbResponse(c.r);
        const int a = CVellicorClean::kReverbBlock / c.r;
        auto ours = std::make_unique<FFTFilt>();
        ours->Init_lc(response.data(), static_cast<int>(response.size()), a,
                      CVellicorClean::kReverbPartitions);
        Zita zita(response, a);
        if (!ours->initialised || !zita.ok) {
            std::printf("   %-34s not set up\n", c.name);
            continue;
        }
        const int calls = seconds * c.rate / a;
        const std::vector<float> signal = dsptest::noise(c.rate, 21);
        std::vector<float> x(a);
        // The two outputs agree once our fixed delay of 2 lc - 1 calls is taken into account.
        const int delay = (2 * CVellicorClean::kReverbPartitions - 1) * a;
        std::vector<float> ourOut, zitaOut;
        Range oursTime, zitaTime;
        for (int round = 0; round < rounds; ++round) {
            for (int which = 0; which < 2; ++which) {
                const double t0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
                for (int call = 0; call < calls; ++call) {
                    const float* from = signal.data() + (call * a) % (c.rate - a);
                    std::copy(from, from + a, x.begin());
                    if (which == 0)
                        ours->Apply(Frame(a, x.data(), c.rate));
                    else
                        zita.apply(x.data());
                    if (round == 0 && call < 4 * c.rate / a)
                        (which == 0 ? ourOut : zitaOut).insert(
                            (which == 0 ? ourOut : zitaOut).end(), x.begin(), x.end());
                }
                (which == 0 ? oursTime : zitaTime)
                    .add((cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - t0) / seconds);
            }
        }
        double err = 0.0, peak = 0.0;
        for (size_t t = 0; t + delay < ourOut.size(); ++t) {
            err = std::max(err, std::fabs(static_cast<double>(ourOut[t + delay]) - zitaOut[t]));
            peak = std::max(peak, std::fabs(static_cast<double>(zitaOut[t])));
        }
        const double ratio = oursTime.best / zitaTime.best;
        std::printf("   %-34s %9.2f %9.2f %7.2f %9.2f %8s  %s\n", c.name, 1e3 * oursTime.best,
                    1e3 * zitaTime.best, ratio, oursTime.worst / zitaTime.worst, "<= 2",
                    verdict(ratio <= limit));
        std::printf("   %-34s outputs agree within %.1e of their peak\n", "", err / peak);
    }
#else
    std::printf("\n3. Convolution against zita-convolver: not measured, zita-convolver "
                "(libzita-convolver-dev) or FFTW was not found\n");
#endif
}

// ---------------------------------------------------------------------------------------------
// 4. The worst single block
// ---------------------------------------------------------------------------------------------

// Thread CPU microseconds of one 64-sample block.
double timedBlock(CVellicorClean& amp, const std::vector<float>& in, size_t& pos)
{
    const int block = 64;
    static std::vector<float> left(block), right(block);
    if (pos + block > in.size())
        pos = 0;
    float* inputs[2] = {const_cast<float*>(in.data() + pos), const_cast<float*>(in.data() + pos)};
    float* out[2] = {left.data(), right.data()};
    const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    amp.processVSTAudioBuffer(inputs, out, 2, block);
    pos += block;
    return 1e6 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0);
}

void worstBlock()
{
    const double limit = 1e6 * 0.5 * 64.0 / 48000.0;
    std::printf("\n4. Worst single block of 64 samples (thread CPU time), against half the period\n"
                "   of a 64-sample buffer at 48 kHz; each event 40 times, between steady blocks\n"
                "   (the median beside it shows how much of the worst is the machine's load)\n");
    std::printf("   %-8s %-44s %9s %9s %10s  %s\n", "rate", "block", "worst us", "median",
                "target", "");
    for (int rate : {44100, 48000, 96000, 192000}) {
        const std::vector<float> in = guitarSecond(rate);
        struct Event {
            const char* name;
            Range us;
        } events[] = {{"first block after activation, reverb set up", {}},
                      {"first block, another reverb than activation's", {}},
                      {"reverb type change", {}},
                      {"reverb quality change", {}},
                      {"cabinet change", {}},
                      {"steady state", {}}};
        size_t pos = 0;
        for (int i = 0; i < 40; ++i) {
            // A host activates with the stored values, then may send others in the first block.
            auto fresh = makeAmp(rate, 0.02f, true);
            fresh->m_sampleRate = rate;
            fresh->prepareForPlay();
            events[0].us.add(timedBlock(*fresh, in, pos));
            auto other = makeAmp(rate, 0.02f, i % 2 == 0);
            events[1].us.add(timedBlock(*other, in, pos));
        }
        auto amp = makeAmp(rate, 0.02f, true);
        for (int b = 0; b < 200; ++b)
            timedBlock(*amp, in, pos);
        for (int i = 0; i < 40; ++i) {
            amp->setParameterValue(kReverbType, static_cast<float>(i % 2));
            events[2].us.add(timedBlock(*amp, in, pos));
            for (int b = 0; b < 40; ++b)
                events[5].us.add(timedBlock(*amp, in, pos));
            amp->setParameterValue(kHQverb, static_cast<float>(i % 2));
            events[3].us.add(timedBlock(*amp, in, pos));
            for (int b = 0; b < 40; ++b)
                events[5].us.add(timedBlock(*amp, in, pos));
            amp->setParameterValue(kLoudspeaker, static_cast<float>(1 + i % 5));
            events[4].us.add(timedBlock(*amp, in, pos));
            for (int b = 0; b < 40; ++b)
                events[5].us.add(timedBlock(*amp, in, pos));
        }
        for (const Event& e : events)
            std::printf("   %-8d %-44s %9.0f %9.0f %10s  %s\n", rate, e.name, e.us.worst,
                        e.us.median(),
                        ("<= " + std::to_string(static_cast<int>(limit))).c_str(),
                        verdict(e.us.worst <= limit));
    }
}

} // namespace

int main()
{
    // VLK_FFT_KERNELS=1 measures the SSE2 forms alone, as on a processor without AVX.
    if (const char* kernels = std::getenv("VLK_FFT_KERNELS"))
        vlk_fft_kernels = std::min(vlk_fft_kernels, std::atoi(kernels));
    std::printf("Speed targets (one core; SSE2 baseline%s)\n",
                vlk_fft_kernels >= 2 ? ", AVX where the processor has it" : " only");
    realTime();
    fftAgainstFftw();
    convolutionAgainstZita();
    worstBlock();
    return 0;
}
