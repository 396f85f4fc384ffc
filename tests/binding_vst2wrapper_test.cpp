// The VST 2 wrapper around a small VST 3 single-component effect: what the host sees of it, its
// parameters, processing, programs, chunks and the edits the controller reports.
#include "vst2/vst2wrapper.h"
#include "vst3/pluginfactory.h"
#include "vst3/singlecomponenteffect.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// The ids are 3, 9 and 100; the host sees gain and mute at indexes 0 and 1 in the order they are
// added, and the program-change parameter is not among them, since DescribesTheEffect expects two
// parameters.
enum : ParamID { kGain = 3, kMute = 9, kProgram = 100 };

// Output = input x 2 x gain; muted: silence. Programs set the gain to 0, 0.5 and 1.
class GainEffect : public SingleComponentEffect
{
public:
    // Keeps the newest instance in last so the fixture can reach the effect the wrapper created.
    static FUnknown* createInstance(void*)
    {
        last = new GainEffect;
        return static_cast<IAudioProcessor*>(last);
    }
    static FUID cid;
    static GainEffect* last;

    // Mute is added with one step, which gives it the "On" text; the three-entry string list is
    // what the host sees as three programs.
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        tresult r = SingleComponentEffect::initialize(context);
        if (r != kResultOk)
            return r;
        addAudioInput(STR16("In"), SpeakerArr::kStereo);
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        parameters.addParameter(STR16("Gain Level"), STR16("decibel"), 0, 0.5,
                                ParameterInfo::kCanAutomate, kGain);
        parameters.addParameter(STR16("Mute"), nullptr, 1, 0.0, 0, kMute);
        auto* programs = new StringListParameter(
            STR16("Program"), kProgram, nullptr,
            ParameterInfo::kIsProgramChange | ParameterInfo::kIsList);
        programs->appendString(STR16("Quiet"));
        programs->appendString(STR16("Unity"));
        programs->appendString(STR16("A very long program name indeed"));
        parameters.addParameter(programs);
        return kResultOk;
    }

    // A first pass takes only the last point of each queue, so gain and mute end at the block's
    // final value; then it logs the block size, a copy of the context (a default one when none
    // came), whether one came, every event and every point, and writes input x 2 x gain, so a gain
    // of 0.25 halves the input.
    tresult PLUGIN_API process(ProcessData& data) override
    {
        if (IParameterChanges* changes = data.inputParameterChanges) {
            for (int32 k = 0; k < changes->getParameterCount(); ++k) {
                IParamValueQueue* q = changes->getParameterData(k);
                int32 offset = 0;
                ParamValue v = 0.0;
                // For an empty queue the index is -1; getPoint then fails and the queue is
                // skipped.
                if (!q || q->getPoint(q->getPointCount() - 1, offset, v) != kResultOk)
                    continue;
                received.push_back({q->getParameterId(), v});
                if (q->getParameterId() == kGain)
                    gain = v;
                if (q->getParameterId() == kMute)
                    mute = v > 0.5;
            }
        }
        blocks.push_back(data.numSamples);
        contexts.push_back(data.processContext ? *data.processContext : ProcessContext{});
        timed.push_back(data.processContext != nullptr);
        if (IEventList* list = data.inputEvents) {
            for (int32 k = 0; k < list->getEventCount(); ++k) {
                Event ev{};
                if (list->getEvent(k, ev) == kResultOk)
                    events.push_back(ev);
            }
        }
        if (IParameterChanges* changes = data.inputParameterChanges) {
            for (int32 k = 0; k < changes->getParameterCount(); ++k) {
                IParamValueQueue* q = changes->getParameterData(k);
                for (int32 i = 0; q && i < q->getPointCount(); ++i) {
                    int32 offset = 0;
                    ParamValue v = 0.0;
                    q->getPoint(i, offset, v);
                    points.push_back({q->getParameterId(), offset, v});
                }
            }
        }
        // Reads inputs[0] with the same channel index as outputs[0], so input and output are both
        // taken as stereo.
        for (int32 c = 0; c < data.outputs[0].numChannels; ++c)
            for (int32 i = 0; i < data.numSamples; ++i)
                data.outputs[0].channelBuffers32[c][i] =
                    mute ? 0.f
                         : static_cast<float>(data.inputs[0].channelBuffers32[c][i] * 2.0 * gain);
        return kResultOk;
    }

    // Writes the gain as a double and then the mute flag in little-endian order;
    // ChunksAreTheComponentState expects 10 bytes in all.
    tresult PLUGIN_API getState(IBStream* state) override
    {
        IBStreamer s(state, kLittleEndian);
        return s.writeDouble(gain) && s.writeBool(mute) ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API setState(IBStream* state) override
    {
        IBStreamer s(state, kLittleEndian);
        double g = 0.0;
        bool m = false;
        // The range test is written so that a gain that is not a number also fails it, and a
        // rejected state leaves gain and mute as they were.
        if (!s.readDouble(g) || !s.readBool(m) || !(g >= 0.0 && g <= 1.0))
            return kResultFalse;
        gain = g;
        mute = m;
        return kResultOk;
    }
    // Sets the controller's values through the base method, so loading a state never runs the
    // program handling of the override below.
    tresult PLUGIN_API setComponentState(IBStream* state) override
    {
        IBStreamer s(state, kLittleEndian);
        double g = 0.0;
        bool m = false;
        if (!s.readDouble(g) || !s.readBool(m))
            return kResultFalse;
        EditController::setParamNormalized(kGain, g);
        EditController::setParamNormalized(kMute, m ? 1.0 : 0.0);
        return kResultOk;
    }
    // A program-change value v sets the gain to the nearest half step: v = 0.5 gives floor(1.5) /
    // 2 = 0.5 and v = 1 gives 1; restartComponent is what the wrapper passes on to the host as a
    // display update.
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override
    {
        tresult r = EditController::setParamNormalized(id, value);
        if (r == kResultOk && id == kProgram) {
            gain = std::floor(value * 2.0 + 0.5) / 2.0;
            // Calls the base method directly, so setting the gain does not re-enter this override.
            EditController::setParamNormalized(kGain, gain);
            if (componentHandler)
                componentHandler->restartComponent(kParamValuesChanged);
        }
        return r;
    }

    // A knob edit as an editor would report it.
    void edit(ParamID id, ParamValue v)
    {
        componentHandler->beginEdit(id);
        EditController::setParamNormalized(id, v);
        componentHandler->performEdit(id, v);
        componentHandler->endEdit(id);
    }

    struct Point
    {
        ParamID id;
        int32 offset;
        ParamValue value;
        // Compares the values exactly, so an expected point of 1.0 matches only an exact 1.0.
        bool operator==(const Point& o) const
        {
            return id == o.id && offset == o.offset && value == o.value;
        }
    };

    // Start at the gain and mute parameters' defaults, 0.5 and off, so the processor and the
    // controller agree before any change arrives.
    double gain = 0.5;
    bool mute = false;
    std::vector<int32> blocks;
    std::vector<std::pair<ParamID, ParamValue>> received;
    std::vector<ProcessContext> contexts;
    std::vector<bool> timed;
    std::vector<Event> events;
    std::vector<Point> points;
};

// The same effect with a MIDI input: an event bus, and controller 7 and pitch bend (on every
// channel) mapped to the gain and the mute.
class MidiGainEffect : public GainEffect, public IMidiMapping
{
public:
    static FUnknown* createInstance(void*)
    {
        // Sets GainEffect::last too, so fx in the fixture points at this effect whichever class
        // was made.
        auto* fx = new MidiGainEffect;
        last = fx;
        return static_cast<IAudioProcessor*>(fx);
    }
    static FUID cid;

    // The event bus is added only after the base set up its audio buses and parameters.
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        tresult r = GainEffect::initialize(context);
        if (r == kResultOk)
            addEventInput(STR16("MIDI In"));
        return r;
    }
    // The channel argument is ignored, so controller 7 maps to the gain and pitch bend to the mute
    // on every channel of bus 0.
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16, CtrlNumber number,
                                                   ParamID& id) override
    {
        if (bus != 0 || (number != 7 && number != kPitchBend))
            return kResultFalse;
        id = number == 7 ? kGain : kMute;
        return kResultOk;
    }
    // Answers IMidiMapping itself and takes a reference before handing the pointer out; every
    // other iid goes to GainEffect.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid)) {
            addRef();
            *obj = static_cast<IMidiMapping*>(this);
            return kResultOk;
        }
        return GainEffect::queryInterface(iid, obj);
    }
    // Routes the counting methods to GainEffect's, as the class now has a second FUnknown path
    // through IMidiMapping.
    REFCOUNT_METHODS(GainEffect)
};

FUID MidiGainEffect::cid(0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF01);

FUID GainEffect::cid(0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00);
GainEffect* GainEffect::last = nullptr;

struct HostCall {
    int32_t opcode, index;
    float opt;
};
// Every host call except the time query, in order; SetUp clears it.
std::vector<HostCall> hostCalls;
// Set by the close hook installed in SetUp, so a test can see the wrapper ran it.
bool closed = false;
// The transport the host answers with; none while null.
Vst2TimeInfo* hostTime = nullptr;

// A time query returns the hostTime pointer as the answer, null when no transport is set, and is
// not logged; everything else is logged and gets 0, except the version query, which gets 2400.
intptr_t hostCallback(vst_effect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    if (opcode == kHostGetTime)
        return reinterpret_cast<intptr_t>(hostTime);
    hostCalls.push_back({opcode, index, opt});
    return opcode == kHostVersion ? 2400 : 0;
}

// Packs four characters into the id, the first in the highest byte.
constexpr int32 kUniqueId = 'v' << 24 | 'l' << 16 | 'k' << 8 | 'r';

struct WrapperTest : ::testing::Test {
    // The class the wrapper drives.
    virtual const FUID& effectClass() const { return GainEffect::cid; }

    // Both classes share one factory and one display name; effectClass picks which one the wrapper
    // creates, and SetUp runs after construction, so the override in MidiWrapperTest is the one
    // called.
    void SetUp() override
    {
        hostCalls.clear();
        hostTime = nullptr;
        closed = false;
        PFactoryInfo info("Test Vendor", "", "", PFactoryInfo::kUnicode);
        factory = new CPluginFactory(info);
        PClassInfo2 cls(GainEffect::cid.toTUID(), PClassInfo::kManyInstances, kVstAudioEffectClass,
                        "Gain Test", 0, "Fx", nullptr, "1.2.3.4", kVstVersionString);
        factory->registerClass(&cls, &GainEffect::createInstance);
        PClassInfo2 midiCls(MidiGainEffect::cid.toTUID(), PClassInfo::kManyInstances,
                            kVstAudioEffectClass, "Gain Test", 0, "Fx", nullptr, "1.2.3.4",
                            kVstVersionString);
        factory->registerClass(&midiCls, &MidiGainEffect::createInstance);
        TUID cid;
        effectClass().toTUID(cid);
        wrapper = Vst2Wrapper::create(factory, cid, kUniqueId, &hostCallback);
        ASSERT_NE(wrapper, nullptr);
        wrapper->setCloseHook([] { closed = true; });
        e = wrapper->getEffect();
        fx = GainEffect::last;
    }
    // Closes the effect if the test has not, then expects the factory's last reference to go, so
    // the wrapper has to have released everything it took.
    void TearDown() override
    {
        if (e)
            call(1);
        EXPECT_EQ(factory->release(), 0u);
    }

    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.f)
    {
        return e->control(e, static_cast<VST_EFFECT_OPCODE>(opcode), index, value, ptr, opt);
    }
    // The buffer is filled with '#' first, so a text left unterminated shows as a run of '#' cut
    // off at 80 bytes.
    std::string text(int32_t opcode, int32_t index = 0)
    {
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        call(opcode, index, 0, buffer);
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
    // Passes the rate in opt and the block size in value, then sends 1 on opcode 0x0C;
    // ProcessesInBlocksTheHostAnnounced shows that 0 on that opcode brings back silence.
    void start(float rate, intptr_t block)
    {
        call(0x0A, 0, 0, nullptr, rate);
        call(0x0B, 0, block);
        call(0x0C, 0, 1);
    }
    // Runs `frames` of a ramp through processReplacing and returns the left output.
    std::vector<float> run(int32 frames)
    {
        std::vector<float> l(frames), r(frames), ol(frames, 9.f), orr(frames, 9.f);
        for (int32 i = 0; i < frames; ++i)
            l[i] = r[i] = 0.001f * static_cast<float>(i + 1);
        const float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        e->process_float(e, in, out, frames);
        EXPECT_EQ(ol, orr);
        return ol;
    }

    CPluginFactory* factory = nullptr;
    Vst2Wrapper* wrapper = nullptr;
    vst_effect* e = nullptr;
    GainEffect* fx = nullptr;
};

} // namespace

TEST_F(WrapperTest, DescribesTheEffect)
{
    EXPECT_EQ(e->magic_number, 'V' << 24 | 's' << 16 | 't' << 8 | 'P');
    EXPECT_EQ(e->num_params, 2);
    EXPECT_EQ(e->num_programs, 3);
    EXPECT_EQ(e->num_inputs, 2);
    EXPECT_EQ(e->num_outputs, 2);
    EXPECT_EQ(e->flags, (1 << 4) | (1 << 5)); // replacing, chunks; no editor
    EXPECT_EQ(e->unique_id, kUniqueId);
    EXPECT_EQ(e->version, 1234);
    EXPECT_EQ(call(0x31), 1234);
    EXPECT_EQ(text(0x2D), "Gain Test");
    EXPECT_EQ(text(0x2F), "Test Vendor");
    EXPECT_EQ(text(0x30), "Gain Test");
    EXPECT_EQ(call(0x3A), 2400);
    EXPECT_EQ(call(0x23), 1);
    // Only "2in2out" is answered with 1 for this effect; a MIDI string or a null pointer gets 0.
    char what[32] = "2in2out";
    EXPECT_EQ(call(0x33, 0, 0, what), 1);
    std::strcpy(what, "receiveVstMidiEvent");
    EXPECT_EQ(call(0x33, 0, 0, what), 0);
    EXPECT_EQ(call(0x33, 0, 0, nullptr), 0);
}

TEST_F(WrapperTest, AnswersNoEditor)
{
    void* rect = reinterpret_cast<void*>(1);
    EXPECT_EQ(call(0x0D, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(call(0x0E), 0);
    EXPECT_EQ(call(0x13), 0);
    EXPECT_EQ(call(0x0F), 0);
}

TEST_F(WrapperTest, ParametersGetSetAndTexts)
{
    // Values above 1 are held at 1, a value that is not a number leaves the last one standing, and
    // an index with no parameter reads as 0.
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 0.5f);
    e->set_parameter(e, 0, 0.25f);
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 0.25f);
    e->set_parameter(e, 0, 2.f);
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 1.f);
    e->set_parameter(e, 0, std::nanf(""));
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 1.f);
    e->set_parameter(e, 7, 0.3f); // no such parameter
    EXPECT_EQ(e->get_parameter(e, 7), 0.f);

    // Texts keep to the interface's 8 bytes, terminator included.
    EXPECT_EQ(text(0x08, 0), "Gain Le");
    EXPECT_EQ(text(0x06, 0), "decibel");
    EXPECT_EQ(text(0x08, 1), "Mute");
    EXPECT_EQ(text(0x06, 1), "");
    e->set_parameter(e, 0, 0.25f);
    // The gain's value text has four decimals; the mute, with one step, shows "On" at 1.
    EXPECT_EQ(text(0x07, 0), "0.2500");
    e->set_parameter(e, 1, 1.f);
    EXPECT_EQ(text(0x07, 1), "On");
    EXPECT_EQ(text(0x08, 2), "");
    EXPECT_EQ(text(0x08, -1), "");
    // Answers 1 only for the gain, the one parameter flagged as automatable; the mute and an index
    // past the end get 0.
    EXPECT_EQ(call(0x1A, 0), 1);
    EXPECT_EQ(call(0x1A, 1), 0);
    EXPECT_EQ(call(0x1A, 5), 0);
}

TEST_F(WrapperTest, ProcessesInBlocksTheHostAnnounced)
{
    EXPECT_EQ(run(16), std::vector<float>(16, 0.f)); // suspended: silence
    EXPECT_TRUE(fx->blocks.empty());

    start(48000.f, 64);
    e->set_parameter(e, 0, 0.25f);
    std::vector<float> out = run(200);
    // 200 frames in blocks of at most 64 come out as three full blocks and a last piece of 8.
    EXPECT_EQ(fx->blocks, (std::vector<int32>{64, 64, 64, 8}));
    ASSERT_EQ(fx->received.size(), 1u); // the change goes with the first block only
    EXPECT_EQ(fx->received[0].first, ParamID(kGain));
    for (int32 i = 0; i < 200; ++i)
        ASSERT_FLOAT_EQ(out[i], static_cast<float>(0.001f * (i + 1) * 2.0 * 0.25)) << i;

    // The deprecated adding process adds the effect's output to what the buffers hold.
    std::vector<float> l(300, 1.f), r(300, 1.f), ol(300, 1.f), orr(300, 1.f);
    const float* in[2] = {l.data(), r.data()};
    float* outs[2] = {ol.data(), orr.data()};
    // Inputs of 1 give 1 x 2 x 0.25 = 0.5 from the effect, added to the 1 already in the outputs
    // for 1.5.
    e->process(e, in, outs, 300);
    for (float v : ol)
        ASSERT_FLOAT_EQ(v, 1.5f);

    call(0x0C, 0, 0);
    EXPECT_EQ(run(8), std::vector<float>(8, 0.f));
}

TEST_F(WrapperTest, MissingChannelBuffersGiveSilence)
{
    start(48000.f, 64);
    std::vector<float> l(200, 1.f), ol(200, 9.f), orr(200, 9.f);
    // A missing input channel makes the call write silence to both outputs without calling the
    // processor.
    const float* in[2] = {l.data(), nullptr};
    float* out[2] = {ol.data(), orr.data()};
    e->process_float(e, in, out, 200);
    EXPECT_EQ(ol, std::vector<float>(200, 0.f));
    EXPECT_EQ(orr, std::vector<float>(200, 0.f));
    EXPECT_TRUE(fx->blocks.empty());

    const float* both[2] = {l.data(), l.data()};
    // With the right output missing the left one is still cleared to silence.
    float* leftOnly[2] = {ol.data(), nullptr};
    std::fill(ol.begin(), ol.end(), 9.f);
    e->process_float(e, both, leftOnly, 200);
    EXPECT_EQ(ol, std::vector<float>(200, 0.f));
    // The adding process leaves the host's buffers as they are.
    std::fill(ol.begin(), ol.end(), 9.f);
    e->process(e, both, leftOnly, 200);
    e->process(e, in, out, 200);
    EXPECT_EQ(ol, std::vector<float>(200, 9.f));
    EXPECT_TRUE(fx->blocks.empty());
}

TEST_F(WrapperTest, ChunksAreTheComponentState)
{
    start(44100.f, 32);
    e->set_parameter(e, 0, 0.75f);
    run(32);
    void* data = nullptr;
    // Opcode 0x17 hands out a pointer to the state and answers its size.
    const intptr_t size = call(0x17, 0, 0, &data);
    ASSERT_EQ(size, 10); // a double and a 16-bit flag
    ASSERT_NE(data, nullptr);
    std::vector<char> saved(static_cast<char*>(data), static_cast<char*>(data) + size);

    e->set_parameter(e, 0, 0.1f);
    run(32);
    // Restoring sets both the controller's gain parameter and the processor's gain from the same
    // chunk.
    EXPECT_EQ(call(0x18, 0, size, saved.data()), 1);
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 0.75f);
    EXPECT_DOUBLE_EQ(fx->gain, 0.75);
    std::vector<float> out = run(4);
    // The fourth sample is 0.004 x 2 x 0.75.
    EXPECT_FLOAT_EQ(out[3], static_cast<float>(0.004f * 2.0 * 0.75));

    // A short or missing chunk changes nothing.
    EXPECT_EQ(call(0x18, 0, 3, saved.data()), 0);
    EXPECT_EQ(call(0x18, 0, 0, saved.data()), 0);
    EXPECT_EQ(call(0x18, 0, size, nullptr), 0);
    EXPECT_EQ(call(0x17, 0, 0, nullptr), 0);
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 0.75f);
    EXPECT_DOUBLE_EQ(fx->gain, 0.75);
}

TEST_F(WrapperTest, ProgramsAreTheProgramChangeParameter)
{
    EXPECT_EQ(call(0x03), 0);
    EXPECT_EQ(text(0x05), "Quiet");
    char name[80] = {};
    // Opcode 0x1D reads a program's name by index without changing the current program; indexes 3
    // and -1 are outside the three-entry list.
    EXPECT_EQ(call(0x1D, 2, -1, name), 1);
    EXPECT_EQ(std::string(name), "A very long program nam"); // 24 bytes with the terminator
    EXPECT_EQ(call(0x1D, 3, -1, name), 0);
    EXPECT_EQ(call(0x1D, -1, -1, name), 0);

    // Program 1 becomes the normalized value 0.5, which the effect turns into a gain of 0.5, and
    // its restartComponent reaches the host as a display update.
    call(0x02, 0, 1);
    EXPECT_EQ(call(0x03), 1);
    EXPECT_EQ(text(0x05), "Unity");
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 0.5f);
    ASSERT_FALSE(hostCalls.empty());
    EXPECT_EQ(hostCalls.back().opcode, kHostUpdateDisplay);

    call(0x02, 0, 2);
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 1.f);
    // Programs outside the list are refused.
    for (intptr_t p : {intptr_t(3), intptr_t(-1), intptr_t(1) << 40}) {
        call(0x02, 0, p);
        EXPECT_EQ(call(0x03), 2) << p;
    }
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 1.f);
}

TEST_F(WrapperTest, ControllerEditsReachTheHostAsAutomation)
{
    start(44100.f, 32);
    hostCalls.clear();
    fx->edit(kGain, 0.8);
    ASSERT_EQ(hostCalls.size(), 3u);
    EXPECT_EQ(hostCalls[0].opcode, kHostBeginEdit);
    EXPECT_EQ(hostCalls[1].opcode, kHostAutomate);
    EXPECT_EQ(hostCalls[1].index, 0);
    EXPECT_FLOAT_EQ(hostCalls[1].opt, 0.8f);
    EXPECT_EQ(hostCalls[2].opcode, kHostEndEdit);
    EXPECT_FLOAT_EQ(e->get_parameter(e, 0), 0.8f);
    // The processor is given the controller's value itself, not the host's float of it.
    run(8);
    // Compared exactly with the double 0.8, which the float 0.8f widened to double would not
    // equal.
    EXPECT_EQ(fx->gain, 0.8);
}

TEST_F(WrapperTest, CloseDestroysTheEffectAndLeavesTheModule)
{
    start(44100.f, 32);
    // The close answers 1 and runs the close hook; e is cleared so TearDown does not close again.
    EXPECT_EQ(call(1), 1);
    e = nullptr;
    EXPECT_TRUE(closed);
}

namespace {

// The wrapper around the MIDI-capable effect.
struct MidiWrapperTest : WrapperTest {
    const FUID& effectClass() const override { return MidiGainEffect::cid; }

    // Hands the host's MIDI messages (offset, status, data 1, data 2) over for the next call.
    intptr_t sendMidi(const std::vector<std::array<int, 4>>& messages)
    {
        // One host MIDI event per message with its offset and three data bytes; the storage is
        // sized for the list header plus one pointer per message.
        std::vector<Vst2MidiEvent> midi(messages.size());
        std::vector<char> storage(sizeof(Vst2Events) + messages.size() * sizeof(Vst2Event*));
        auto* list = reinterpret_cast<Vst2Events*>(storage.data());
        list->numEvents = static_cast<int32_t>(messages.size());
        for (size_t k = 0; k < messages.size(); ++k) {
            midi[k].type = kVst2MidiType;
            midi[k].byteSize = sizeof(Vst2MidiEvent);
            midi[k].deltaFrames = messages[k][0];
            for (int b = 0; b < 3; ++b)
                midi[k].midiData[b] = static_cast<unsigned char>(messages[k][b + 1]);
            list->events[k] = reinterpret_cast<Vst2Event*>(&midi[k]);
        }
        return call(kEffProcessEvents, 0, 0, list);
    }
};

// True only when every bit of flag is set in the context's state.
bool hasFlag(const ProcessContext& c, uint32 flag)
{
    return (c.state & flag) == flag;
}

} // namespace

TEST_F(WrapperTest, ScanShowsTimeInfoButNoMidiInputForAnEffectWithoutOne)
{
    char what[32] = "receiveVstTimeInfo";
    EXPECT_EQ(call(kEffCanDo, 0, 0, what), 1);
    for (const char* midi : {"receiveVstEvents", "receiveVstMidiEvent"}) {
        std::strcpy(what, midi);
        EXPECT_EQ(call(kEffCanDo, 0, 0, what), 0) << midi;
    }
    // Without an event input a MIDI list is not accepted, even a null one, while the MIDI effect
    // answers 1 for the same call.
    EXPECT_EQ(call(kEffProcessEvents, 0, 0, nullptr), 0);
}

TEST_F(MidiWrapperTest, ScanShowsMidiInput)
{
    char what[32];
    for (const char* midi : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"}) {
        std::strcpy(what, midi);
        EXPECT_EQ(call(kEffCanDo, 0, 0, what), 1) << midi;
    }
    EXPECT_EQ(call(kEffGetVendorVersion), 1234);
    EXPECT_EQ(call(kEffProcessEvents, 0, 0, nullptr), 1);
}

// Notes reach the processor as events of the block piece they fall in, at their offsets in it;
// a note-on of velocity 0 is a note-off.
TEST_F(MidiWrapperTest, NotesArriveAsEventsAtTheirOffsets)
{
    start(48000.f, 64);
    // Five messages: a note-on with velocity 0, a note-on, a note-off, a poly pressure on channel
    // 2 and a program change, which becomes no event, so four come out.
    EXPECT_EQ(sendMidi({{5, 0x91, 62, 0}, {10, 0x91, 60, 127}, {70, 0x81, 60, 64},
                        {100, 0xA2, 61, 127}, {150, 0xC0, 5, 0}}),
              1);
    run(200);
    ASSERT_EQ(fx->blocks, (std::vector<int32>{64, 64, 64, 8}));
    ASSERT_EQ(fx->events.size(), 4u);
    EXPECT_EQ(fx->events[0].type, Event::kNoteOffEvent);
    EXPECT_EQ(fx->events[0].sampleOffset, 5);
    EXPECT_EQ(fx->events[0].noteOff.pitch, 62);
    EXPECT_EQ(fx->events[1].type, Event::kNoteOnEvent);
    EXPECT_EQ(fx->events[1].sampleOffset, 10);
    EXPECT_EQ(fx->events[1].noteOn.channel, 1);
    EXPECT_EQ(fx->events[1].noteOn.pitch, 60);
    // Velocity 127 becomes 1.0 and a note-off velocity of 64 becomes 64 / 127.
    EXPECT_EQ(fx->events[1].noteOn.velocity, 1.f);
    EXPECT_EQ(fx->events[2].type, Event::kNoteOffEvent);
    // Offset 70 falls in the second block of 64, at 70 - 64 = 6; offset 100 falls there too, at
    // 36.
    EXPECT_EQ(fx->events[2].sampleOffset, 6);
    EXPECT_FLOAT_EQ(fx->events[2].noteOff.velocity, 64.f / 127.f);
    EXPECT_EQ(fx->events[3].type, Event::kPolyPressureEvent);
    EXPECT_EQ(fx->events[3].sampleOffset, 36);
    EXPECT_EQ(fx->events[3].polyPressure.channel, 2);

    // The events went with that call only.
    fx->events.clear();
    run(64);
    EXPECT_TRUE(fx->events.empty());
}

// Controllers go through the effect's MIDI mapping: the parameter it names gets a point at the
// controller's offset, and the host reads the new value.
TEST_F(MidiWrapperTest, MappedControllersBecomeParameterPoints)
{
    start(48000.f, 64);
    // Controller 7 at 127 on channel 3 maps to gain 1.0 at offset 3; controller 8 is unmapped and
    // dropped; full pitch bend at 70 sets the mute to 1.0 at offset 6 of the second block;
    // controller 7 at 0 at offset 90 lands at 26.
    sendMidi({{3, 0xB3, 7, 127}, {20, 0xB0, 8, 100}, {70, 0xE5, 0x7F, 0x7F}, {90, 0xB0, 7, 0}});
    run(128);
    using P = GainEffect::Point;
    EXPECT_EQ(fx->points, (std::vector<P>{{kGain, 3, 1.0}, {kMute, 6, 1.0}, {kGain, 26, 0.0}}));
    // The host reads each parameter's last value: the gain was set back to 0, the mute stays on.
    EXPECT_EQ(e->get_parameter(e, 0), 0.f);
    EXPECT_EQ(e->get_parameter(e, 1), 1.f);
    fx->points.clear();
    run(64);
    EXPECT_TRUE(fx->points.empty());
}

// The host's transport becomes each block piece's process context; without one there is none.
TEST_F(WrapperTest, HostTransportReachesTheProcessContext)
{
    start(48000.f, 64);
    run(16);
    ASSERT_EQ(fx->timed, std::vector<bool>{false});

    Vst2TimeInfo time{};
    time.samplePos = 1000.0;
    time.sampleRate = 48000.0;
    time.tempo = 90.0;
    time.ppqPos = 10.0;
    time.timeSigNumerator = 3;
    time.timeSigDenominator = 4;
    // No bar-position flag is set, so the context must not claim a valid bar position.
    time.flags = kVst2TransportPlaying | kVst2TempoValid | kVst2PpqPosValid | kVst2TimeSigValid;
    hostTime = &time;
    fx->contexts.clear();
    fx->timed.clear();
    // 100 frames in blocks of 64 make two pieces, each with a context built from the host's
    // transport.
    run(100);
    ASSERT_EQ(fx->timed, (std::vector<bool>{true, true}));
    const ProcessContext& first = fx->contexts[0];
    EXPECT_EQ(first.projectTimeSamples, 1000);
    EXPECT_EQ(first.sampleRate, 48000.0);
    EXPECT_EQ(first.tempo, 90.0);
    EXPECT_EQ(first.timeSigNumerator, 3);
    EXPECT_EQ(first.timeSigDenominator, 4);
    EXPECT_EQ(first.projectTimeMusic, 10.0);
    EXPECT_TRUE(hasFlag(first, ProcessContext::kPlaying | ProcessContext::kTempoValid |
                                   ProcessContext::kTimeSigValid |
                                   ProcessContext::kProjectTimeMusicValid));
    EXPECT_FALSE(hasFlag(first, ProcessContext::kBarPositionValid));
    // The second piece of the host's block starts 64 samples (0.02 quarter notes at 90 bpm)
    // later.
    EXPECT_EQ(fx->contexts[1].projectTimeSamples, 1064);
    // At 90 bpm there are 1.5 quarter notes per second, so 64 samples at 48000 Hz add 64 / 48000 x
    // 1.5 = 0.002 quarter notes.
    EXPECT_DOUBLE_EQ(fx->contexts[1].projectTimeMusic, 10.0 + 64.0 / 48000.0 * 1.5);
    // hostTime points at a local of this test, so it is cleared before the local goes away.
    hostTime = nullptr;
}
