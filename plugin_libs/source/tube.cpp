#include "tube.h"

#include <cmath>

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
    const double last = static_cast<double>(size - 1);
    for (int k = 0; k < n; ++k) {
        const float p = (x[k] + shift) * 1000.0f;
        // The position is range-checked as a double before it becomes an index, so huge,
        // infinite and NaN inputs land on an end entry.
        const double fi = std::floor(static_cast<double>(p));
        if (!(fi > 0.0)) {
            x[k] = curve[0];
        } else if (fi >= last) {
            x[k] = curve[size - 1];
        } else {
            const int i = static_cast<int>(fi);
            x[k] = curve[i] + (p - static_cast<float>(i)) * (curve[i + 1] - curve[i]);
        }
    }
}

void tube::Apply(Frame f)
{
    Apply(f.buffer, f.length);
}
