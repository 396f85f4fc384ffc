// Shared by the benchmarks: the transforms of our FFT package and of FFTW behind one interface,
// timed in batches, and the amplifier set up as a host would for the speed figures.
#pragma once

#include "VellicorClean.h"
#include "fft.h"

#include "../tests/dsp_test_signals.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#ifdef VLK_HAVE_FFTW
#include <fftw3.h>
#endif

namespace benchsupport {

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

// Complex: `size` points (2 size floats); real: `size` points.
class Ours : public Transform
{
public:
    Ours(int size, bool real_)
        : real(real_), n(real_ ? size : 2 * size), a(dsptest::noise(n, real_ ? 2 : 1)),
          ip(2 + n, 0), w((real_ ? n / 2 : n / 4) + 4, 0.0f)
    {
        data = a.data();
        floats = n;
        gain = n / 2;
        transform(1); // builds the tables
    }

private:
    void transform(int sign)
    {
        if (real)
            rdft(n, sign, a.data(), ip.data(), w.data());
        else
            cdft(n, sign, a.data(), ip.data(), w.data());
    }

    void pair() override
    {
        transform(1);
        transform(-1);
    }

    bool real;
    int n;
    std::vector<float> a;
    std::vector<int> ip;
    std::vector<float> w;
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

inline std::unique_ptr<Transform> makeTransform(Library library, bool real, int size)
{
#ifdef VLK_HAVE_FFTW
    if (library != kOurs)
        return std::make_unique<Fftw>(size, real, library == kFftwInPlace);
#else
    (void)library;
#endif
    return std::make_unique<Ours>(size, real);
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
        last = took.count() / count;
        best = std::min(best, last);
    }

    double best = 1e30;
    double last = 0.0;

private:
    Transform& t;
    int count;
};

// Rows of the amplifier's controls that the speed figures set.
enum AmpRow {
    kChannel = 10,
    kReverbType = 13,
    kReverbLevel = 14,
    kHQverb = 15,
    kLoudspeaker = 17
};

// The drive channel with the first cabinet, the reverb at `reverb` in the half-rate (hq) or
// quarter-rate mode, at the host rate `rate`, set up as a host does it.
inline std::unique_ptr<CVellicorClean> makeAmp(int rate, float reverb, bool hq = true)
{
    auto amp = std::make_unique<CVellicorClean>();
    amp->initialize();
    amp->m_sampleRate = rate;
    amp->prepareForPlay();
    amp->setParameterValue(kChannel, 1.0f);
    amp->setParameterValue(kLoudspeaker, 1.0f);
    amp->setParameterValue(kReverbLevel, reverb);
    amp->setParameterValue(kHQverb, hq ? 1.0f : 0.0f);
    return amp;
}

// One second of a guitar-like signal, to be played in a loop.
inline std::vector<float> guitarSecond(int rate)
{
    std::vector<float> x(static_cast<size_t>(rate));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        x[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 110 * t) * std::exp(-4 * t) +
                                  0.1 * std::sin(2 * M_PI * 330 * t) * std::exp(-6 * t));
    }
    return x;
}

} // namespace benchsupport
