// Every output sample of every block is written, through the built bundle's VST 3 and VST 2
// entries: output buffers are filled with a marker (not a number) before each block, and after
// it no buffer the host handed over may hold the marker, at every rate, block length, layout
// and missing-buffer case a host may send, processed, passed through or bypassed.
#include "integration_support.h"
#include "vst2host.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr float kMarker = std::numeric_limits<float>::quiet_NaN();

const double kRates[] = {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 384000};
const int32 kBlocks[] = {1, 2, 3, 5, 64, 100, 4096, 8192, 8193, 16384};

// Buffers of one block: `in` channels of a test signal, `out` channels of the marker.
struct Buffers
{
    Buffers(int32 inChannels, int32 outChannels, int32 n)
        : inputs(static_cast<size_t>(inChannels), std::vector<float>(static_cast<size_t>(n))),
          outputs(static_cast<size_t>(outChannels),
                  std::vector<float>(static_cast<size_t>(n), kMarker))
    {
        for (size_t c = 0; c < inputs.size(); ++c)
            for (size_t i = 0; i < inputs[c].size(); ++i)
                inputs[c][i] = 0.4f * std::sin(0.01f * static_cast<float>(i * (c + 1)));
        for (auto& v : inputs)
            in.push_back(v.data());
        for (auto& v : outputs)
            out.push_back(v.data());
        in.push_back(nullptr); // room for a host that names more channels than it gives
        out.push_back(nullptr);
    }
    // The output channels still holding a pointer: each must be written, finite everywhere.
    void expectWritten(const std::string& where) const
    {
        for (size_t c = 0; c + 1 < out.size(); ++c) {
            if (!out[c])
                continue;
            for (size_t i = 0; i < outputs[c].size(); ++i) {
                if (!std::isfinite(outputs[c][i])) {
                    ADD_FAILURE() << where << ": channel " << c << " sample " << i
                                  << " not written";
                    break;
                }
            }
        }
    }
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> in, out;
};

// How a host hands its buffers over.
struct Layout
{
    const char* name;
    SpeakerArrangement arrangement; // both directions
    int32 inChannels;               // channels the host names (-1: no input bus at all)
    int32 outChannels;
    int nullIn;  // input channel whose pointer is null, -1 none
    int nullOut; // output channel whose pointer is null, -1 none
    bool inPlace;
    bool bypass;
};

const Layout kLayouts[] = {
    {"stereo", SpeakerArr::kStereo, 2, 2, -1, -1, false, false},
    {"stereo in place", SpeakerArr::kStereo, 2, 2, -1, -1, true, false},
    {"stereo bypassed", SpeakerArr::kStereo, 2, 2, -1, -1, false, true},
    {"mono", SpeakerArr::kMono, 1, 1, -1, -1, false, false},
    {"mono with two output buffers", SpeakerArr::kMono, 1, 2, -1, -1, false, false},
    {"one input two outputs", SpeakerArr::kStereo, 1, 2, -1, -1, false, false},
    {"one input two outputs bypassed", SpeakerArr::kStereo, 1, 2, -1, -1, false, true},
    {"no input bus", SpeakerArr::kStereo, -1, 2, -1, -1, false, false},
    {"input without channels", SpeakerArr::kStereo, 0, 2, -1, -1, false, false},
    {"null input channel 0", SpeakerArr::kStereo, 2, 2, 0, -1, false, false},
    {"null input channel 1", SpeakerArr::kStereo, 2, 2, 1, -1, false, false},
    {"null output channel 0", SpeakerArr::kStereo, 2, 2, -1, 0, false, false},
    {"null output channel 1", SpeakerArr::kStereo, 2, 2, -1, 1, false, false},
    {"three output buffers", SpeakerArr::kStereo, 2, 3, -1, -1, false, false},
};

class EveryOutputWritten : public vlk::test::BundleTest
{
};

} // namespace

TEST_F(EveryOutputWritten, ThroughTheVst3Entry)
{
    for (const Layout& layout : kLayouts) {
        for (double rate : kRates) {
            std::string error;
            auto p = vlk::host::Plugin::create(*module, info, error);
            ASSERT_TRUE(p) << error;
            SpeakerArrangement arr = layout.arrangement;
            ASSERT_EQ(p->processor()->setBusArrangements(&arr, 1, &arr, 1), kResultTrue);
            // At the rates the plug-in refuses, a host that goes on regardless.
            ASSERT_TRUE(p->start(rate, 16384, error, vlk::host::Plugin::Refusal::GoOn)) << error;
            if (layout.bypass)
                p->inputChanges().add(0x808, 0, 1.0);
            for (int32 n : kBlocks) {
                const std::string where = std::string(layout.name) + " at " +
                                          std::to_string(static_cast<int>(rate)) + " Hz, " +
                                          std::to_string(n) + " samples";
                Buffers b(std::max(layout.inChannels, 0), layout.outChannels, n);
                if (layout.nullIn >= 0)
                    b.in[static_cast<size_t>(layout.nullIn)] = nullptr;
                if (layout.nullOut >= 0)
                    b.out[static_cast<size_t>(layout.nullOut)] = nullptr;
                if (layout.inPlace)
                    for (size_t c = 0; c < 2; ++c)
                        std::copy(b.inputs[c].begin(), b.inputs[c].end(), b.outputs[c].begin());
                float** in = layout.inChannels < 0 ? nullptr
                             : layout.inPlace      ? b.out.data()
                                                   : b.in.data();
                ASSERT_EQ(p->process(in, std::max(layout.inChannels, 0), b.out.data(),
                                     layout.outChannels, n),
                          kResultOk)
                    << where;
                b.expectWritten(where);
            }
        }
    }
}

// A host may name more output buses than it hands records for (two, with one record), or hand
// over a bus the processor does not have: the processor touches only the bus it has, whether it
// processes, is bypassed or passes its input through after a refused activation.
TEST_F(EveryOutputWritten, OnlyOnTheBusesTheProcessorHas)
{
    constexpr int32 n = 256;
    for (const char* mode : {"processed", "bypassed", "passed through"}) {
        const std::string how = mode;
        std::string error;
        auto p = vlk::host::Plugin::create(*module, info, error);
        ASSERT_TRUE(p) << error;
        if (how == "passed through") {
            ProcessSetup at32{kRealtime, kSample32, n, 32000.0};
            EXPECT_EQ(p->processor()->setupProcessing(at32), kResultFalse);
            EXPECT_EQ(p->component()->setActive(true), kResultFalse);
        } else {
            ASSERT_TRUE(p->start(48000.0, n, error)) << error;
        }
        if (how == "bypassed")
            p->inputChanges().add(0x808, 0, 1.0);
        for (int32 records : {1, 2}) {
            const std::string where = how + ", " + std::to_string(records) + " records";
            Buffers b(2, 2, n);
            Buffers beyond(0, 2, n);
            AudioBusBuffers inBus{};
            inBus.numChannels = 2;
            inBus.channelBuffers32 = b.in.data();
            // Exactly as many records as the host hands over, so that a read past them shows.
            std::unique_ptr<AudioBusBuffers[]> outs(new AudioBusBuffers[records]{});
            outs[0].numChannels = 2;
            outs[0].channelBuffers32 = b.out.data();
            if (records == 2) {
                outs[1].numChannels = 2;
                outs[1].channelBuffers32 = beyond.out.data();
            }
            ProcessData data{};
            data.symbolicSampleSize = kSample32;
            data.numSamples = n;
            data.numInputs = 1;
            data.inputs = &inBus;
            data.numOutputs = 2;
            data.outputs = outs.get();
            data.inputParameterChanges = &p->inputChanges();
            ASSERT_EQ(p->processor()->process(data), kResultOk) << where;
            b.expectWritten(where);
            for (const std::vector<float>& channel : beyond.outputs)
                EXPECT_TRUE(std::all_of(channel.begin(), channel.end(),
                                        [](float v) { return std::isnan(v); }))
                    << where << ": a bus the processor does not have was written";
        }
    }
}

// The VST 2 effect has two inputs and two outputs; a host may announce a shorter block than it
// sends, leave out a channel, or send before it resumed the effect.
TEST_F(EveryOutputWritten, ThroughTheVst2Entry)
{
    const double rates[] = {22050, 44100, 96000, 192000, 384000, 2e6};
    const int32 announced[] = {64, 512, 16384};
    const struct
    {
        const char* name;
        int nullIn, nullOut;
        bool resumed;
    } cases[] = {{"stereo", -1, -1, true},
                 {"null input channel 1", 1, -1, true},
                 {"null output channel 1", -1, 1, true},
                 {"null input channel 0", 0, -1, true},
                 {"not resumed", -1, -1, false}};
    const int32 blocks[] = {1, 3, 64, 513, 8192, 8193, 20000};
    for (const auto& c : cases) {
        for (double rate : rates) {
            for (int32 maxBlock : announced) {
                std::string error;
                auto p = vlk::host::Vst2Plugin::load(VLK_BUNDLE_DIR, error);
                ASSERT_TRUE(p) << error;
                if (c.resumed)
                    p->start(static_cast<float>(rate), maxBlock);
                for (int32 n : blocks) {
                    const std::string where =
                        std::string(c.name) + " at " + std::to_string(static_cast<int>(rate)) +
                        " Hz, " + std::to_string(n) + " samples of " + std::to_string(maxBlock);
                    Buffers b(2, 2, n);
                    if (c.nullIn >= 0)
                        b.in[static_cast<size_t>(c.nullIn)] = nullptr;
                    if (c.nullOut >= 0)
                        b.out[static_cast<size_t>(c.nullOut)] = nullptr;
                    vst_effect* fx = p->effect();
                    fx->process_float(fx, b.in.data(), b.out.data(), n);
                    b.expectWritten(where);
                }
            }
        }
    }
}
