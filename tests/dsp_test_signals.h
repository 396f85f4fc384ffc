// Test signals shared by the DSP library's tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace dsptest {

// Uniform noise in [-1, 1), reproducible from its seed.
inline std::vector<float> noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& s : v)
        s = dist(rng);
    return v;
}

// The bit pattern of a float, for exact comparisons that also tell 0 from -0.
inline uint32_t bitsOf(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

} // namespace dsptest
