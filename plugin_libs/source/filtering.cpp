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
