// Block view and the denormal flush shared by every filter of the DSP library.
#pragma once

class Sos;

// Flush toward zero: (v + 1) - 1 in single precision. Magnitudes below about 3e-8 become 0 and
// larger small values lose their low bits, so no denormal ever enters a recursion and no
// flush-to-zero mode of the processor is needed. The sum is rounded to float before 1 is
// subtracted; the build never contracts or reassociates floating point, so the compiler keeps
// both steps.
inline float undenormalise(float v)
{
    const float shifted = v + 1.0f;
    return shifted - 1.0f;
}

// Flushes x[0..n-1] in place by the rule above.
void UNDENORMALISE_VEC(float* x, int n);

// A view of one block of samples: does not own them, copied by value.
class Frame
{
public:
    Frame(int length, float* buffer, int sampleRate);

    float* GetFrame() const { return buffer; }
    int GetFrameLength() const { return length; }

    // Every sample becomes g * sample.
    void ApplyGain(float g);
    // Runs a copy of the cascade over the block; the caller's cascade keeps its state. Defined
    // with the cascade (filtering.cpp), so that this file needs no more of it than its name.
    void ApplySOS(Sos s);

    float* buffer;
    int length;
    int sampleRate; // carried for the caller; no operation of the library reads it
};
