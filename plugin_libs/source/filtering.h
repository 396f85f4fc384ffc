// Single-precision block filters: one-pole RC stage, direct-form filter, second-order-section
// cascade and the integer-factor resampler. Every class is configured by an init call, cleared
// by a reset call and run in place by Apply; none allocates, locks or throws. Coefficient
// arrays are borrowed: the caller keeps them alive while the filter runs.
#pragma once

#include "frame.h"

// One-pole RC stage, c = 2*pi*fc/fs.
//   low-pass:  y[n] = y[n-1] + a*(x[n] - y[n-1]),      a = c / (1 + c)
//   high-pass: y[n] = a*(y[n-1] + x[n] - x[n-1]),       a = 1 / (1 + c)
// The stored output is flushed; Modify re-tunes without touching the state, reset clears it.
class RCfilt
{
public:
    RCfilt() {}
    ~RCfilt() {}

    void Init(bool lowpass, int fs, int fc);
    void Modify(int fs, int fc);
    void reset();
    void Apply(float* x, int n);
    void Apply(Frame f);
    // Runs stages[0..count) over the block in one pass, with the outputs and states of Apply
    // called on each stage in turn: the stages' recursions overlap instead of waiting for each
    // other.
    static void ApplyCascade(RCfilt* stages, int count, float* x, int n);

private:
    template <int K> static void cascade(RCfilt* stages, float* x, int n);

    bool lowpass;
    float xPrev; // high-pass only, not flushed
    float y;
    float a;
};

// Direct form I filter with n <= 80 coefficients per side (order n - 1); a[0] counts as 1:
//   y[t] = b0*x[t] + sum_{j=1..n-1} (b[j]*x[t-j] - a[j]*y[t-j])
// The last n inputs and outputs carry from block to block (flushed), whatever the block
// length, so any split of a stream gives the output of one long block up to that flush.
// Coefficients may be rewritten in place at any time; IIRreset clears the history.
class IIR
{
public:
    static constexpr int kMaxLength = 80;

    IIR() {}
    IIR(float* b, float* a, int n);
    ~IIR() {}

    void init(float* b, float* a, int n);
    void IIRreset();
    void IIRApply(float* x, int count);
    void IIRApply(Frame f);

    int getFilterLength() const { return filterLength; }
    float* getApointer() const { return a; }
    float* getBpointer() const { return b; }
    float* getMemXpointer() { return memX; }
    float* getMemYpointer() { return memY; }

private:
    void applyFour(float* x, int count);

    float* b;
    float* a;
    int filterLength;
    float memX[kMaxLength]; // oldest first
    float memY[kMaxLength];
};

// Cascade of up to 25 second-order sections in transposed direct form II, then a final gain.
// Per section (b0 b1 b2 a0 a1 a2, a0 counts as 1):
//   y = b0*x + s1;  s1 = b1*x + s2 - a1*y;  s2 = b2*x - a2*y
// Outputs below 1e-10 in magnitude are written as 0 and the states are flushed. A section gain
// other than exactly 1.0 scales that section's output on its way to the next section.
class Sos
{
public:
    static constexpr int kMaxSections = 25;

    Sos() {}
    Sos(int nsec, float* sos, float* gain);
    ~Sos() {}

    void SosInit(int nsec, float* sos, float* gain);
    void SosResetmem();
    void iir_fast(float* x, int n, int s);
    void SosApply(float* x, int n);
    void SosApply(Frame f);

protected:
    // Shorter blocks run section by section.
    static constexpr int kMinSkewedBlock = 8;

    // Per section s at 4s: first state, first state before flushing, second state, second
    // state before flushing.
    float mem[4 * kMaxSections];
    float* sos;
    float* gain; // nsec section gains, then the final gain
    int nsec;
};

// Linear-phase FIR tables of the resampler (symmetric, N + 1 taps): Down_M is a Kaiser-windowed
// (beta 5) sinc with its cut-off at 1/(2M) of the high rate and centre tap 1; Up_M = Down_M / M.
extern const float (&resamplFilterUp_2)[41];
extern const float resamplFilterDown_2[41];
extern const float (&resamplFilterUp_3)[61];
extern const float resamplFilterDown_3[61];
extern const float (&resamplFilterUp_4)[81];
extern const float resamplFilterDown_4[81];

// Integer-factor resampler. The decimator evaluates the FIR low-pass only at every M-th input
// position (outputs ceil(n / M)); the interpolator runs the polyphase branches of the FIR over
// the zero-stuffed input (outputs n * M). Delay: N / 2 samples at the high rate, 10 samples at
// the low rate for every factor. The history (last N inputs when decimating, last N / M when
// interpolating) carries across blocks of any length; each decimator call starts at input
// position 0, so a continuous stream needs block lengths that are multiples of M.
class Resample
{
public:
    Resample() : mthBand(false) {}
    ~Resample() {}

    // Direction and factor; factor 3 and 4 take their own tables, any other positive factor the
    // by-2 tables. A factor of 0 or below is refused (false) and changes nothing.
    bool init(bool up, int factor);
    void reset();
    void DeInit() {}
    // Reads n samples from in, writes n * M (interpolator) or ceil(n / M) (decimator) samples
    // to out; the two buffers must not overlap. Does nothing before a successful init.
    void Apply(float* in, float* out, int n);
    // Takes n input samples into the history exactly as Apply does, without computing any output:
    // for a caller that would discard the output. Does nothing before a successful init.
    void skip(const float* in, int n);

    void fir_up(float* in, float* out, float* state, const float* h, int N, int n, int M);
    void fir_down(float* in, float* out, float* state, const float* h, int N, int n, int M);

    int order = 0;  // N: 40, 60 or 80
    int factor = 0; // M; 0 until init succeeds
    bool mthBand;   // M-th-band shortcut paths; off unless a caller sets it

private:
    static constexpr int kMaxOrder = 80;

    float state[kMaxOrder]; // oldest first
    const float* h = nullptr;
    bool up = false;
};
