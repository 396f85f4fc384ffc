/*
 * Exercises CJoystickProgram, which plays a table of joystick mixes step by step, gliding linearly
 * between neighbouring steps over each step's time. The table is rows of 16 floats: rows 0 to 3
 * hold A to D, row 4 the step times in ms, and rows 5 and 6 hold AC and BD, which land in
 * currentMix[4] and [5]. setSampleRate and startProgram come first. Each incTimer call then moves
 * one sample and updates currentMix, currentStep, forward and running according to jsMode.
 */
#include "joystickprogram.h"

#include <gtest/gtest.h>

#include <ostream>

#include <initializer_list>
#include <vector>

namespace
{
// A program table whose step k carries A = k, B = 10 k, C = 100 k, D = -k, AC = k / 16,
// BD = 1 - k / 16, so that every value tells which step it came from.
struct ProgramTable
{
    // Zero-filled, so steps whose time is not given have time 0 and do not count as timed steps.
    float data[CJoystickProgram::kTableSize] = {};

    explicit ProgramTable(std::initializer_list<float> times)
    {
        for (int k = 0; k < CJoystickProgram::kMaxSteps; ++k)
        {
            data[0 * 16 + k] = static_cast<float>(k);
            data[1 * 16 + k] = 10.0f * k;
            data[2 * 16 + k] = 100.0f * k;
            data[3 * 16 + k] = -static_cast<float>(k);
            data[5 * 16 + k] = k / 16.0f;
            data[6 * 16 + k] = 1.0f - k / 16.0f;
        }
        int k = 0;
        for (float t : times)
            data[4 * 16 + k++] = t;
    }
};

// A program table and a program started on it.
struct Player
{
    // table is declared before p, so it is built first and p's constructor gets a filled array. p
    // keeps reading that array, as RestartBeginsAtTheFirstStep shows by editing it after the
    // start.
    ProgramTable table;
    CJoystickProgram p;

    Player(std::initializer_list<float> times, unsigned int mode, int rate)
        : table(times), p(table.data, mode)
    {
        p.setSampleRate(rate);
        p.startProgram();
    }

    void advance(int samples)
    {
        for (int i = 0; i < samples; ++i)
            p.incTimer();
    }
};

void expectMixOfStep(const CJoystickProgram& p, int step)
{
    EXPECT_FLOAT_EQ(p.currentMix[0], static_cast<float>(step));
    EXPECT_FLOAT_EQ(p.currentMix[1], 10.0f * step);
    EXPECT_FLOAT_EQ(p.currentMix[2], 100.0f * step);
    EXPECT_FLOAT_EQ(p.currentMix[3], -static_cast<float>(step));
    EXPECT_FLOAT_EQ(p.currentMix[4], step / 16.0f);
    EXPECT_FLOAT_EQ(p.currentMix[5], 1.0f - step / 16.0f);
}

// Steps the program until its target step changes; returns the samples that took.
int runGlide(CJoystickProgram& p)
{
    const int step = p.currentStep;
    const bool wasForward = p.forward;
    int samples = 0;
    // The ten-million-sample cap ends the loop if the program never changes step, direction or
    // running state.
    while (p.running && p.currentStep == step && p.forward == wasForward && samples < 10000000)
    {
        p.incTimer();
        ++samples;
    }
    return samples;
}

TEST(JoystickProgram, ConstructedStopped)
{
    ProgramTable t({});
    CJoystickProgram p(t.data, 1);
    EXPECT_FALSE(p.running);
    EXPECT_TRUE(p.forward);
    EXPECT_EQ(p.timer, 0u);
    EXPECT_EQ(p.currentStep, 0);
    EXPECT_EQ(p.jsMode, 1u);
    const float expected[6] = {0.25f, 0.25f, 0.25f, 0.25f, 0.0f, 0.0f};
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(p.currentMix[v], expected[v]);
    // While stopped, incTimer leaves the timer at 0.
    p.incTimer();
    EXPECT_EQ(p.timer, 0u);
}

TEST(JoystickProgram, OneSecondGlideAndItsOneSampleOvershoot)
{
    Player player({1000, 1000}, CJoystickProgram::kLoop, 44100);
    CJoystickProgram& p = player.p;
    ASSERT_TRUE(p.running);
    EXPECT_EQ(p.lastStep, 1);
    EXPECT_EQ(p.stepSamples, 44100u);

    // At 44100 Hz a 1000 ms glide is 44100 samples, so halfway B is 5 of its way from 0 to 10. The
    // timer passes stepSamples by one before the step changes.
    player.advance(22050);
    EXPECT_NEAR(p.currentMix[1], 5.0f, 1e-5f);
    player.advance(22050);
    expectMixOfStep(p, 1);
    p.incTimer(); // timer 44101: one sample's share past step 1, then on to step 0
    EXPECT_FLOAT_EQ(p.currentMix[2], 100.0f + 100.0f / 44100.0f);
    EXPECT_EQ(p.currentStep, 0);
    EXPECT_EQ(p.timer, 0u);
    EXPECT_EQ(p.stepSamples, 44100u); // the glide 1 -> 0 takes time[1]
}

TEST(JoystickProgram, StepTimesInSamples)
{
    struct
    {
        float ms;
        uint32_t samples;
    } cases[] = {{10.0f, 441u}, {0.01f, 0u}, {-5.0f, 0u}, {1e30f, 2147483647u}};
    for (const auto& c : cases)
    {
        Player player({c.ms, 1000}, CJoystickProgram::kLoop, 44100);
        EXPECT_EQ(player.p.stepSamples, c.samples) << c.ms;
    }
}

TEST(JoystickProgram, NoStepsNoStart)
{
    // A single timed step does not start the program. A null table does not start either, and
    // incTimer is still called on it.
    Player player({1000}, CJoystickProgram::kLoop, 44100);
    EXPECT_FALSE(player.p.running);
    EXPECT_EQ(player.p.lastStep, 0);

    CJoystickProgram none(nullptr, 1);
    none.startProgram();
    EXPECT_FALSE(none.running);
    none.incTimer();
}

TEST(JoystickProgram, LastStepCountsTheTimedSteps)
{
    // Three nonzero times among zeros give lastStep 2, so zero entries do not end the table.
    Player player({5, 0, 5, 0, 5}, CJoystickProgram::kLoop, 44100);
    EXPECT_EQ(player.p.lastStep, 2);
}

struct ModeCase
{
    const char* name;
    unsigned int mode;
    std::vector<float> times;
    std::vector<int> targets;     // target step of each glide after the first (0 -> 1)
    std::vector<uint32_t> glides; // samples of each of those glides
    bool runningAtEnd;
    int stepAtEnd;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

class JoystickProgramModes : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(JoystickProgramModes, StepSequence)
{
    const ModeCase& c = GetParam();
    ProgramTable t({});
    for (size_t k = 0; k < c.times.size(); ++k)
        t.data[4 * 16 + k] = c.times[k];
    CJoystickProgram p(t.data, c.mode);
    p.setSampleRate(1000); // 1 ms = 1 sample
    p.startProgram();
    ASSERT_EQ(p.currentStep, 1);
    for (size_t g = 0; g < c.targets.size(); ++g)
    {
        runGlide(p);
        ASSERT_TRUE(p.running) << "glide " << g;
        EXPECT_EQ(p.currentStep, c.targets[g]) << "glide " << g;
        EXPECT_EQ(p.stepSamples, c.glides[g]) << "glide " << g;
    }
    runGlide(p);
    EXPECT_EQ(p.running, c.runningAtEnd);
    EXPECT_EQ(p.currentStep, c.stepAtEnd);
    EXPECT_TRUE(p.currentStep >= 0 && p.currentStep < CJoystickProgram::kMaxSteps);
}

// The raw mode numbers, as the case names label them, are 0 once, 1 loop, 2 stop at end and 3 back
// and forth. The glide between steps k and k + 1 takes time[k] in either direction, as the
// back_and_forth glides 5, 5, 3, 3 show.
INSTANTIATE_TEST_SUITE_P(
    Modes, JoystickProgramModes,
    ::testing::Values(
        // Back and forth, last step 2: 0 -> 1 -> 2 -> 1 -> 0 -> 1; 2 -> 1 takes time[1].
        ModeCase{"back_and_forth", 3, {3, 5, 7}, {2, 1, 0, 1}, {5, 5, 3, 3}, true, 2},
        ModeCase{"loop", 1, {3, 5, 7}, {2, 0, 1}, {5, 7, 3}, true, 2},
        // Stop at the end, last step 3: the glide to step 3 is prepared but not played.
        ModeCase{"stop_at_end", 2, {3, 5, 7, 9}, {2}, {5}, false, 3},
        ModeCase{"stop_at_end_one_step", 2, {3, 5}, {}, {}, false, 1},
        ModeCase{"once", 0, {3, 5, 7}, {2}, {5}, false, 0},
        ModeCase{"unknown_mode_plays_once", 9, {3, 5, 7}, {2}, {5}, false, 0},
        ModeCase{"back_and_forth_one_step", 3, {3, 5}, {0, 1}, {3, 3}, true, 0}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

TEST(JoystickProgram, OnceKeepsTheLastValues)
{
    // 2 ms at 1000 Hz makes two-sample glides, so A changes by 0.5 per sample. One sample past
    // step 2's value of 2 gives 2.5.
    Player player({2, 2, 2}, CJoystickProgram::kOnce, 1000);
    CJoystickProgram& p = player.p;
    player.advance(100);
    EXPECT_FALSE(p.running);
    EXPECT_TRUE(p.forward);
    EXPECT_EQ(p.currentStep, 0);
    EXPECT_EQ(p.timer, 0u);
    EXPECT_FLOAT_EQ(p.currentMix[0], 2.5f); // one sample's share past step 2
}

TEST(JoystickProgram, ZeroSampleGlidesJumpToTheirTargets)
{
    // 0.01 ms is under one sample, so each incTimer lands exactly on the next target, returning to
    // step 0 after lastStep 2.
    Player player({0.01f, 0.01f, 0.01f}, CJoystickProgram::kLoop, 44100);
    CJoystickProgram& p = player.p;
    ASSERT_EQ(p.stepSamples, 0u);
    const int expected[] = {1, 2, 0, 1, 2};
    for (int step : expected)
    {
        p.incTimer();
        expectMixOfStep(p, step);
    }
}

TEST(JoystickProgram, ModeChangesKeepTheStepInsideTheTable)
{
    // Sixteen timed steps, every mode switched in at every sample for a while.
    ProgramTable t({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    CJoystickProgram p(t.data, CJoystickProgram::kBackAndForth);
    p.setSampleRate(3000);
    for (unsigned int round = 0; round < 200; ++round)
    {
        if (!p.running)
            p.startProgram();
        if (round % 7 == 0)
            p.setJSMode(round % 5);
        for (int i = 0; i < 5; ++i)
        {
            p.incTimer();
            ASSERT_GE(p.currentStep, 0);
            ASSERT_LT(p.currentStep, CJoystickProgram::kMaxSteps);
        }
    }
}

TEST(JoystickProgram, RestartBeginsAtTheFirstStep)
{
    Player player({10, 10}, CJoystickProgram::kLoop, 1000);
    CJoystickProgram& p = player.p;
    player.advance(7);
    // Restarting mid-glide resets the timer and aims again at step 1.
    p.startProgram();
    EXPECT_EQ(p.timer, 0u);
    EXPECT_EQ(p.currentStep, 1);
    p.incTimer();
    EXPECT_FLOAT_EQ(p.currentMix[1], 1.0f); // one tenth of the way from step 0 to step 1

    // A table emptied while running stops the program instead of playing a stale step count.
    player.table.data[4 * 16 + 1] = 0;
    p.startProgram();
    EXPECT_FALSE(p.running);
}

TEST(JoystickProgram, ResetStopsAndKeepsTheMix)
{
    Player player({4, 4}, CJoystickProgram::kBackAndForth, 1000);
    CJoystickProgram& p = player.p;
    player.advance(6);
    const float held = p.currentMix[2];
    // reset returns position state to its constructed values but leaves currentMix alone, so the
    // last output holds.
    p.reset();
    EXPECT_FALSE(p.running);
    EXPECT_TRUE(p.forward);
    EXPECT_EQ(p.timer, 0u);
    EXPECT_EQ(p.currentStep, 0);
    EXPECT_EQ(p.stepTimeMs, 0.0f);
    EXPECT_EQ(p.currentMix[2], held);
}
} // namespace
