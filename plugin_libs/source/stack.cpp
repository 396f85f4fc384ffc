/*
 * Computes the tone stack's analog coefficients from component values and bilinear-transforms them
 * into four-tap numerator and denominator arrays. An IIR filter bound once to those arrays runs
 * them. init fixes the rate-dependent component products and ends with Update. Update rewrites B
 * and A in place, so the next block uses the new design.
 */
#include "stack.h"

Stack::Stack()
{
    setComponents();
    // The filter is handed B and A only here, and every later design writes into these arrays
    // rather than into the filter.
    filter.init(B, A, 4);
}

// Component values (farads, ohms); the coefficient arrays start at zero.
void Stack::setComponents()
{
    C1 = 4.7e-10f; // 470 pF
    C2 = 2.2e-8f;  // 22 nF
    C3 = C2;
    R1 = 220000.0f;  // treble pot
    R2 = 1000000.0f; // bass pot
    R3 = 25000.0f;   // middle pot
    R4 = 33000.0f;
    for (int k = 0; k < 4; ++k) {
        B[k] = 0.0f;
        A[k] = 0.0f;
    }
}

// Products are evaluated left to right and sums in the order written, in single precision.
void Stack::init(float l, float m, float t, int fs)
{
    setComponents();
    // fs = 48000 gives T of about 2.08e-5 and c = 96000.
    T = 1.0f / static_cast<float>(fs);
    c = 2.0f / T;
    c2 = c * c;
    c3 = c2 * c;

    b1t = C1 * R1;
    b1m = C3 * R3;
    b1l = C1 * R2 + C2 * R2;
    b1d = C1 * R3 + C2 * R3;
    b2t = C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4;
    b2mm = C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3;
    b2m = C1 * C3 * R1 * R3 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3;
    b2l = C1 * C2 * R1 * R2 + C1 * C2 * R2 * R4 + C1 * C3 * R2 * R4;
    b2lm = C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3;
    b2d = C1 * C2 * R1 * R3 + C1 * C2 * R3 * R4 + C1 * C3 * R3 * R4;
    b3lm = C1 * C2 * C3 * R1 * R2 * R3 + C1 * C2 * C3 * R2 * R3 * R4;
    b3mm = C1 * C2 * C3 * R1 * R3 * R3 + C1 * C2 * C3 * R3 * R3 * R4;
    b3m = b3mm;
    b3t = C1 * C2 * C3 * R1 * R3 * R4;
    b3tm = b3t;
    b3tl = C1 * C2 * C3 * R1 * R2 * R4;
    a1d = C1 * R1 + C1 * R3 + C2 * R3 + C2 * R4 + C3 * R4;
    a2m = C1 * C3 * R1 * R3 - C2 * C3 * R3 * R4 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3;
    a2lm = C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3;
    a2mm = C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3;
    a2l = C1 * C2 * R2 * R4 + C1 * C2 * R1 * R2 + C1 * C3 * R2 * R4 + C2 * C3 * R2 * R4;
    a2d = C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4 + C1 * C2 * R3 * R4 + C1 * C2 * R1 * R3 +
          C1 * C3 * R3 * R4 + C2 * C3 * R3 * R4;
    a3m = C1 * C2 * C3 * R3 * R3 * R4 + C1 * C2 * C3 * R1 * R3 * R3 - C1 * C2 * C3 * R1 * R3 * R4;

    Update(l, m, t);
}

void Stack::Update(float l, float m, float t)
{
    // Products of knob positions; each transfer coefficient is linear in these and in l, m and t.
    const float lm = l * m, mm = m * m, tm = t * m, tl = t * l;

    const float b1 = t * b1t + m * b1m + l * b1l + b1d;
    const float b2 = t * b2t - mm * b2mm + m * b2m + l * b2l + lm * b2lm + b2d;
    const float b3 = lm * b3lm - mm * b3mm + m * b3m + t * b3t - tm * b3tm + tl * b3tl;
    const float a0 = 1.0f;
    const float a1 = a1d + m * b1m + l * b1l;
    const float a2 = m * a2m + lm * a2lm - mm * a2mm + l * a2l + a2d;
    const float a3 = lm * b3lm - mm * b3mm + m * a3m + l * b3tl + b3tm;

    const float b3x3 = 3.0f * b3, a3x3 = 3.0f * a3;
    // A0 is the z^0 term of the transformed denominator, and dividing every tap by it normalises
    // that tap to 1.
    const float A0 = -a0 - a1 * c - a2 * c2 - a3 * c3;
    A[0] = A0;
    B[0] = (-b1 * c - b2 * c2 - b3 * c3) / A0;
    B[1] = (-b1 * c + b2 * c2 + b3x3 * c3) / A0;
    B[2] = (b1 * c + b2 * c2 - b3x3 * c3) / A0;
    B[3] = (b1 * c - b2 * c2 + b3 * c3) / A0;
    A[1] = (-3.0f * a0 - a1 * c + a2 * c2 + a3x3 * c3) / A0;
    A[2] = (-3.0f * a0 + a1 * c + a2 * c2 - a3x3 * c3) / A0;
    A[3] = (-a0 + a1 * c - a2 * c2 + a3 * c3) / A0;
    // A[0] held A0 only while the other taps were divided; it is set to 1 to match that
    // normalisation.
    A[0] = 1.0f;
}

void Stack::reset()
{
    // Clears only the filter history; the coefficients stay as last designed.
    filter.IIRreset();
}

void Stack::Apply(Frame f)
{
    filter.IIRApply(f);
}

void Stack::Apply(float* x, int n)
{
    filter.IIRApply(x, n);
}
