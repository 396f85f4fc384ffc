// Table-lookup oscillator with a quadrature output, and its linear interpolator.
#pragma once

#include <cstdint>

// The value at x of the straight line through (x1, y1) and (x2, y2); y1 when x1 == x2.
float dLinTerp(float x1, float x2, float y1, float y2, float x);

// Wave-table oscillator: sine, sawtooth, triangle or square read from 1024-entry tables with
// linear interpolation; sawtooth, triangle and square also come band-limited (6, 4 and 4
// harmonics, normalised to a positive peak of 1). The quadrature output runs a quarter cycle
// (256 entries) ahead. reset restarts both phases; the tables never change after construction.
// Any increment, negative or beyond a table length per sample included, wraps the read positions
// back into 0..1024, so no frequency reads outside a table.
class CWaveTable
{
public:
    static constexpr int kTableLength = 1024;

    CWaveTable();

    // Called on: main thread (set-up) or the owner's processing thread.
    void reset();
    void cookFrequency();
    bool prepareForPlay();

    // Called on: audio thread, once per sample; writes one sample of each output.
    void doOscillate(float* out, float* quadOut);

    float sineTable[kTableLength];
    float sawTable[kTableLength];
    float triangleTable[kTableLength];
    float squareTable[kTableLength];
    float sawTableBL[kTableLength];
    float triangleTableBL[kTableLength];
    float squareTableBL[kTableLength];

    float readIndex = 0.0f;
    float quadReadIndex = 256.0f;
    float increment = 0.0f;
    int32_t sampleRate = 44100;
    float frequency = 440.0f;
    bool invertOutput = false;
    uint32_t waveform = 0;    // 0 sine, 1 sawtooth, 2 triangle, 3 square; above 3: sine
    uint32_t bandLimited = 0; // non-zero: the band-limited sawtooth, triangle and square
    uint32_t outputMode = 0;  // 1: unipolar 0..1; otherwise bipolar -1..1

private:
    const float* currentTable() const;
};

// A filter object of the same family that holds nothing yet.
class CBiQuad
{
public:
    CBiQuad() = default;
    virtual ~CBiQuad() = default;
};
