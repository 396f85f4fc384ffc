// Calls a careless or hostile host makes through the built bundle: indexes outside the lists, odd
// values, texts that are not numbers or have no end, layouts, rates and sample sizes the plug-in
// does not process, messages without attributes. Each gets a defined answer, nothing escapes
// into the host, and afterwards the plug-in sounds exactly like a fresh one.
#include "binding_host_fakes.h"
#include "integration_support.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vlk::test;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A host's text as the interface passes it.
std::u16string u16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The output of a few blocks of the test signal at 48 kHz after the given settings.
std::vector<float> sound(vlk::host::Plugin& plugin)
{
    std::string error;
    EXPECT_TRUE(plugin.start(48000.0, 256, error)) << error;
    plugin.inputChanges().add(10, 0, 1.0); // drive channel
    plugin.inputChanges().add(14, 0, 0.5); // some reverb
    std::vector<float> all;
    for (int k = 0; k < 20; ++k) {
        std::vector<float> inL(256), inR(256), outL(256, 99.f), outR(256, 99.f);
        for (size_t i = 0; i < 256; ++i) {
            inL[i] = 0.3f * static_cast<float>(std::sin(0.05 * static_cast<double>(k * 256 + i)));
            inR[i] = -inL[i];
        }
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        EXPECT_EQ(plugin.process(in, 2, out, 2, 256), kResultOk);
        all.insert(all.end(), outL.begin(), outL.end());
        all.insert(all.end(), outR.begin(), outR.end());
    }
    plugin.stop();
    return all;
}

struct BadCall
{
    const char* name;
    std::function<tresult(vlk::host::Plugin&)> call;
    tresult answer;
};

tresult setUpAt(vlk::host::Plugin& p, double rate, int32 sampleSize = kSample32)
{
    ProcessSetup setup{kRealtime, sampleSize, 512, rate};
    return p.processor()->setupProcessing(setup);
}

tresult arrange(vlk::host::Plugin& p, SpeakerArrangement in, SpeakerArrangement out)
{
    return p.processor()->setBusArrangements(&in, 1, &out, 1);
}

tresult infoAt(vlk::host::Plugin& p, int32 index)
{
    ParameterInfo i{};
    return p.controller()->getParameterInfo(index, i);
}

tresult valueOf(vlk::host::Plugin& p, ParamID id, const std::u16string& text)
{
    std::u16string copy = text;
    ParamValue v = -1.0;
    const tresult r = p.controller()->getParamValueByString(id, copy.data(), v);
    EXPECT_TRUE(r != kResultOk || (v >= 0.0 && v <= 1.0)) << v;
    return r;
}

tresult notify(vlk::host::Plugin& p, IMessage* message)
{
    FUnknownPtr<IConnectionPoint> peer(p.controller());
    EXPECT_TRUE(peer);
    return peer ? peer->notify(message) : kResultFalse;
}

// 64 speakers: every bit of the arrangement set.
constexpr SpeakerArrangement kSixtyFour = ~SpeakerArrangement(0);

} // namespace

TEST_F(BundleTest, BadCallsAnswerAnErrorAndLeaveThePlugInWorking)
{
    TextAttributes longText(u16(std::string(300, 'A')));
    TextMessage longMessage("TextMessage", &longText);
    TextMessage noAttributes("TextMessage", nullptr);
    TextMessage noId(nullptr, &longText);

    const BadCall calls[] = {
        {"info -1", [](auto& p) { return infoAt(p, -1); }, kInvalidArgument},
        {"info 33", [](auto& p) { return infoAt(p, 33); }, kInvalidArgument},
        {"info INT32_MAX", [](auto& p) { return infoAt(p, INT32_MAX); }, kInvalidArgument},
        {"info INT32_MIN", [](auto& p) { return infoAt(p, INT32_MIN); }, kInvalidArgument},
        {"info of no id", [](auto& p) { return infoAt(p, 32); }, kResultTrue},
        {"text of no parameter",
         [](auto& p) {
             String128 t{};
             return p.controller()->getParamStringByValue(0x9999, 0.5, t);
         },
         kResultFalse},
        {"text into null",
         [](auto& p) { return p.controller()->getParamStringByValue(17, 0.5, nullptr); },
         kInvalidArgument},
        {"value of nan", [](auto& p) { return valueOf(p, 0, u"nan"); }, kResultFalse},
        {"value of inf", [](auto& p) { return valueOf(p, 0, u"inf"); }, kResultFalse},
        {"value of -inf", [](auto& p) { return valueOf(p, 1, u"-inf"); }, kResultFalse},
        {"value of a huge number",
         [](auto& p) { return valueOf(p, 0, u"99999999999999999999"); }, kResultFalse},
        {"value above the range", [](auto& p) { return valueOf(p, 1, u"61"); }, kResultFalse},
        // A number that does not print as an end of the range lies outside it.
        {"reverb above its range", [](auto& p) { return valueOf(p, 14, u"0.04"); },
         kResultFalse},
        {"reverb a printed step above its range",
         [](auto& p) { return valueOf(p, 14, u"0.0301"); }, kResultFalse},
        {"value below the range", [](auto& p) { return valueOf(p, 3, u"-1"); }, kResultFalse},
        {"value a printed step below the range",
         [](auto& p) { return valueOf(p, 3, u"-0.01"); }, kResultFalse},
        {"value of no number", [](auto& p) { return valueOf(p, 0, u"five"); }, kResultFalse},
        {"value with trailing text", [](auto& p) { return valueOf(p, 0, u"5x"); }, kResultFalse},
        {"value of an empty text", [](auto& p) { return valueOf(p, 0, u""); }, kResultFalse},
        {"value of a text without end",
         [](auto& p) { return valueOf(p, 0, std::u16string(400, u'7')); }, kResultFalse},
        {"bypass of no state", [](auto& p) { return valueOf(p, 0x808, u"Maybe"); },
         kResultFalse},
        {"bypass above the range", [](auto& p) { return valueOf(p, 0x808, u"2"); },
         kResultFalse},
        {"value of no loudspeaker", [](auto& p) { return valueOf(p, 17, u"Cab9"); },
         kResultFalse},
        {"value from null",
         [](auto& p) {
             ParamValue v = 0.0;
             return p.controller()->getParamValueByString(0, nullptr, v);
         },
         kInvalidArgument},
        {"set nan", [](auto& p) { return p.controller()->setParamNormalized(0, kNaN); },
         kInvalidArgument},
        {"3.0", [](auto& p) { return arrange(p, SpeakerArr::k30Cine, SpeakerArr::k30Cine); },
         kResultFalse},
        {"5.1", [](auto& p) { return arrange(p, SpeakerArr::k51, SpeakerArr::k51); },
         kResultFalse},
        {"64 channels", [](auto& p) { return arrange(p, kSixtyFour, kSixtyFour); },
         kResultFalse},
        {"mono to stereo",
         [](auto& p) { return arrange(p, SpeakerArr::kMono, SpeakerArr::kStereo); },
         kResultFalse},
        {"stereo to mono",
         [](auto& p) { return arrange(p, SpeakerArr::kStereo, SpeakerArr::kMono); },
         kResultFalse},
        {"rate 0", [](auto& p) { return setUpAt(p, 0.0); }, kResultFalse},
        {"rate -48000", [](auto& p) { return setUpAt(p, -48000.0); }, kResultFalse},
        {"rate nan", [](auto& p) { return setUpAt(p, kNaN); }, kResultFalse},
        {"rate inf", [](auto& p) { return setUpAt(p, kInf); }, kResultFalse},
        {"rate above 1e6", [](auto& p) { return setUpAt(p, 1000001.0); }, kResultFalse},
        {"rate 1e300", [](auto& p) { return setUpAt(p, 1e300); }, kResultFalse},
        {"64-bit set-up", [](auto& p) { return setUpAt(p, 48000.0, kSample64); }, kResultFalse},
        {"null message", [](auto& p) { return notify(p, nullptr); }, kInvalidArgument},
        {"message without attributes", [&](auto& p) { return notify(p, &noAttributes); },
         kResultFalse},
        {"message without id", [&](auto& p) { return notify(p, &noId); }, kResultFalse},
        // Cut to 255 characters, terminated, and passed on (an unknown text is ignored).
        {"long text message", [&](auto& p) { return notify(p, &longMessage); }, kResultOk},
    };
    const uint32 tail = plugin->processor()->getTailSamples();
    for (const BadCall& c : calls)
        EXPECT_EQ(c.call(*plugin), c.answer) << c.name;

    // Refused rates and sample sizes left the set-up as it was.
    EXPECT_EQ(plugin->processor()->getTailSamples(), tail);
    EXPECT_EQ(plugin->processor()->getLatencySamples(), 0u);

    // A block of 64-bit samples is refused and its buffers are left alone.
    std::vector<double> in(64, 0.5), outL(64, 99.0), outR(64, 99.0);
    double* inputs[2] = {in.data(), in.data()};
    double* outputs[2] = {outL.data(), outR.data()};
    AudioBusBuffers inBus{};
    inBus.numChannels = 2;
    inBus.channelBuffers64 = inputs;
    AudioBusBuffers outBus{};
    outBus.numChannels = 2;
    outBus.channelBuffers64 = outputs;
    ProcessData data{};
    data.symbolicSampleSize = kSample64;
    data.numSamples = 64;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    EXPECT_EQ(plugin->processor()->process(data), kResultFalse);
    EXPECT_EQ(outL, std::vector<double>(64, 99.0));

    // The plug-in sounds exactly like a fresh instance.
    std::string error;
    auto fresh = vlk::host::Plugin::create(*module, info, error);
    ASSERT_TRUE(fresh) << error;
    EXPECT_EQ(sound(*plugin), sound(*fresh));
}

// Texts a host reads back: numbers inside the range or printing as its end, list entries by
// name.
TEST_F(BundleTest, TextsInsideTheRangeAreRead)
{
    const struct
    {
        ParamID id;
        const char16_t* text;
        double value;
    } cases[] = {
        {0, u"5", 0.5},      {0, u" 2.5 ", 0.25}, {0, u"+10", 1.0},  {9, u"0.25", 0.25},
        {17, u"Cab3", 0.6},  {10, u"1", 1.0},     {0x808, u"1", 1.0},
        // The reverb's end as shown and as typed, though its float limit lies below 0.03.
        {14, u"0.0300", 1.0}, {14, u"0.03", 1.0},
        // The bypass by its words, or by a number as the state that number switches to.
        {0x808, u"ON", 1.0}, {0x808, u"OFF", 0.0}, {0x808, u"0.7", 1.0}, {0x808, u"0.2", 0.0},
    };
    for (const auto& c : cases) {
        std::u16string text = c.text;
        ParamValue v = -1.0;
        ASSERT_EQ(plugin->controller()->getParamValueByString(c.id, text.data(), v), kResultTrue)
            << c.id;
        EXPECT_NEAR(v, c.value, 1e-12) << c.id;
    }
}

// The text a host shows for a value names what the plug-in does with that value: for the
// integer controls and the loudspeaker list, the whole number or entry the plug-in rounds it
// to, as the state then reports it.
TEST_F(BundleTest, SwitchTextsNameWhatTheProcessingDoes)
{
    ASSERT_TRUE(start());
    for (ParamID id : {10u, 11u, 13u, 15u, 17u}) {
        for (double v : {0.0, 0.1, 0.25, 0.3, 0.49, 0.5, 0.51, 0.7, 0.75, 0.9, 1.0}) {
            plugin->inputChanges().add(id, 0, v);
            Block b(16);
            ASSERT_EQ(run(b), kResultOk);
            const std::vector<uint8_t> s = state();
            std::string held;
            if (id == 17) {
                const char* entries[] = {"NoCab", "Cab1", "Cab2", "Cab3", "Cab4", "Cab5"};
                const uint32_t entry = fieldAt<uint32_t>(s, controlOffset(id));
                ASSERT_LT(entry, 6u);
                held = entries[entry];
            } else {
                held = std::to_string(fieldAt<int32_t>(s, controlOffset(id)));
            }
            EXPECT_EQ(plugin->displayText(id, v), held) << "parameter " << id << " at " << v;
        }
    }
}
