// Envelope detection shared by the framework's audio-rate envelope follower (CEnvelopeDetector)
// and the editor's meter ballistics: one coefficient rule, one detector step, two output scales.
#pragma once

#include <cstdint>

// Detection modes understood by the detector step; any other value detects like peak.
enum EnvelopeDetectMode : unsigned int
{
    kDetectPeak = 0,
    kDetectMeanSquare = 1,
    kDetectRMS = 2
};

// One-pole coefficient for a time of `timeMs` at `rate` steps per second: after that time a
// step has moved to within 36.7 % (analog) or 1 % (digital) of its target. 0 ms gives 0.
float envelopeCoefficient(float timeMs, float rate, bool analogTC);

// One detector step on input x:
//   r = |x| (peak) or |x|^2 (mean-square, RMS)
//   y = c * (envelope - r) + r, with c the attack coefficient while r rises above the envelope
// y is flushed to 0 below the smallest normal float, clamped to 0..1 (not-a-number becomes 1)
// and stored as the new envelope; the RMS mode returns its square root.
float envelopeDetectStep(float x, float& envelope, float attackCoef, float releaseCoef,
                         unsigned int detectMode);

// Decibels of a detector output: 20 log10(y), -96 for y <= 0, no lower limit otherwise.
float envelopeToDecibels(float y);

// A detector output on a 60 dB scale folded back to 0..1: -60 dB and below give 0, 0 dB gives 1.
float envelopeToMeterScale(float y);

// Audio-rate envelope follower: attack and release, peak / mean-square / RMS detection, an
// analog (36.7 %) or digital (1 %) time constant, output linear 0..1 or in decibels (<= 0 dB).
// reset is prepareForPlay (the envelope returns to 0); the coefficients are kept.
class CEnvelopeDetector
{
public:
    CEnvelopeDetector() = default;

    // Called on: main thread (set-up), or the thread that owns the detector.
    void init(float sampleRate, float attackMs, float releaseMs, bool analogTC,
              unsigned int detectMode, bool logOutput);
    void setAttackTime(float ms);
    void setReleaseTime(float ms);
    void setTCModeAnalog(bool analog);
    void prepareForPlay();

    // Called on: audio thread, once per input sample.
    float detect(float x);

    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float attackTimeMs = 0.0f;
    float releaseTimeMs = 0.0f;
    float sampleRate = 44100.0f;
    float envelope = 0.0f;
    uint32_t detectMode = kDetectPeak;
    bool analogTC = false;
    bool logOutput = false;
};
