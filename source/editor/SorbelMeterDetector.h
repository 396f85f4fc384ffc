// The ballistics of the editor's meters: the framework's envelope follower (attack and release,
// peak / mean-square / RMS, analog or digital time constant, output clamped to 0..1) stepped once
// per editor tick, so its rate is ticks per second. Only the decibel output differs: the meter
// shows the 60 dB scale folded back onto 0..1 (-60 dB and below 0, 0 dB 1).
#pragma once

#include "core/envelopedetector.h"

class CSorbelMeterDetector : public CEnvelopeDetector
{
public:
    // One detector step; the output is within 0..1. Called on: main thread (the editor's).
    float detect(float x);
};
