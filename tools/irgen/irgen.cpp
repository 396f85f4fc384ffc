#include "irgen.h"

#include <algorithm>
#include <cmath>

namespace irgen {
namespace {

constexpr double kScale = 32768.0;
constexpr double kFs = 44100.0;
constexpr double kPi = 3.14159265358979323846;

const Targets kTargets[2] = {
    {32767, 1312, -28132, 259.86, 57706, 137963},
    {-26012, 1060, 20974, 175.01, 91485, 149689},
};

// One early reflection: position, amplitude (relative to the peak) and whether it is the
// response's peak or its opposite extreme (those two get their exact target values at the end).
struct Reflection {
    int index;
    double amplitude;
};

const std::vector<Reflection> kReflections[2] = {
    {{0, 0.06},
     {211, 0.21},
     {487, -0.34},
     {736, 0.29},
     {1013, -0.47},
     {1312, 1.0},
     {1589, -0.8585},
     {1977, 0.41},
     {2406, -0.36},
     {3120, 0.27}},
    {{0, -0.05},
     {163, 0.18},
     {402, -0.31},
     {659, 0.38},
     {1060, -1.0},
     {1347, 0.8},
     {1702, -0.45},
     {2233, 0.33},
     {2871, -0.26}},
};

// splitmix64: a small, fully specified generator, so the output never depends on the library.
struct Random {
    uint64_t s;
    double uniform() // in [-1, 1)
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (double)(z >> 11) / 4503599627370496.0 - 1.0;
    }
    // Sum of four uniforms scaled to unit variance: bell-shaped and bounded by 3.46.
    double bell() { return (uniform() + uniform() + uniform() + uniform()) * std::sqrt(0.75); }
};

// Remaining-energy ratio of an exponential energy decay exp(-rate * i) over [0, span) at i = d.
double tailRatio(double rate, double d, double span) {
    return (std::exp(-rate * d) - std::exp(-rate * span)) / (1.0 - std::exp(-rate * span));
}

// Bisection for a decreasing function f(rate) = want on [lo, hi].
template <class F> double solve(F f, double want, double lo, double hi) {
    for (int i = 0; i < 200; ++i) {
        double mid = 0.5 * (lo + hi);
        (f(mid) > want ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// Unscaled tail: bounded noise, darkened over time by a one-pole low-pass whose corner falls
// from 9 kHz to 2.5 kHz, with a 40 Hz high-pass against DC, under a two-slope energy envelope
// that rises over the first 40 ms.
std::vector<double> makeTail(const Targets &t, uint64_t seed) {
    const double span = kIrLength;
    const double d60 = t.point60 - t.point30;
    const double rate2 =
        solve([&](double r) { return tailRatio(r, d60, span - t.point30); }, 1e-3, 1e-9, 1e-2);
    // Energy after point30 relative to the envelope's value there.
    const double late = (1.0 - std::exp(-rate2 * (span - t.point30))) / rate2;
    const double rate1 = solve(
        [&](double r) {
            double e30 = std::exp(-r * t.point30);
            double early = (1.0 - e30) / r;
            return e30 * late / (early + e30 * late);
        },
        1e-3, 1e-7, 1e-2);

    Random rnd{seed};
    std::vector<double> tail(kIrLength);
    double lp = 0.0, hpIn = 0.0, hpOut = 0.0;
    const double hpA = 1.0 / (1.0 + 2.0 * kPi * 40.0 / kFs);
    for (int i = 0; i < kIrLength; ++i) {
        double fc = 2500.0 + 6500.0 * std::exp(-i / 30000.0);
        double a = std::exp(-2.0 * kPi * fc / kFs);
        lp = (1.0 - a) * rnd.bell() + a * lp;
        double y = lp * std::sqrt((1.0 + a) / (1.0 - a));
        hpOut = hpA * (hpOut + y - hpIn);
        hpIn = y;
        double energy = i < t.point30 ? std::exp(-rate1 * i)
                                      : std::exp(-rate1 * t.point30 - rate2 * (i - t.point30));
        double rise = std::min(1.0, (i + 1) / (0.04 * kFs));
        tail[i] = hpOut * std::sqrt(energy) * rise;
    }
    return tail;
}

// Early reflections, each smeared over a few samples by a short decaying click.
std::vector<double> makeEarly(int which, double peak) {
    std::vector<double> early(kIrLength, 0.0);
    static const double click[] = {0.0, 0.45, -0.2, 0.1, -0.04};
    for (const Reflection &r : kReflections[which]) {
        for (int k = 0; k < 5; ++k) {
            int i = r.index + k;
            if (i < kIrLength)
                early[i] += (k == 0 ? 1.0 : click[k]) * r.amplitude * peak;
        }
    }
    return early;
}

} // namespace

const Targets &targets(int which) {
    return kTargets[which ? 1 : 0];
}

Figures measure(const std::vector<int16_t> &x) {
    Figures f{x[0], 0, x[0], 0, 0.0, 0, 0};
    std::vector<double> rest(x.size() + 1, 0.0);
    for (size_t i = x.size(); i-- > 0;) {
        double v = x[i] / kScale;
        rest[i] = rest[i + 1] + v * v;
    }
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] > f.maxValue)
            f.maxValue = x[i], f.maxIndex = (int)i;
        if (x[i] < f.minValue)
            f.minValue = x[i], f.minIndex = (int)i;
    }
    f.sumOfSquares = rest[0];
    f.point30 = f.point60 = (int)x.size();
    for (size_t i = x.size(); i-- > 0;) {
        if (rest[i] <= rest[0] * 1e-3)
            f.point30 = (int)i;
        if (rest[i] <= rest[0] * 1e-6)
            f.point60 = (int)i;
    }
    return f;
}

std::vector<int16_t> generate(int which) {
    const Targets &t = targets(which);
    const double peak = std::abs(t.peakValue) / kScale;
    const std::vector<double> early = makeEarly(which, peak);
    const std::vector<double> tail = makeTail(t, which ? 0x5EED0003ull : 0x5EED0002ull);

    // The peak and the opposite extreme are the two reflections that carry them; every other
    // sample stays strictly inside both.
    const int extremeIndex = kReflections[which][which ? 5 : 6].index;
    const double limit = 0.9 * std::abs(t.otherExtreme) / kScale;

    // Energy targets of the regions [0, point30), [point30, point60), [point60, end).
    const double total = t.sumOfSquares;
    const double want[3] = {total * (1.0 - 1e-3), total * (1e-3 - 1e-6), total * 1e-6};
    const int edge[4] = {0, t.point30, t.point60, kIrLength};
    double gain[3] = {1.0, 1.0, 1.0};

    std::vector<int16_t> out(kIrLength);
    auto render = [&]() {
        for (int r = 0; r < 3; ++r) {
            for (int i = edge[r]; i < edge[r + 1]; ++i) {
                double v = early[i] + gain[r] * tail[i];
                v = std::max(-limit, std::min(limit, v));
                out[i] = (int16_t)std::lround(v * kScale);
            }
        }
        out[t.peakIndex] = (int16_t)t.peakValue;
        out[extremeIndex] = (int16_t)t.otherExtreme;
        if (out[0] == 0)
            out[0] = early[0] < 0 ? -1 : 1;
    };
    auto regionEnergy = [&](int r, bool withTail) {
        double e = 0.0;
        for (int i = edge[r]; i < edge[r + 1]; ++i) {
            double v = withTail ? out[i] / kScale : early[i];
            e += v * v;
        }
        return e;
    };

    // The early part lies wholly in the first region; fit each region's tail gain to its energy
    // target on the quantised values until the gains settle.
    const double earlyEnergy = regionEnergy(0, false);
    for (int pass = 0; pass < 30; ++pass) {
        render();
        for (int r = 0; r < 3; ++r) {
            double have = regionEnergy(r, true);
            double base = r == 0 ? earlyEnergy : 0.0;
            gain[r] *= std::sqrt(std::max(1e-12, want[r] - base) / std::max(1e-12, have - base));
        }
    }
    render();
    return out;
}

} // namespace irgen
