#include "joystickprogram.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr int kTimeRow = 4;
// Table rows of A, B, C, D, AC, BD.
constexpr int kMixRows[CJoystickProgram::kMixValues] = {0, 1, 2, 3, 5, 6};
} // namespace

CJoystickProgram::CJoystickProgram(float* programTable, unsigned int mode)
    : jsMode(mode), program(programTable)
{
}

void CJoystickProgram::setJSMode(unsigned int mode)
{
    jsMode = mode;
    forward = true;
}

void CJoystickProgram::setSampleRate(int rate)
{
    sampleRate = static_cast<float>(rate);
}

void CJoystickProgram::readStep(int step, float* mix) const
{
    for (int v = 0; v < kMixValues; ++v)
        mix[v] = program[kMixRows[v] * kMaxSteps + step];
}

float CJoystickProgram::stepTime(int step) const
{
    return program[kTimeRow * kMaxSteps + step];
}

void CJoystickProgram::setStepSamples()
{
    // Negative, not-a-number and sub-sample times give a glide of 0 samples (a jump); the
    // length is kept within what the signed glide arithmetic can hold.
    const double samples = std::trunc(stepTimeMs / 1000.0 * sampleRate);
    if (!(samples > 0.0))
        stepSamples = 0;
    else if (samples >= static_cast<double>(INT32_MAX))
        stepSamples = INT32_MAX;
    else
        stepSamples = static_cast<uint32_t>(samples);
}

void CJoystickProgram::startProgram()
{
    lastStep = 0;
    if (program)
    {
        for (int i = 1; i < kMaxSteps; ++i)
            if (stepTime(i) > 0.0f)
                ++lastStep;
    }
    if (lastStep == 0)
    {
        // Nothing to play: a program that was running does not go on with a stale step count.
        running = false;
        return;
    }
    forward = true;
    currentStep = 1;
    readStep(0, startMix);
    readStep(1, endMix);
    stepTimeMs = stepTime(0);
    setStepSamples();
    // A restart always begins its first glide from its start.
    timer = 0;
    running = true;
}

void CJoystickProgram::pauseProgram()
{
    running = false;
}

void CJoystickProgram::reset()
{
    timer = 0;
    running = false;
    forward = true;
    stepTimeMs = 0.0f;
    currentStep = 0;
}

void CJoystickProgram::calculateCurrentVectorMix()
{
    const int32_t n = static_cast<int32_t>(stepSamples);
    if (n <= 0)
    {
        for (int v = 0; v < kMixValues; ++v)
            currentMix[v] = endMix[v];
        return;
    }
    // In float, as the owner has always heard it: the last value of a glide lies one sample's
    // share past its target.
    const float t = static_cast<float>(timer);
    const float fn = static_cast<float>(n);
    for (int v = 0; v < kMixValues; ++v)
        currentMix[v] = (endMix[v] - startMix[v]) / fn * t + startMix[v];
}

void CJoystickProgram::incTimer()
{
    if (!running)
        return;
    ++timer;
    calculateCurrentVectorMix();
    if (timer <= stepSamples)
        return;

    currentStep += forward ? 1 : -1;
    if (currentStep > lastStep || currentStep < 0)
    {
        switch (jsMode)
        {
        case kLoop:
            currentStep = 0;
            break;
        case kBackAndForth:
            forward = !forward;
            currentStep += forward ? 2 : -2;
            break;
        case kStopAtEnd:
            // Rests on the step it reached.
            currentStep = lastStep;
            running = false;
            return;
        default:
            reset();
            return;
        }
    }
    else if (jsMode == kStopAtEnd && currentStep == lastStep)
    {
        // The glide towards the last step is prepared but not played.
        pauseProgram();
    }

    timer = 0;
    for (int v = 0; v < kMixValues; ++v)
        startMix[v] = endMix[v];
    readStep(currentStep, endMix);
    if (forward)
        stepTimeMs = stepTime(currentStep > 0 ? currentStep - 1 : lastStep);
    else
        stepTimeMs = stepTime(currentStep);
    setStepSamples();
}
