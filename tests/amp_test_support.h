// Shared by the amplifier's render tests: the input (a plucked-string guitar phrase, the same on
// every machine) and the set-up a host performs before the first block.
#pragma once

#include "VellicorClean.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace amptest {

constexpr int kPhraseMs = 2000;

// One plucked string: start and ring time, period in samples at 44.1 kHz, level.
struct Pluck {
    int startMs;
    int ringMs;
    int period44k;
    double level;
};

// Four palm-muted low Es, a chord on the three low strings, two lead notes. Periods: E2 535,
// A2 401, D3 300, B3 179, E4 134.
inline const Pluck kPhrase[] = {
    {0, 180, 535, 0.8},    {250, 180, 535, 0.7},  {500, 180, 535, 0.8},
    {750, 180, 535, 0.7},  {1000, 700, 535, 0.8}, {1000, 700, 401, 0.6},
    {1000, 700, 300, 0.5}, {1500, 250, 134, 0.7}, {1750, 250, 179, 0.7},
};

// The first `ms` milliseconds of the phrase at `rate` (Karplus-Strong: a noise burst circulating
// in a delay line of one period, averaged with its neighbour on each pass). Integer periods and
// a fixed integer noise source, so the samples do not depend on the maths library.
inline std::vector<float> phrase(int rate, int ms = kPhraseMs) {
    const int64_t total = static_cast<int64_t>(rate) * ms / 1000;
    std::vector<double> mix(static_cast<size_t>(total), 0.0);
    uint32_t noise = 0x2545F491u;
    for (const Pluck &p : kPhrase) {
        const int period =
            static_cast<int>((static_cast<int64_t>(p.period44k) * rate + 22050) / 44100);
        std::vector<double> line(static_cast<size_t>(period));
        for (double &v : line) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            v = (noise / 2147483648.0 - 1.0) * p.level;
        }
        const int64_t begin = static_cast<int64_t>(rate) * p.startMs / 1000;
        const int64_t ring = static_cast<int64_t>(rate) * p.ringMs / 1000;
        const int64_t release = rate / 20;
        for (int64_t i = 0, k = 0; i < ring + release && begin + i < total; ++i) {
            const int64_t next = (k + 1) % period;
            const double loss = i < ring ? 0.996 : 0.96;
            mix[static_cast<size_t>(begin + i)] += line[static_cast<size_t>(k)];
            line[static_cast<size_t>(k)] =
                loss * 0.5 * (line[static_cast<size_t>(k)] + line[static_cast<size_t>(next)]);
            k = next;
        }
    }
    std::vector<float> x(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        x[i] = static_cast<float>(0.3 * mix[i]);
    return x;
}

// A control value by the control's label (as the renderer and the host show it).
struct Setting {
    const char *label;
    float value;
};

// Writes a plain value to the control with this label, as a host or preset would.
inline void set(CVellicorClean &amp, const Setting &s) {
    for (int i = 0; i < amp.getControlCount(); ++i) {
        if (std::string(amp.getUICtrlByListIndex(static_cast<unsigned>(i))->label) == s.label) {
            amp.setParameterValue(static_cast<unsigned>(i), s.value);
            return;
        }
    }
    ADD_FAILURE() << "no control labelled " << s.label;
}

// The amplifier as a host sets it up: the design step, the host rate, activation, then the
// factory preset through the control list and the given settings.
inline std::unique_ptr<CVellicorClean> makeAmp(int rate, const std::vector<Setting> &settings) {
    auto amp = std::make_unique<CVellicorClean>();
    amp->initialize();
    amp->m_sampleRate = rate;
    amp->prepareForPlay();
    for (int i = 0; i < amp->getControlCount(); ++i) {
        const CUICtrl *ctrl = amp->getUICtrlByListIndex(static_cast<unsigned>(i));
        amp->setParameterValue(static_cast<unsigned>(i), static_cast<float>(ctrl->presetValues[0]));
    }
    for (const Setting &s : settings)
        set(*amp, s);
    return amp;
}

} // namespace amptest
