// Player for a vector-joystick program: up to 16 steps of corner weights and mixes, glided
// linearly from step to step once per sample.
#pragma once

#include "pluginconstants.h"

#include <cstdint>

// Program table layout (the plug-in's m_jsProgram: 7 rows of 16 floats, row after row, by step):
//   row 0..3  A, B, C, D weights     row 4  glide time in ms (time[k]: step k -> k + 1; the
//   row 5, 6  AC and BD mixes               glide from the last step back to 0 takes time[last])
// The current values are in the order of the plug-in's joystick hook: A, B, C, D, AC, BD.
//
// Modes at the end of the list: 0 once (stop and reset), 1 loop, 2 stop at the end,
// 3 back and forth; any other mode plays once. A glide shorter than one sample jumps to its
// target, and the step index never leaves the table.
class CJoystickProgram
{
public:
    static constexpr int kMaxSteps = kJsProgramSteps;
    static constexpr int kMixValues = 6;
    static constexpr int kTableSize = kJsProgramSize;

    enum Mode : unsigned int
    {
        kOnce = 0,
        kLoop = 1,
        kStopAtEnd = 2,
        kBackAndForth = 3
    };

    // `program` points at kTableSize floats owned by the caller (null: nothing ever plays).
    CJoystickProgram(float* program, unsigned int jsMode);

    // Called on: main thread (set-up) or the owner's processing thread.
    void setJSMode(unsigned int mode);
    void setSampleRate(int rate);
    void startProgram();
    void pauseProgram();
    void reset();

    // Called on: audio thread, once per sample while the program should advance.
    void incTimer();
    void calculateCurrentVectorMix();

    uint32_t timer = 0;
    uint32_t jsMode = kOnce;
    bool running = false;
    bool forward = true;
    float stepTimeMs = 0.0f;
    float sampleRate = 44100.0f;
    uint32_t stepSamples = 0;
    int32_t currentStep = 0;
    int32_t lastStep = 0;
    float startMix[kMixValues] = {};
    float endMix[kMixValues] = {};
    float currentMix[kMixValues] = {0.25f, 0.25f, 0.25f, 0.25f, 0.0f, 0.0f};
    float* program = nullptr;

private:
    void readStep(int step, float* mix) const;
    float stepTime(int step) const;
    void setStepSamples();
};
