// Passive three-knob tone stack (bass, middle, treble pots between preamplifier and power stage).
#pragma once

#include "filtering.h"

// Third-order analog model of the classic passive tone stack (Yeh and Smith):
//   H(s) = (b1 s + b2 s^2 + b3 s^3) / (1 + a1 s + a2 s^2 + a3 s^3)
// whose coefficients are polynomials in the knob positions l, m, t (0..1, linear fractions of
// the pots) and six component values; discretised by the bilinear transform s = 2 fs (1 - 1/z)
// / (1 + 1/z) without prewarping and run as a direct-form filter of four coefficients per side.
// No response at DC. Update re-designs on the running filter; reset clears the history.
class Stack
{
public:
    Stack();
    ~Stack() {}

    // The filter points into this object's own coefficient arrays: a copy would run on the
    // original's coefficients.
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    // Designs for the sample rate fs and the knob positions; keeps the filter history.
    void init(float l, float m, float t, int fs);
    void Update(float l, float m, float t);
    void reset();
    void Apply(Frame f);
    void Apply(float* x, int n);

    float* getB() { return B; }
    float* getA() { return A; }

private:
    void setComponents();

    float B[4];
    float A[4];
    IIR filter;
    float C1, C2, C3;
    float R1, R2, R3, R4;
    // Component products, fixed per sample rate.
    float b1t, b1m, b1l, b1d;
    float b2t, b2mm, b2m, b2l, b2lm, b2d;
    float b3lm, b3mm, b3m, b3t, b3tm, b3tl;
    float a1d;
    float a2m, a2lm, a2mm, a2l, a2d;
    float a3m;
    float T;  // sampling period
    float c;  // bilinear constant 2 / T
    float c2; // c * c
    float c3; // c2 * c
};
