#include "frame.h"

#include "filtering.h"

void UNDENORMALISE_VEC(float* x, int n)
{
    for (int i = 0; i < n; ++i)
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

void Frame::ApplySOS(Sos s)
{
    s.SosApply(*this);
}
