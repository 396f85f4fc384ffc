// Render comparison: the amplifier's output bits over a table of settings, block lengths and
// control changes, compared with the hashes in tests/data/amp_render.txt. Unlike the regression
// levels this catches a change of a single bit anywhere; tests/render_hashes.h says when and how
// to regenerate the file.
#include "amp_test_support.h"
#include "render_hashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using amptest::Setting;

const int kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr int kRenderMs = 600;

struct BlockPlan {
    const char *name;
    std::vector<int> lengths; // cycled
    bool inPlace;             // input and output share one buffer, as many hosts hand them
};

const BlockPlan kPlans[] = {
    {"b1", {1}, false},
    {"b37", {37}, false},
    {"b64", {64}, false},
    {"b256", {256}, false},
    {"b4096", {4096}, false},
    {"b8192", {8192}, false},
    {"mixed", {1, 37, 256, 5, 4096, 64, 8192, 100, 3, 2048}, true},
};

// Something done to the amplifier before the first block that starts at or after `ms`.
struct Event {
    int ms;
    std::function<void(CVellicorClean &)> apply;
};

Event change(int ms, std::vector<Setting> settings) {
    return {ms, [settings](CVellicorClean &amp) {
                for (const Setting &s : settings)
                    amptest::set(amp, s);
            }};
}

// Renders `in` in blocks cycling through the plan's lengths, applying the events on the way;
// returns output channel 0.
std::vector<float> render(CVellicorClean &amp, std::vector<float> in, const BlockPlan &plan,
                          int rate, const std::vector<Event> &events = {}) {
    std::vector<float> out(in.size());
    size_t next = 0;
    size_t pos = 0;
    for (size_t b = 0; pos < in.size(); ++b) {
        while (next < events.size() &&
               static_cast<int64_t>(events[next].ms) * rate / 1000 <= static_cast<int64_t>(pos))
            events[next++].apply(amp);
        const int n = static_cast<int>(
            std::min<size_t>(static_cast<size_t>(plan.lengths[b % plan.lengths.size()]),
                             in.size() - pos));
        float *inputs[1] = {in.data() + pos};
        float *outputs[1] = {plan.inPlace ? in.data() + pos : out.data() + pos};
        amp.processVSTAudioBuffer(inputs, outputs, 1, n);
        pos += static_cast<size_t>(n);
    }
    return plan.inPlace ? in : out;
}

std::string rateName(int rate) {
    return "r" + std::to_string(rate);
}

// Every rate, both channels, reverb off / half / quarter rate, under every block plan. Each rate
// sees every loudspeaker (none and the five cabinets) once across its six settings, and the
// flavor and reverb type vary with the rate.
void renderSettingsTable(rendertest::HashList &hashes) {
    const char *reverbNames[] = {"dry", "half", "quarter"};
    for (int r = 0; r < 6; ++r) {
        const int rate = kRates[r];
        const std::vector<float> in = amptest::phrase(rate, kRenderMs);
        for (int channel = 0; channel < 2; ++channel) {
            for (int reverb = 0; reverb < 3; ++reverb) {
                const int loudspeaker = (r + 3 * channel + reverb) % 6;
                const int type = (r + reverb) % 2;
                const float flavor = 0.4f + 0.3f * static_cast<float>(r);
                const std::vector<Setting> settings = {
                    {"channel switch", static_cast<float>(channel)},
                    {"Gain Clean", 4.0f},
                    {"Gain Drive", 40.0f},
                    {"Flavor Drive", flavor},
                    {"Presence", 0.7f},
                    {"Loudspeaker", static_cast<float>(loudspeaker)},
                    {"reverb_type", static_cast<float>(type)},
                    {"reverb", reverb == 0 ? 0.0f : 0.03f},
                    {"HQverb", reverb == 1 ? 1.0f : 0.0f}};
                const std::string name = rateName(rate) + (channel ? "-drive" : "-clean") +
                                         "-spk" + std::to_string(loudspeaker) + "-" +
                                         reverbNames[reverb] + "-type" + std::to_string(type);
                for (const BlockPlan &plan : kPlans) {
                    auto amp = amptest::makeAmp(rate, settings);
                    const std::vector<float> out = render(*amp, in, plan, rate);
                    // sound, not silence
                    float peak = 0.0f;
                    for (float v : out)
                        peak = std::max(peak, std::fabs(v));
                    EXPECT_GT(peak, 0.01f) << name << " " << plan.name;
                    hashes.add(name + "-" + plan.name, out);
                }
            }
        }
    }
}

// Control changes while the audio runs: the reactions (filter re-tuning, cabinet loads, reverb
// rebuilds for a new type or quality, the reverb level going to 0 and back), and the fault paths
// (non-finite input, an overflow before the first tube, a runaway at the output).
void renderScenarios(rendertest::HashList &hashes) {
    const std::vector<Event> changes = {
        change(0, {{"channel switch", 1}, {"reverb", 0.03f}, {"HQverb", 1}}),
        change(50, {{"Flavor Drive", 0.3f}}),
        change(100, {{"Drive Bass", 0.9f}, {"Drive High", 0.2f}}),
        change(150, {{"Loudspeaker", 4}}),
        change(200, {{"reverb_type", 0}}),
        change(250, {{"HQverb", 0}}),
        change(300, {{"Loudspeaker", 0}}),
        change(350, {{"channel switch", 0}, {"Clean Medium", 0.1f}}),
        change(400, {{"Loudspeaker", 2}}),
        change(450, {{"HQverb", 1}, {"Presence", 0.9f}, {"Flavor Drive", 1.8f}}),
        change(500, {{"reverb", 0.0f}}),
        change(550, {{"reverb", 0.03f}, {"channel switch", 1}}),
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Scenario {
        const char *name;
        std::vector<Event> events;
        float burst; // written over 10 ms of the input from 250 ms on; 0 for none
    };
    const Scenario scenarios[] = {
        {"changes", changes, 0.0f},
        {"nan", {change(0, {{"reverb", 0.03f}, {"HQverb", 1}})}, nan},
        {"inf", {change(0, {{"channel switch", 1}, {"reverb", 0.02f}})}, -inf},
        {"overflow", {change(0, {{"reverb", 0.02f}})}, 3e38f},
        {"runaway",
         {change(0, {{"channel switch", 1}, {"Loudspeaker", 0}, {"reverb", 0.02f}}),
          {250, [](CVellicorClean &amp) { amp.m_drivevolume = 1000.0f; }},
          {300, [](CVellicorClean &amp) { amp.m_drivevolume = 1.0f; }}},
         0.0f},
    };
    for (const Scenario &s : scenarios) {
        for (int rate : {44100, 96000, 192000}) {
            std::vector<float> in = amptest::phrase(rate, kRenderMs);
            if (s.burst != 0.0f)
                std::fill_n(in.begin() + rate / 4, rate / 100, s.burst);
            for (const BlockPlan &plan : {kPlans[3], kPlans[6]}) {
                auto amp = amptest::makeAmp(rate, {});
                hashes.add(std::string(s.name) + "-" + rateName(rate) + "-" + plan.name,
                           render(*amp, in, plan, rate, s.events));
            }
        }
    }

    // The host changes its rate between activations: the design follows, the controls stay.
    for (const BlockPlan &plan : {kPlans[3], kPlans[6]}) {
        auto amp = amptest::makeAmp(48000, {{"channel switch", 1}, {"Loudspeaker", 3},
                                            {"reverb", 0.03f}, {"HQverb", 1}});
        std::vector<float> all;
        for (int rate : {48000, 96000, 44100, 176400}) {
            if (rate != 48000) {
                amp->m_sampleRate = rate;
                amp->prepareForPlay();
            }
            const std::vector<float> out = render(*amp, amptest::phrase(rate, 300), plan, rate);
            all.insert(all.end(), out.begin(), out.end());
        }
        hashes.add(std::string("rate-changes-") + plan.name, all);
    }
}

TEST(AmpRender, OutputBitsMatchTheCommittedHashes) {
    rendertest::HashList hashes;
    renderSettingsTable(hashes);
    renderScenarios(hashes);
    if (hashes.writeOrCompare(VLK_TEST_DATA_DIR "/amp_render.txt",
                              "Output bits of the amplifier renders of tests/amp_render_test.cpp."))
        GTEST_SKIP() << "wrote the hashes; review the diff before committing it";
}

} // namespace
