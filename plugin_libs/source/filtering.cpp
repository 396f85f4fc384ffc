#include "filtering.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <emmintrin.h>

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

// Sample by sample through all K stages: each stage performs exactly the steps of Apply on the
// same inputs in the same order; only the order between stages' independent steps changes.
template <int K> void RCfilt::cascade(RCfilt* stages, float* x, int n)
{
    float k[K], state[K], prev[K];
    bool low[K];
#pragma GCC unroll 4
    for (int s = 0; s < K; ++s) {
        k[s] = stages[s].a;
        state[s] = stages[s].y;
        prev[s] = stages[s].xPrev;
        low[s] = stages[s].lowpass;
    }
    for (int i = 0; i < n; ++i) {
        float v = x[i];
#pragma GCC unroll 4
        for (int s = 0; s < K; ++s) {
            float out;
            if (low[s]) {
                out = state[s] + k[s] * (v - state[s]);
            } else {
                out = k[s] * ((state[s] + v) - prev[s]);
                prev[s] = v;
            }
            state[s] = undenormalise(out);
            v = out;
        }
        x[i] = v;
    }
#pragma GCC unroll 4
    for (int s = 0; s < K; ++s) {
        stages[s].y = state[s];
        if (!low[s])
            stages[s].xPrev = prev[s];
    }
}

void RCfilt::ApplyCascade(RCfilt* stages, int count, float* x, int n)
{
    for (; count > 0; stages += 4, count -= 4) {
        switch (count) {
        case 1:
            cascade<1>(stages, x, n);
            break;
        case 2:
            cascade<2>(stages, x, n);
            break;
        case 3:
            cascade<3>(stages, x, n);
            break;
        default:
            cascade<4>(stages, x, n);
            break;
        }
    }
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

// Four coefficients per side (the tone stack's third order): the history in registers, the same
// sums in the same order as the general loop below.
void IIR::applyFour(float* x, int count)
{
    const float b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3];
    const float a1 = a[1], a2 = a[2], a3 = a[3];
    float x1 = memX[3], x2 = memX[2], x3 = memX[1], x4 = memX[0]; // x[t - j]
    float y1 = memY[3], y2 = memY[2], y3 = memY[1], y4 = memY[0];
    for (int t = 0; t < count; ++t) {
        const float in = x[t];
        float acc = b0 * in;
        acc = (b1 * x1 - a1 * y1) + acc;
        acc = (b2 * x2 - a2 * y2) + acc;
        acc = (b3 * x3 - a3 * y3) + acc;
        x[t] = acc;
        x4 = x3;
        x3 = x2;
        x2 = x1;
        x1 = in;
        y4 = y3;
        y3 = y2;
        y2 = y1;
        y1 = acc;
    }
    const float lastX[4] = {x4, x3, x2, x1}, lastY[4] = {y4, y3, y2, y1};
    for (int k = 0; k < 4; ++k) {
        memX[k] = undenormalise(lastX[k]);
        memY[k] = undenormalise(lastY[k]);
    }
}

void IIR::IIRApply(float* x, int count)
{
    if (count <= 0)
        return;
    if (filterLength == 4) {
        applyFour(x, count);
        return;
    }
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

namespace {

// |y| < 1e-10 compared in double precision is |y| < this float compared in single precision:
// the smallest float at or above 1e-10 (no float lies between 1e-10 and it).
const float kTinyOutput = [] {
    float g = static_cast<float>(1e-10);
    if (static_cast<double>(g) < 1e-10)
        g = std::nextafter(g, 1.0f);
    return g;
}();

// Sections [first, first + count) of a unit-gain cascade over the block, count <= 4V, with
// section first + l in lane l of V four-lane vectors and the lanes skewed by one sample: in step
// i lane l filters sample i - l, whose output lane l - 1 wrote in the step before. Each section
// sees the same inputs in the same order, with the same single-precision operations, as when it
// runs alone over the block, so the outputs and states are identical; the sections just run side
// by side. The first and last count - 1 steps, where some lanes are outside the block, keep those
// lanes' states as they are. Lanes beyond count compute on zero coefficients and are never read.
template <int V>
void skewedSections(float* x, int n, const float* sos, float* mem, int first, int count)
{
    constexpr int kLanes = 4 * V;
    alignas(16) float coeff[5][kLanes] = {};
    alignas(16) float state[4][kLanes] = {}; // s1, t1, s2, t2
    for (int l = 0; l < count; ++l) {
        const float* c = sos + 6 * (first + l);
        const float* m = mem + 4 * (first + l);
        coeff[0][l] = c[0];
        coeff[1][l] = c[1];
        coeff[2][l] = c[2];
        coeff[3][l] = c[4];
        coeff[4][l] = c[5];
        for (int k = 0; k < 4; ++k)
            state[k][l] = m[k];
    }
    __m128 b0[V], b1[V], b2[V], a1[V], a2[V], s1[V], t1[V], s2[V], t2[V], y[V];
    __m128i lane[V];
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
        b0[v] = _mm_load_ps(coeff[0] + 4 * v);
        b1[v] = _mm_load_ps(coeff[1] + 4 * v);
        b2[v] = _mm_load_ps(coeff[2] + 4 * v);
        a1[v] = _mm_load_ps(coeff[3] + 4 * v);
        a2[v] = _mm_load_ps(coeff[4] + 4 * v);
        s1[v] = _mm_load_ps(state[0] + 4 * v);
        t1[v] = _mm_load_ps(state[1] + 4 * v);
        s2[v] = _mm_load_ps(state[2] + 4 * v);
        t2[v] = _mm_load_ps(state[3] + 4 * v);
        y[v] = _mm_setzero_ps();
        lane[v] = _mm_setr_epi32(4 * v, 4 * v + 1, 4 * v + 2, 4 * v + 3);
    }
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 tiny = _mm_set1_ps(kTinyOutput);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const int lastLane = count - 1 - 4 * (V - 1); // lane of the last section in vector V - 1

    // One step; Masked keeps the states of the lanes whose sample lies outside the block.
    auto step = [&](int i, auto masked) {
        constexpr bool kMasked = decltype(masked)::value;
        const __m128 in0 = i < n ? _mm_load_ss(x + i) : _mm_setzero_ps();
        __m128 in[V];
        in[0] = _mm_or_ps(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y[0]), 4)), in0);
#pragma GCC unroll 4
        for (int v = 1; v < V; ++v)
            in[v] = _mm_or_ps(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y[v]), 4)),
                              _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(y[v - 1]), 12)));
#pragma GCC unroll 4
        for (int v = 0; v < V; ++v) {
            __m128 out = _mm_add_ps(_mm_mul_ps(b0[v], in[v]), s1[v]);
            out = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(out, magnitude), tiny), out);
            const __m128 n1 =
                _mm_sub_ps(_mm_add_ps(_mm_mul_ps(b1[v], in[v]), s2[v]), _mm_mul_ps(a1[v], out));
            const __m128 n2 = _mm_sub_ps(_mm_mul_ps(b2[v], in[v]), _mm_mul_ps(a2[v], out));
            const __m128 f1 = _mm_sub_ps(_mm_add_ps(n1, one), one);
            const __m128 f2 = _mm_sub_ps(_mm_add_ps(n2, one), one);
            if (kMasked) {
                const __m128i at = _mm_sub_epi32(_mm_set1_epi32(i), lane[v]);
                const __m128 inside = _mm_castsi128_ps(
                    _mm_and_si128(_mm_cmpgt_epi32(at, _mm_set1_epi32(-1)),
                                  _mm_cmpgt_epi32(_mm_set1_epi32(n), at)));
                auto keep = [inside](__m128 fresh, __m128 old) {
                    return _mm_or_ps(_mm_and_ps(inside, fresh), _mm_andnot_ps(inside, old));
                };
                s1[v] = keep(f1, s1[v]);
                s2[v] = keep(f2, s2[v]);
                t1[v] = keep(n1, t1[v]);
                t2[v] = keep(n2, t2[v]);
            } else {
                s1[v] = f1;
                s2[v] = f2;
            }
            y[v] = out;
        }
        const int j = i - (count - 1);
        if (!kMasked || (j >= 0 && j < n)) {
            alignas(16) float last[4];
            _mm_store_ps(last, y[V - 1]);
            x[j] = last[lastLane];
        }
    };
    using Masked = std::true_type;
    using Plain = std::false_type;
    const int steps = n + count - 1;
    const int plainBegin = count - 1, plainEnd = n - 1; // steps with every lane inside the block
    int i = 0;
    for (; i < std::min(plainBegin, steps); ++i)
        step(i, Masked());
    for (; i < plainEnd; ++i)
        step(i, Plain());
    // The last steps also keep the unflushed values of the lanes that finish in them.
    for (; i < steps; ++i)
        step(i, Masked());

#pragma GCC unroll 4
    for (int v = 0; v < V; ++v) {
        _mm_store_ps(state[0] + 4 * v, s1[v]);
        _mm_store_ps(state[1] + 4 * v, t1[v]);
        _mm_store_ps(state[2] + 4 * v, s2[v]);
        _mm_store_ps(state[3] + 4 * v, t2[v]);
    }
    for (int l = 0; l < count; ++l)
        for (int k = 0; k < 4; ++k)
            mem[4 * (first + l) + k] = state[k][l];
}

void skewedSections(float* x, int n, const float* sos, float* mem, int first, int count)
{
    switch ((count + 3) / 4) {
    case 1:
        skewedSections<1>(x, n, sos, mem, first, count);
        break;
    case 2:
        skewedSections<2>(x, n, sos, mem, first, count);
        break;
    case 3:
        skewedSections<3>(x, n, sos, mem, first, count);
        break;
    default:
        skewedSections<4>(x, n, sos, mem, first, count);
        break;
    }
}

} // namespace

void Sos::SosApply(float* x, int n)
{
    SosApply(Frame(n, x, 0));
}

// Blocks of a few samples and cascades with section gains other than 1 run section by section;
// the others run at most 16 sections side by side per pass (two passes of 13 and 12 for the
// cabinets' 25), as many as keep the processor busy while one step waits for the last.
void Sos::SosApply(Frame f)
{
    bool unitGains = true;
    for (int s = 0; s < nsec; ++s)
        unitGains = unitGains && gain[s] == 1.0f;
    if (f.length >= kMinSkewedBlock && unitGains) {
        const int passes = (nsec + 15) / 16;
        for (int p = 0, first = 0; p < passes; ++p) {
            const int count = (nsec - first) / (passes - p);
            skewedSections(f.buffer, f.length, sos, mem, first, count);
            first += count;
        }
    } else {
        for (int s = 0; s < nsec; ++s)
            iir_fast(f.buffer, f.length, s);
    }
    if (gain[nsec] != 1.0f)
        f.ApplyGain(gain[nsec]);
}

void Frame::ApplySOS(Sos s)
{
    s.SosApply(*this);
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

void Resample::skip(const float* in, int n)
{
    if (factor <= 0 || n <= 0)
        return;
    shiftHistory(state, up ? order / factor : order, in, n);
}

namespace {

constexpr int kMaxVectorFactor = 4;

// Each tap in all four lanes, for the vector kernels below.
struct BroadcastTaps {
    alignas(16) float v[81][4];

    BroadcastTaps(const float* h, int N)
    {
        for (int j = 0; j <= N; ++j)
            for (int lane = 0; lane < 4; ++lane)
                v[j][lane] = h[j];
    }

    __m128 operator[](int j) const { return _mm_load_ps(v[j]); }
};

// Decimator outputs k0, k0 + 1, ... (at most `count`, all with every tap inside the block:
// k0 M >= N), four consecutive outputs per vector and four vectors a step; returns how many were
// done (a multiple of 4). The block is first split into its M phases (phase r holds in[i M + r]),
// so that each tap's samples for four consecutive outputs lie side by side. Each output still sums
// h[j] x[k M - j] from 0 in increasing j.
int decimateSideBySide(const float* in, float* out, const float* h, int N, int M, int k0,
                       int count)
{
    constexpr int kChunk = 256; // outputs per split
    const BroadcastTaps taps(h, N);
    float phase[kMaxVectorFactor][kChunk + 81];
    const int span = N / M + 1;
    int done = 0;
    while (count - done >= 4) {
        const int c = k0 + done;
        const int cnt = std::min(kChunk, count - done) & ~3;
        // phase u % M at (k - c) + u / M holds in[(k - c) M + u + base], base = c M - N
        const float* base = in + c * M - N;
        for (int r = 0; r < M; ++r)
            for (int i = 0; i < cnt + span && i * M + r <= (cnt - 1) * M + N; ++i)
                phase[r][i] = base[i * M + r];
        auto tapAt = [&](int u, int offset) {
            return _mm_loadu_ps(phase[u % M] + u / M + offset);
        };
        int i = 0;
        for (; i + 16 <= cnt; i += 16) {
            __m128 acc0 = _mm_setzero_ps(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
            for (int j = 0; j <= N; ++j) {
                const __m128 hj = taps[j];
                acc0 = _mm_add_ps(acc0, _mm_mul_ps(hj, tapAt(N - j, i)));
                acc1 = _mm_add_ps(acc1, _mm_mul_ps(hj, tapAt(N - j, i + 4)));
                acc2 = _mm_add_ps(acc2, _mm_mul_ps(hj, tapAt(N - j, i + 8)));
                acc3 = _mm_add_ps(acc3, _mm_mul_ps(hj, tapAt(N - j, i + 12)));
            }
            _mm_storeu_ps(out + c + i, acc0);
            _mm_storeu_ps(out + c + i + 4, acc1);
            _mm_storeu_ps(out + c + i + 8, acc2);
            _mm_storeu_ps(out + c + i + 12, acc3);
        }
        for (; i < cnt; i += 4) {
            __m128 acc = _mm_setzero_ps();
            for (int j = 0; j <= N; ++j)
                acc = _mm_add_ps(acc, _mm_mul_ps(taps[j], tapAt(N - j, i)));
            _mm_storeu_ps(out + c + i, acc);
        }
        done += cnt;
    }
    return done;
}

// Interpolator outputs of the input positions s = first, first + 1, ... while s + 4 <= n (every
// tap inside the block: first >= N / M): for each phase phi, the outputs s M - phi of four
// consecutive positions as one vector, h[N - phi - q M] v[s + q] summed from 0 in increasing q,
// then put in their places. Returns the first position not done.
int interpolateSideBySide(const float* in, float* out, const float* h, int N, int M, int first,
                          int n)
{
    const int L = N / M;
    const BroadcastTaps taps(h, N);
    int s = first;
    for (; s + 4 <= n; s += 4) {
        const float* x = in + (s - L);
        __m128 phase[kMaxVectorFactor];
        for (int phi = 0; phi < M; ++phi) {
            __m128 acc = _mm_setzero_ps();
            for (int q = 0; phi + q * M <= N; ++q)
                acc = _mm_add_ps(acc, _mm_mul_ps(taps[N - phi - q * M], _mm_loadu_ps(x + q)));
            phase[phi] = acc;
        }
        // output (s + i) M - phi is lane i of phase phi
        if (M == 2) {
            _mm_storeu_ps(out + 2 * s - 1, _mm_unpacklo_ps(phase[1], phase[0]));
            _mm_storeu_ps(out + 2 * s + 3, _mm_unpackhi_ps(phase[1], phase[0]));
        } else if (M == 4) {
            _MM_TRANSPOSE4_PS(phase[3], phase[2], phase[1], phase[0]);
            _mm_storeu_ps(out + 4 * s - 3, phase[3]);
            _mm_storeu_ps(out + 4 * s + 1, phase[2]);
            _mm_storeu_ps(out + 4 * s + 5, phase[1]);
            _mm_storeu_ps(out + 4 * s + 9, phase[0]);
        } else {
            for (int phi = 0; phi < M; ++phi) {
                alignas(16) float lanes[4];
                _mm_store_ps(lanes, phase[phi]);
                for (int i = 0; i < 4; ++i)
                    out[(s + i) * M - phi] = lanes[i];
            }
        }
    }
    return s;
}

} // namespace

// Both kernels compute several outputs side by side wherever the taps lie inside the block: each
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
    if (!mthBand && M <= kMaxVectorFactor && n > 0) {
        // The outputs whose taps reach into the history, from the history and the block's first
        // samples laid out in one row.
        float row[2 * kMaxOrder];
        std::copy(state_, state_ + N, row);
        std::copy(in, in + std::min(n, N), row + N);
        const int count = std::min((N - 1) / M + 1, (n - 1) / M + 1);
        const int done = decimateSideBySide(row + N, out, h_, N, M, 0, count);
        k += done;
        pos += done * M;
    }
    for (; pos < n && pos < N; pos += M, ++k)
        out[k] = one(pos);
    if (!mthBand && M <= kMaxVectorFactor && pos < n) {
        const int done = decimateSideBySide(in, out, h_, N, M, k, (n - 1 - pos) / M + 1);
        k += done;
        pos += done * M;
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
    int head = std::min(total, (L - 1) * M + 1);
    int s = L;
    if (M <= kMaxVectorFactor && n >= L + 4) {
        // Positions 1 .. L (whose sums reach into the history, and the first of the block) from
        // the history and the block's first samples laid out in one row; position 0 has only its
        // first output.
        float row[2 * kMaxOrder + 4];
        std::copy(state_, state_ + L, row);
        std::copy(in, in + L + 4, row + L);
        s = interpolateSideBySide(row + L, out, h_, N, M, 1, L + 4);
        head = 1;
    }
    for (int t = 0; t < head; ++t)
        out[t] = one(t);
    if (M <= kMaxVectorFactor)
        s = interpolateSideBySide(in, out, h_, N, M, s, n);
    for (int t = std::max(head, (s - 1) * M + 1); t < total; ++t)
        out[t] = one(t);
    shiftHistory(state_, L, in, n);
}
