// Deterministic generator of the amplifier's two stored reverb impulse responses.
//
// Each response is a small room: a quiet onset at the first sample, a handful of early
// reflections (the loudest of them is the response's peak), then a dense noise tail that builds
// up over a few milliseconds and decays in two slopes, slightly darker as it fades. The tail's
// level is fitted region by region, after quantisation to 16-bit values, so that the total
// energy and the 30 dB and 60 dB points of the remaining energy land on the response's targets.
#pragma once

#include <cstdint>
#include <vector>

namespace irgen {

constexpr int kIrLength = 150000;

// What one response has to meet; values are 16-bit sample values (the stored float is k / 32768).
struct Targets {
    int peakValue; // the largest magnitude, with its sign
    int peakIndex;
    int otherExtreme;    // the extreme of the opposite sign
    double sumOfSquares; // of the float values
    int point30;         // first sample from which the remaining energy is 30 dB below the total
    int point60;         // the same for 60 dB
};

// Targets of `sr2_full` (which 0) and `sr3_full` (which 1).
const Targets &targets(int which);

// The response `which` (0 or 1) as kIrLength 16-bit values.
std::vector<int16_t> generate(int which);

// Measured figures of a response, for the generator's own fitting and for tests.
struct Figures {
    int maxValue, maxIndex, minValue, minIndex;
    double sumOfSquares;
    int point30, point60;
};
Figures measure(const std::vector<int16_t> &x);

} // namespace irgen
