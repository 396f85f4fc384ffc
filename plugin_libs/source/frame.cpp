/*
 * Vector denormal flush, four floats per SSE2 step, and in-place gain over a sample block the
 * Frame does not own.
 */
#include "frame.h"

#include <emmintrin.h>

void UNDENORMALISE_VEC(float* x, int n)
{
    const __m128 one = _mm_set1_ps(1.0f);
    int i = 0;
    // With n = 10 the vector steps cover 0..7 and the scalar loop flushes 8 and 9.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(x + i, _mm_sub_ps(_mm_add_ps(_mm_loadu_ps(x + i), one), one));
    for (; i < n; ++i)
        x[i] = undenormalise(x[i]);
}

Frame::Frame(int length_, float* buffer_, int sampleRate_)
    : buffer(buffer_), length(length_), sampleRate(sampleRate_)
{
}

void Frame::ApplyGain(float g)
{
    for (int i = 0; i < length; ++i)
        buffer[i] = g * buffer[i];
}
