#include "filtering.h"

#include <algorithm>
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

namespace {

// One section's coefficients and states, held in locals while a block runs.
struct Section {
    float b0, b1, b2, a1, a2;
    float s1, s2; // flushed states
    float t1, t2; // the same before flushing

    Section(const float* c, const float* m)
        : b0(c[0]), b1(c[1]), b2(c[2]), a1(c[4]), a2(c[5]), s1(m[0]), s2(m[2]), t1(m[1]),
          t2(m[3])
    {
    }

    void store(float* m) const
    {
        m[0] = s1;
        m[1] = t1;
        m[2] = s2;
        m[3] = t2;
    }

    float step(float in)
    {
        float y = b0 * in + s1;
        if (std::fabs(static_cast<double>(y)) < 1e-10)
            y = 0.0f;
        t1 = (b1 * in + s2) - a1 * y;
        t2 = b2 * in - a2 * y;
        s1 = undenormalise(t1);
        s2 = undenormalise(t2);
        return y;
    }
};

} // namespace

void Sos::iir_fast(float* x, int n, int s)
{
    if (n <= 0)
        return;
    Section q(sos + 6 * s, mem + 4 * s);
    for (int i = 0; i < n; ++i)
        x[i] = q.step(x[i]);
    q.store(mem + 4 * s);
    if (gain[s] != 1.0f)
        Frame(n, x, 0).ApplyGain(gain[s]);
}

// Four unit-gain sections s..s+3 over the block, skewed by one sample each: in step i section
// k filters sample i - k, which section k - 1 finished in the step before. Each section sees
// the same inputs in the same order as when run alone, so the results are identical; the four
// independent recursions just overlap in the processor.
void Sos::runFour(float* x, int n, int s)
{
    Section q[4] = {{sos + 6 * s, mem + 4 * s},
                    {sos + 6 * (s + 1), mem + 4 * (s + 1)},
                    {sos + 6 * (s + 2), mem + 4 * (s + 2)},
                    {sos + 6 * (s + 3), mem + 4 * (s + 3)}};
    const int steps = n + 3;
    const int full = n >= 4 ? 3 : steps; // first step with all four sections inside the block
    int i = 0;
    for (; i < full; ++i)
        for (int k = 0; k < 4; ++k)
            if (i - k >= 0 && i - k < n)
                x[i - k] = q[k].step(x[i - k]);
    for (; i < n; ++i) {
        x[i] = q[0].step(x[i]);
        x[i - 1] = q[1].step(x[i - 1]);
        x[i - 2] = q[2].step(x[i - 2]);
        x[i - 3] = q[3].step(x[i - 3]);
    }
    for (; i < steps; ++i)
        for (int k = 0; k < 4; ++k)
            if (i - k >= 0 && i - k < n)
                x[i - k] = q[k].step(x[i - k]);
    for (int k = 0; k < 4; ++k)
        q[k].store(mem + 4 * (s + k));
}

void Sos::SosApply(float* x, int n)
{
    SosApply(Frame(n, x, 0));
}

void Sos::SosApply(Frame f)
{
    int s = 0;
    if (f.length > 0) {
        for (; s + 4 <= nsec; s += 4) {
            if (gain[s] != 1.0f || gain[s + 1] != 1.0f || gain[s + 2] != 1.0f ||
                gain[s + 3] != 1.0f)
                break;
            runFour(f.buffer, f.length, s);
        }
    }
    for (; s < nsec; ++s)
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

bool Resample::init(bool up_, int factor_)
{
    // The kernels divide by the factor and step through the input by it.
    if (factor_ <= 0)
        return false;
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
    return true;
}

void Resample::reset()
{
    for (int k = 0; k < order; ++k)
        state[k] = 0.0f;
}

void Resample::Apply(float* in, float* out, int n)
{
    if (factor <= 0 || n <= 0)
        return;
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

// Both kernels compute four outputs side by side wherever the taps lie inside the block: each
// output still sums its products from 0 in increasing tap order, so the results are those of
// the one-output loop.
void Resample::fir_down(float* in, float* out, float* state_, const float* h_, int N, int n,
                        int M)
{
    // v[i] = in[i] for i >= 0, v[i] = state[N + i] for -N <= i < 0.
    auto v = [&](int i) { return i >= 0 ? in[i] : state_[N + i]; };
    auto one = [&](int pos) {
        float acc = 0.0f;
        if (mthBand && pos >= N) {
            for (int j = 1; j < N; ++j) {
                if (j % M != 0)
                    acc += h_[j] * in[pos - j];
            }
            return in[pos - N / 2] + acc;
        }
        for (int j = 0; j <= N; ++j)
            acc += h_[j] * v(pos - j);
        return acc;
    };
    int k = 0, pos = 0;
    for (; pos < n && pos < N; pos += M, ++k)
        out[k] = one(pos);
    if (!mthBand) {
        for (; pos + 3 * M < n; pos += 4 * M, k += 4) {
            const float* x = in + pos;
            float acc0 = 0.0f, acc1 = 0.0f, acc2 = 0.0f, acc3 = 0.0f;
            for (int j = 0; j <= N; ++j) {
                const float hj = h_[j];
                acc0 += hj * x[-j];
                acc1 += hj * x[M - j];
                acc2 += hj * x[2 * M - j];
                acc3 += hj * x[3 * M - j];
            }
            out[k] = acc0;
            out[k + 1] = acc1;
            out[k + 2] = acc2;
            out[k + 3] = acc3;
        }
    }
    for (; pos < n; pos += M, ++k)
        out[k] = one(pos);
    shiftHistory(state_, N, in, n);
}

void Resample::fir_up(float* in, float* out, float* state_, const float* h_, int N, int n, int M)
{
    // v = state[0..L-1] followed by in[0..n-1]; out[t] = sum over q of
    // h[N - phi - q*M] * v[s + q] with s = ceil(t / M), phi = (-t) mod M.
    const int L = N / M;
    const int vLength = L + n;
    const int total = n * M;
    auto v = [&](int i) { return i < L ? state_[i] : in[i - L]; };
    const float centre = 1.0f / static_cast<float>(M);
    auto one = [&](int t) {
        const int s = (t + M - 1) / M;
        const int phi = s * M - t;
        if (mthBand && phi == 0 && t >= N)
            return centre * v(s + L / 2);
        // Taps that would reach past the newest input (only for factors that do not divide N)
        // count as not yet arrived.
        float acc = 0.0f;
        for (int q = 0; phi + q * M <= N && s + q < vLength; ++q)
            acc += h_[N - phi - q * M] * v(s + q);
        return acc;
    };
    if (mthBand || N % M != 0) {
        for (int t = 0; t < total; ++t)
            out[t] = one(t);
        shiftHistory(state_, L, in, n);
        return;
    }
    // Outputs whose sums reach into the history (s < L), then four input positions s at a time
    // with every phase, then the rest.
    const int head = std::min(total, (L - 1) * M + 1);
    for (int t = 0; t < head; ++t)
        out[t] = one(t);
    int s = L;
    for (; s + 4 <= n; s += 4) {
        for (int phi = 0; phi < M; ++phi) {
            float acc0 = 0.0f, acc1 = 0.0f, acc2 = 0.0f, acc3 = 0.0f;
            const float* x = in + (s - L);
            for (int q = 0; phi + q * M <= N; ++q) {
                const float hq = h_[N - phi - q * M];
                acc0 += hq * x[q];
                acc1 += hq * x[q + 1];
                acc2 += hq * x[q + 2];
                acc3 += hq * x[q + 3];
            }
            out[s * M - phi] = acc0;
            out[(s + 1) * M - phi] = acc1;
            out[(s + 2) * M - phi] = acc2;
            out[(s + 3) * M - phi] = acc3;
        }
    }
    for (int t = std::max(head, (s - 1) * M + 1); t < total; ++t)
        out[t] = one(t);
    shiftHistory(state_, L, in, n);
}
