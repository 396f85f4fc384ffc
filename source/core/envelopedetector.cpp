/*
 * Turns attack and release times into one-pole coefficients, advances an envelope held by the
 * caller one sample per step, and maps the result to decibels or a 0..1 meter scale.
 * CEnvelopeDetector keeps the times, the sample rate and the mode, and feeds each sample through
 * the shared step. Its coefficients change only through init or the setters, so init must run
 * before detect.
 */
#include "envelopedetector.h"

#include <cmath>

namespace
{
// ln 0.367 and ln 0.01, both as their single-precision values.
constexpr double kAnalogTC = -1.0023934841156006;
constexpr double kDigitalTC = -4.605170249938965;
constexpr float kSmallestNormal = 1.175494351e-38f;
} // namespace

float envelopeCoefficient(float timeMs, float rate, bool analogTC)
{
    const double tc = analogTC ? kAnalogTC : kDigitalTC;
    // Example: 10 ms at 48000 Hz gives samples * 0.001 = 480. In digital mode that is exp(-4.605 /
    // 480) ≈ 0.9905, whose 480th power is 0.01.
    const float samples = timeMs * rate;
    // A time of 0 divides by 0: exp(-inf) is the coefficient 0, the output follows the input.
    return static_cast<float>(std::exp(tc / (samples * 0.001)));
}

float envelopeDetectStep(float x, float& envelope, float attackCoef, float releaseCoef,
                         unsigned int detectMode)
{
    const bool squared = detectMode == kDetectMeanSquare || detectMode == kDetectRMS;
    float in = std::fabs(x);
    if (squared)
        in = in * in;

    // The release branch also takes an input that is not a number.
    float y;
    if (in > envelope)
        y = attackCoef * (envelope - in) + in;
    else
        y = releaseCoef * (envelope - in) + in;

    // Tiny values are flushed, so a decaying envelope settles at exactly 0 instead of lingering in
    // subnormal floats.
    if ((y > 0.0f && y < kSmallestNormal) || (y < 0.0f && y > -kSmallestNormal))
        y = 0.0f;
    y = (y <= 1.0f) ? y : 1.0f; // not a number becomes 1
    y = (y >= 0.0f) ? y : 0.0f;
    envelope = y;

    // The stored envelope stays in squared units and only the return takes the root: a stored 0.25
    // returns 0.5.
    if (detectMode == kDetectRMS)
        y = std::sqrt(y);
    return y;
}

float envelopeToDecibels(float y)
{
    // Without this branch, log10(0) would give minus infinity.
    if (y <= 0.0f)
        return -96.0f;
    return static_cast<float>(20.0 * std::log10(static_cast<double>(y)));
}

float envelopeToMeterScale(float y)
{
    if (y <= 0.0f)
        return 0.0f;
    // Example: y = 0.1 gives -20 dB, and (60 - 20) / 60 ≈ 0.667.
    float db = static_cast<float>(20.0 * std::log10(static_cast<double>(y)));
    db = (db >= -60.0f) ? db : -60.0f; // not a number becomes -60
    return (60.0f + db) / 60.0f;
}

void CEnvelopeDetector::init(float rate, float attackMs, float releaseMs, bool analog,
                             unsigned int mode, bool logOut)
{
    envelope = 0.0f;
    sampleRate = rate;
    attackTimeMs = attackMs;
    releaseTimeMs = releaseMs;
    analogTC = analog;
    detectMode = mode;
    logOutput = logOut;
    // The coefficients are computed only after sampleRate and analogTC are stored, since both feed
    // envelopeCoefficient.
    setAttackTime(attackMs);
    setReleaseTime(releaseMs);
}

void CEnvelopeDetector::setAttackTime(float ms)
{
    attackTimeMs = ms;
    attackCoef = envelopeCoefficient(ms, sampleRate, analogTC);
}

void CEnvelopeDetector::setReleaseTime(float ms)
{
    releaseTimeMs = ms;
    releaseCoef = envelopeCoefficient(ms, sampleRate, analogTC);
}

void CEnvelopeDetector::setTCModeAnalog(bool analog)
{
    analogTC = analog;
    setAttackTime(attackTimeMs);
    setReleaseTime(releaseTimeMs);
}

void CEnvelopeDetector::prepareForPlay()
{
    envelope = 0.0f;
}

float CEnvelopeDetector::detect(float x)
{
    const float y = envelopeDetectStep(x, envelope, attackCoef, releaseCoef, detectMode);
    return logOutput ? envelopeToDecibels(y) : y;
}
