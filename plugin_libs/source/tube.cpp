#include "tube.h"

void tube::init(t_tube t)
{
    if (t == ECC) {
        table = ecc_vo;
        offset = 4.0f;
        size = 54001;
    } else if (t == EL) {
        table = el_vo;
        offset = 39.0f;
        size = 101001;
    }
}

void tube::Apply(float* x, int n)
{
    const float* const curve = table;
    const float shift = offset;
    const float last = static_cast<float>(size - 1);
    for (int k = 0; k < n; ++k) {
        const float p = (x[k] + shift) * 1000.0f;
        // floor(p) <= 0 exactly when p < 1 and floor(p) >= size - 1 exactly when p >= size - 1,
        // so the position is range-checked before it becomes an index: huge, infinite and NaN
        // inputs land on an end entry. Inside the range truncation is the floor.
        if (!(p >= 1.0f)) {
            x[k] = curve[0];
        } else if (p >= last) {
            x[k] = curve[size - 1];
        } else {
            const int i = static_cast<int>(p);
            x[k] = curve[i] + (p - static_cast<float>(i)) * (curve[i + 1] - curve[i]);
        }
    }
}

void tube::Apply(Frame f)
{
    Apply(f.buffer, f.length);
}
