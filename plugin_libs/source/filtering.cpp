#include "filtering.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// RCfilt
// ---------------------------------------------------------------------------------------------

void RCfilt::Init(bool lowpass_, int fs, int fc)
{
    lowpass = lowpass_;
    xPrev = 0.0f;
    y = 0.0f;
    Modify(fs, fc);
}

void RCfilt::Modify(int fs, int fc)
{
    const float twoPi = 6.2831855f;
    const float c = (twoPi * static_cast<float>(fc)) * 1.0f / static_cast<float>(fs);
    a = lowpass ? c / (1.0f + c) : 1.0f / (1.0f + c);
}

void RCfilt::reset()
{
    xPrev = 0.0f;
    y = 0.0f;
}

void RCfilt::Apply(float* x, int n)
{
    const float k = a;
    float state = y;
    if (lowpass) {
        for (int i = 0; i < n; ++i) {
            const float out = state + k * (x[i] - state);
            x[i] = out;
            state = undenormalise(out);
        }
    } else {
        float prev = xPrev;
        for (int i = 0; i < n; ++i) {
            const float in = x[i];
            const float out = k * ((state + in) - prev);
            x[i] = out;
            state = undenormalise(out);
            prev = in;
        }
        xPrev = prev;
    }
    y = state;
}

void RCfilt::Apply(Frame f)
{
    Apply(f.buffer, f.length);
}

// ---------------------------------------------------------------------------------------------
// IIR
// ---------------------------------------------------------------------------------------------

IIR::IIR(float* b_, float* a_, int n)
{
    init(b_, a_, n);
}

void IIR::init(float* b_, float* a_, int n)
{
    b = b_;
    a = a_;
    filterLength = n;
    IIRreset();
}

void IIR::IIRreset()
{
    for (int k = 0; k < filterLength; ++k) {
        memX[k] = 0.0f;
        memY[k] = 0.0f;
    }
}

void IIR::IIRApply(float* x, int count)
{
    if (count <= 0)
        return;
    // Working sequences: the n samples before the chunk, then the chunk. Blocks of any length
    // run in chunks; the tail of one chunk becomes the head of the next unflushed, so only the
    // history stored at the end of the block is flushed.
    constexpr int kChunk = 512;
    const int n = filterLength;
    float X[kMaxLength + kChunk];
    float Y[kMaxLength + kChunk];
    for (int k = 0; k < n; ++k) {
        X[k] = memX[k];
        Y[k] = memY[k];
    }
    for (int done = 0; done < count;) {
        const int m = count - done < kChunk ? count - done : kChunk;
        for (int i = 0; i < m; ++i)
            X[n + i] = x[done + i];
        for (int t = n; t < n + m; ++t) {
            float acc = b[0] * X[t];
            for (int j = 1; j < n; ++j)
                acc = (b[j] * X[t - j] - a[j] * Y[t - j]) + acc;
            Y[t] = acc;
        }
        for (int i = 0; i < m; ++i)
            x[done + i] = Y[n + i];
        for (int k = 0; k < n; ++k) {
            X[k] = X[m + k];
            Y[k] = Y[m + k];
        }
        done += m;
    }
    for (int k = 0; k < n; ++k) {
        memX[k] = undenormalise(X[k]);
        memY[k] = undenormalise(Y[k]);
    }
}

void IIR::IIRApply(Frame f)
{
    IIRApply(f.buffer, f.length);
}

// ---------------------------------------------------------------------------------------------
// Sos
// ---------------------------------------------------------------------------------------------

Sos::Sos(int nsec_, float* sos_, float* gain_)
{
    SosInit(nsec_, sos_, gain_);
}

void Sos::SosInit(int nsec_, float* sos_, float* gain_)
{
    nsec = nsec_;
    sos = sos_;
    gain = gain_;
    SosResetmem();
}

void Sos::SosResetmem()
{
    for (int k = 0; k < 4 * nsec; ++k)
        mem[k] = 0.0f;
}

void Sos::iir_fast(float* x, int n, int s)
{
    if (n <= 0)
        return;
    const float* c = sos + 6 * s;
    const float b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[4], a2 = c[5];
    const float g = gain[s];
    float s1 = mem[4 * s];
    float s2 = mem[4 * s + 2];
    float t1 = mem[4 * s + 1];
    float t2 = mem[4 * s + 3];
    for (int i = 0; i < n; ++i) {
        const float in = x[i];
        float y = b0 * in + s1;
        if (std::fabs(static_cast<double>(y)) < 1e-10)
            y = 0.0f;
        t1 = (b1 * in + s2) - a1 * y;
        t2 = b2 * in - a2 * y;
        s1 = undenormalise(t1);
        s2 = undenormalise(t2);
        x[i] = y;
    }
    mem[4 * s] = s1;
    mem[4 * s + 1] = t1;
    mem[4 * s + 2] = s2;
    mem[4 * s + 3] = t2;
    if (g != 1.0f)
        Frame(n, x, 0).ApplyGain(g);
}

void Sos::SosApply(float* x, int n)
{
    SosApply(Frame(n, x, 0));
}

void Sos::SosApply(Frame f)
{
    for (int s = 0; s < nsec; ++s)
        iir_fast(f.buffer, f.length, s);
    if (gain[nsec] != 1.0f)
        f.ApplyGain(gain[nsec]);
}

// ---------------------------------------------------------------------------------------------
// Resample
// ---------------------------------------------------------------------------------------------

// Decimation taps as designed (the first half holds the design values, the second half mirrors
// them).
extern constexpr float resamplFilterDown_2[41] = {
    0.0f, -0.00210183f, 0.0f, 0.00501534f, 0.0f, -0.00978461f,
    0.0f, 0.01710427f, 0.0f, -0.02796548f, 0.0f, 0.04402346f,
    0.0f, -0.06864484f, 0.0f, 0.11051938f, 0.0f, -0.20175599f,
    0.0f, 0.6330731f, 1.0f, 0.6330731f, 0.0f, -0.20175599f,
    0.0f, 0.11051938f, 0.0f, -0.06864484f, 0.0f, 0.04402346f,
    0.0f, -0.02796548f, 0.0f, 0.01710427f, 0.0f, -0.00978461f,
    0.0f, 0.00501534f, 0.0f, -0.00210183f, 0.0f,
};

extern constexpr float resamplFilterDown_3[61] = {
    0.0f, -0.0015218f, -0.00215018f, 0.0f, 0.00382517f, 0.004906f,
    0.0f, -0.00765043f, -0.00935783f, 0.0f, 0.01357104f, 0.01613846f,
    0.0f, -0.02238829f, -0.02617147f, 0.0f, 0.03540145f, 0.04104713f,
    0.0f, -0.05516203f, -0.06411862f, 0.0f, 0.08796979f, 0.1044607f,
    0.0f, -0.15539008f, -0.19866928f, 0.0f, 0.40940848f, 0.8249431f,
    1.0f, 0.8249431f, 0.40940848f, 0.0f, -0.19866928f, -0.15539008f,
    0.0f, 0.1044607f, 0.08796979f, 0.0f, -0.06411862f, -0.05516203f,
    0.0f, 0.04104713f, 0.03540145f, 0.0f, -0.02617147f, -0.02238829f,
    0.0f, 0.01613846f, 0.01357104f, 0.0f, -0.00935783f, -0.00765043f,
    0.0f, 0.004906f, 0.00382517f, 0.0f, -0.00215018f, -0.0015218f,
    0.0f,
};

extern constexpr float resamplFilterDown_4[81] = {
    0.0f, -0.00112988f, -0.00210183f, -0.00190046f, 0.0f, 0.00292465f,
    0.00501534f, 0.00424961f, 0.0f, -0.00592828f, -0.00978461f, -0.00802102f,
    0.0f, 0.01059834f, 0.01710427f, 0.01374521f, 0.0f, -0.01756798f,
    -0.02796548f, -0.02220575f, 0.0f, 0.02784919f, 0.04402346f, 0.03477312f,
    0.0f, -0.04339546f, -0.06864484f, -0.05439087f, 0.0f, 0.06892846f,
    0.11051938f, 0.08922655f, 0.0f, -0.12005793f, -0.20175599f, -0.17386708f,
    0.0f, 0.29635417f, 0.6330731f, 0.89906025f, 1.0f, 0.89906025f,
    0.6330731f, 0.29635417f, 0.0f, -0.17386708f, -0.20175599f, -0.12005793f,
    0.0f, 0.08922655f, 0.11051938f, 0.06892846f, 0.0f, -0.05439087f,
    -0.06864484f, -0.04339546f, 0.0f, 0.03477312f, 0.04402346f, 0.02784919f,
    0.0f, -0.02220575f, -0.02796548f, -0.01756798f, 0.0f, 0.01374521f,
    0.01710427f, 0.01059834f, 0.0f, -0.00802102f, -0.00978461f, -0.00592828f,
    0.0f, 0.00424961f, 0.00501534f, 0.00292465f, 0.0f, -0.00190046f,
    -0.00210183f, -0.00112988f, 0.0f,
};

// ---------------------------------------------------------------------------------------------

namespace {

// An interpolation table: its decimation table divided by M in single precision.
template <int Taps> struct Scaled {
    float v[Taps];
};

template <int Taps> constexpr Scaled<Taps> dividedBy(const float (&down)[Taps], int M)
{
    Scaled<Taps> s{};
    for (int j = 0; j < Taps; ++j)
        s.v[j] = down[j] / static_cast<float>(M);
    return s;
}

constexpr Scaled<41> kUp2 = dividedBy(resamplFilterDown_2, 2);
constexpr Scaled<61> kUp3 = dividedBy(resamplFilterDown_3, 3);
constexpr Scaled<81> kUp4 = dividedBy(resamplFilterDown_4, 4);

} // namespace

const float (&resamplFilterUp_2)[41] = kUp2.v;
const float (&resamplFilterUp_3)[61] = kUp3.v;
const float (&resamplFilterUp_4)[81] = kUp4.v;

void Resample::init(bool up_, int factor_)
{
    factor = factor_;
    up = up_;
    if (factor_ == 3) {
        order = 60;
        h = up_ ? resamplFilterUp_3 : resamplFilterDown_3;
    } else if (factor_ == 4) {
        order = 80;
        h = up_ ? resamplFilterUp_4 : resamplFilterDown_4;
    } else {
        order = 40;
        h = up_ ? resamplFilterUp_2 : resamplFilterDown_2;
    }
    reset();
}

void Resample::reset()
{
    for (int k = 0; k < order; ++k)
        state[k] = 0.0f;
}

void Resample::Apply(float* in, float* out, int n)
{
    if (up)
        fir_up(in, out, state, h, order, n, factor);
    else
        fir_down(in, out, state, h, order, n, factor);
}

namespace {

// The last `len` samples of the stream "history (len samples, oldest first) followed by
// in[0..n-1]" become the new history, flushed. Works for any n >= 0.
void shiftHistory(float* history, int len, const float* in, int n)
{
    if (n >= len) {
        for (int k = 0; k < len; ++k)
            history[k] = undenormalise(in[n - len + k]);
        return;
    }
    for (int k = 0; k < len - n; ++k)
        history[k] = history[k + n];
    for (int k = 0; k < n; ++k)
        history[len - n + k] = undenormalise(in[k]);
}

} // namespace

void Resample::fir_down(float* in, float* out, float* state_, const float* h_, int N, int n,
                        int M)
{
    // v[i] = in[i] for i >= 0, v[i] = state[N + i] for -N <= i < 0.
    auto v = [&](int i) { return i >= 0 ? in[i] : state_[N + i]; };
    int k = 0;
    for (int pos = 0; pos < n; pos += M, ++k) {
        float acc = 0.0f;
        if (mthBand && pos >= N) {
            for (int j = 1; j < N; ++j) {
                if (j % M != 0)
                    acc += h_[j] * in[pos - j];
            }
            acc = in[pos - N / 2] + acc;
        } else if (pos >= N) {
            const float* x = in + pos;
            for (int j = 0; j <= N; ++j)
                acc += h_[j] * x[-j];
        } else {
            for (int j = 0; j <= N; ++j)
                acc += h_[j] * v(pos - j);
        }
        out[k] = acc;
    }
    shiftHistory(state_, N, in, n);
}

void Resample::fir_up(float* in, float* out, float* state_, const float* h_, int N, int n, int M)
{
    // v = state[0..L-1] followed by in[0..n-1]; out[t] = sum over q of
    // h[N - phi - q*M] * v[s + q] with s = ceil(t / M), phi = (-t) mod M.
    const int L = N / M;
    const int vLength = L + n;
    auto v = [&](int i) { return i < L ? state_[i] : in[i - L]; };
    const float centre = 1.0f / static_cast<float>(M);
    for (int t = 0; t < n * M; ++t) {
        const int s = (t + M - 1) / M;
        const int phi = s * M - t;
        float acc = 0.0f;
        if (mthBand && phi == 0 && t >= N) {
            acc = centre * v(s + L / 2);
        } else {
            // Taps that would reach past the newest input (only for factors that do not
            // divide N) count as not yet arrived.
            for (int q = 0; phi + q * M <= N && s + q < vLength; ++q)
                acc += h_[N - phi - q * M] * v(s + q);
        }
        out[t] = acc;
    }
    shiftHistory(state_, L, in, n);
}
