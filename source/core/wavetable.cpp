/*
 * Builds seven 1024-entry waveform tables once and reads them each sample by linear interpolation,
 * at two read positions a quarter cycle apart. The constructor fills the tables and then calls
 * reset and cookFrequency; prepareForPlay calls the same pair again. cookFrequency turns frequency
 * and sampleRate into increment, so changes to either field take effect only through it.
 * doOscillate wraps both positions and picks a table from waveform and bandLimited. It
 * interpolates both outputs, advances the positions by increment, and then applies inversion and
 * the unipolar mapping.
 */
#include "wavetable.h"

#include <cmath>

namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr float kLength = static_cast<float>(CWaveTable::kTableLength);

// Sum of harmonic terms, each in double and the running sum kept in float; then scaled so that
// the largest entry (the first one found, starting from entry 0) is exactly 1.
template <typename Term>
void fillBandLimited(float* table, int firstHarmonic, int lastHarmonic, int step, Term term)
{
    float peak = 0.0f;
    for (int i = 0; i < CWaveTable::kTableLength; ++i)
    {
        // Phase in radians of entry i over one cycle (1024 is kTableLength); for example, entry
        // 256 gives pi/2.
        const double x = kTwoPi * i / 1024.0;
        float sum = 0.0f;
        for (int h = firstHarmonic; h <= lastHarmonic; h += step)
            sum = static_cast<float>(sum + term(h, x));
        table[i] = sum;
        // Seeding peak from entry 0 keeps a real table value as the start, even if every entry
        // were negative; peak ends as the largest value, not the largest magnitude.
        if (i == 0 || sum > peak)
            peak = sum;
    }
    // A second pass is needed, because the peak is known only once the whole table is filled.
    for (int i = 0; i < CWaveTable::kTableLength; ++i)
        table[i] = table[i] / peak;
}

// A read position back in 0..1024, whatever the increment did to it; not a number restarts at 0.
float wrapPosition(float position)
{
    if (position >= 0.0f && position < kLength)
        return position;
    // NaN and infinities would survive fmod, so they restart at 0.
    if (!std::isfinite(position))
        return 0.0f;
    // fmod keeps the sign of its first argument: 1030 gives 6, and -3 gives -3, which the next
    // step moves to 1021.
    float wrapped = std::fmod(position, kLength);
    if (wrapped < 0.0f)
        wrapped += kLength;
    // A tiny negative such as -1e-8 plus 1024 rounds to exactly 1024 in float, so that case
    // becomes 0.
    return (wrapped < kLength) ? wrapped : 0.0f;
}
} // namespace

float dLinTerp(float x1, float x2, float y1, float y2, float x)
{
    const float span = x2 - x1;
    if (span == 0.0f)
        return y1;
    // Example: x1 = 0, x2 = 1, y1 = 0.2, y2 = 0.6, x = 0.25 gives t = 0.25 and 0.25*0.6 + 0.75*0.2
    // = 0.3.
    const float t = (x - x1) / span;
    return t * y2 + (1.0f - t) * y1;
}

CWaveTable::CWaveTable()
{
    for (int i = 0; i < kTableLength; ++i)
    {
        const float fi = static_cast<float>(i);
        sineTable[i] = static_cast<float>(std::sin((i / 1024.0) * kTwoPi));
        // 0.001953125 is 1/512. The ramp rises from 0 to 511/512 over the first half, drops to
        // -511/512 at entry 512 and climbs back to 0 at entry 1023.
        sawTable[i] = (i < 512) ? 0.001953125f * fi : 0.001953125f * (fi - 511.0f) - 1.0f;
        // 0.00390625 is 1/256: the shape rises to 1 at entry 256, falls through 0 at 512 to -1 at
        // 768, then rises toward 0.
        if (i < 256)
            triangleTable[i] = 0.00390625f * fi;
        else if (i < 768)
            triangleTable[i] = -0.00390625f * (fi - 256.0f) + 1.0f;
        else
            triangleTable[i] = 0.00390625f * (fi - 768.0f) - 1.0f;
        squareTable[i] = (i < 512) ? 1.0f : -1.0f;
    }

    // Harmonics 1 to 6 at amplitude 1/j, with odd ones added and even ones subtracted.
    fillBandLimited(sawTableBL, 1, 6, 1, [](int j, double x) {
        const double sign = (j % 2 == 1) ? 1.0 : -1.0;
        return sign * (1.0 / j) * std::sin(j * x);
    });
    fillBandLimited(triangleTableBL, 1, 7, 2, [](int h, double x) {
        // Odd harmonics 1, 3, 5 and 7 at 1/h²: h/2 gives 0, 1, 2, 3, so the signs run +, -, +, -.
        const double sign = ((h / 2) % 2 == 0) ? 1.0 : -1.0;
        return sign * (1.0 / (static_cast<double>(h) * h)) * std::sin(h * x);
    });
    // Odd harmonics 1, 3, 5 and 7 at amplitude 1/j, all added.
    fillBandLimited(squareTableBL, 1, 7, 2,
                    [](int j, double x) { return (1.0 / j) * std::sin(j * x); });

    reset();
    // With the defaults, the increment is 1024 * 440 / 44100, about 10.22 entries per sample.
    cookFrequency();
}

void CWaveTable::reset()
{
    readIndex = 0.0f;
    // 256 is a quarter of 1024; on the sine table the second output starts at 1, a cosine.
    quadReadIndex = 256.0f;
}

void CWaveTable::cookFrequency()
{
    const float rate = static_cast<float>(sampleRate);
    increment = static_cast<float>(1024.0 * frequency / rate);
}

bool CWaveTable::prepareForPlay()
{
    reset();
    cookFrequency();
    return true;
}

const float* CWaveTable::currentTable() const
{
    switch (waveform)
    {
    case 1:
        return bandLimited ? sawTableBL : sawTable;
    case 2:
        return bandLimited ? triangleTableBL : triangleTable;
    case 3:
        return bandLimited ? squareTableBL : squareTable;
    default:
        return sineTable;
    }
}

void CWaveTable::doOscillate(float* out, float* quadOut)
{
    // The owner may have written the positions directly: bring them into the table first.
    readIndex = wrapPosition(readIndex);
    quadReadIndex = wrapPosition(quadReadIndex);

    // The positions are in 0..1024 here, so the truncated index is 0..1023 and f is the fraction
    // 0..1.
    const int i = static_cast<int>(readIndex);
    const float f = readIndex - static_cast<float>(i);
    const int q = static_cast<int>(quadReadIndex);
    const float g = quadReadIndex - static_cast<float>(q);
    // Entry 1023 interpolates toward entry 0: at 1023.5 the result is the mean of table[1023] and
    // table[0].
    const int iNext = (i + 1 > kTableLength - 1) ? 0 : i + 1;
    const int qNext = (q + 1 > kTableLength - 1) ? 0 : q + 1;

    const float* table = currentTable();
    // With x1 = 0 and x2 = 1, f is the weight directly: f * next + (1 - f) * current.
    float y = dLinTerp(0.0f, 1.0f, table[i], table[iNext], f);
    float yq = dLinTerp(0.0f, 1.0f, table[q], table[qNext], g);

    readIndex += increment;
    quadReadIndex += increment;
    // One subtraction covers any increment below a table length; the wrap after it handles
    // negative or larger steps, for example 0 + 3000 gives 1976 and then 952.
    if (readIndex >= kLength)
        readIndex -= kLength;
    if (quadReadIndex >= kLength)
        quadReadIndex -= kLength;
    readIndex = wrapPosition(readIndex);
    quadReadIndex = wrapPosition(quadReadIndex);

    if (invertOutput)
    {
        // Inversion comes before the unipolar mapping, so an inverted 1 ends as 0.
        y = -y;
        yq = -yq;
    }
    if (outputMode == 1)
    {
        // Maps -1..1 onto 0..1; for example, 0.5 becomes 0.75.
        y = static_cast<float>(y / 2.0 + 0.5);
        yq = static_cast<float>(yq / 2.0 + 0.5);
    }
    *out = y;
    *quadOut = yq;
}
