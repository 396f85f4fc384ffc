// The controller side through the built bundle: the MIDI-controller map and the units that a
// host queries, and the factory program written by hosts through the VST 3 and the VST 2 entry;
// the factory preset chosen in the editor, on the amplifier made in this process.
#include "integration_support.h"
#include "vst2host.h"

#include "VSTProcessor.h"
#include "VellicorClean.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <string>
#include <vector>
#include "vst3/uncountedunknown.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vlk::test;

namespace {

constexpr ParamID kPresets = 0x70727374;

class RecordingHandler : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(ParamID id) override { return record("begin " + key(id)); }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue) override
    {
        return record("perform " + key(id));
    }
    tresult PLUGIN_API endEdit(ParamID id) override { return record("end " + key(id)); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        return record("restart " + std::to_string(flags));
    }
    VLK_UNCOUNTED_UNKNOWN(IComponentHandler)
    static std::string key(ParamID id) { return std::to_string(id); }
    tresult record(const std::string& call)
    {
        calls.push_back(call);
        return kResultOk;
    }
    std::vector<std::string> calls;
};

std::string ascii(const String128 s)
{
    std::string out;
    for (int i = 0; i < 128 && s[i]; ++i)
        out += static_cast<char>(s[i]);
    return out;
}

} // namespace

TEST_F(BundleTest, MidiMapAndUnitsAsAHostQueriesThem)
{
    FUnknownPtr<IMidiMapping> mapping(plugin->controller());
    ASSERT_TRUE(mapping);
    ParamID id = 0;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 9, 7, id), kResultOk);
    EXPECT_EQ(id, 0x802u);
    EXPECT_EQ(mapping->getMidiControllerAssignment(1, 9, 7, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 2, id), kResultFalse);
    EXPECT_EQ(id, 0u);

    FUnknownPtr<IUnitInfo> units(plugin->controller());
    ASSERT_TRUE(units);
    ASSERT_EQ(units->getUnitCount(), 2);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(1, unit), kResultOk);
    EXPECT_EQ(ascii(unit.name), "PresetsUnit");
    EXPECT_EQ(unit.programListId, static_cast<ProgramListID>(kPresets));
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(ascii(list.name), "Presets");
    EXPECT_EQ(list.programCount, 1);
    String128 name{};
    ASSERT_EQ(units->getProgramName(kPresets, 0, name), kResultOk);
    EXPECT_EQ(ascii(name), "Factory Preset");
}

// The amplifier holds its one program from the start: a host writing the program parameter
// with that value (on the controller, and queued for the processor) leaves the musician's
// settings alone and tells itself nothing.
TEST_F(BundleTest, TheProgramWrittenAgainKeepsTheSettings)
{
    ASSERT_TRUE(start(48000.0, 64));
    Block silent(64);
    ASSERT_EQ(run(silent), kResultOk);
    const std::vector<uint8_t> factory = state();

    RecordingHandler handler;
    plugin->controller()->setComponentHandler(&handler);
    for (auto [id, v] : {std::pair<ParamID, double>{1, 0.95}, {10, 1.0}, {17, 1.0}}) {
        plugin->controller()->setParamNormalized(id, v);
        plugin->inputChanges().add(id, 0, v);
    }
    ASSERT_EQ(plugin->controller()->setParamNormalized(kPresets, 0.0), kResultOk);
    plugin->inputChanges().add(kPresets, 0, 0.0);
    ASSERT_EQ(run(silent), kResultOk);
    const std::vector<uint8_t> changed = state();
    ASSERT_NE(changed, factory);
    ASSERT_EQ(plugin->controller()->setParamNormalized(kPresets, 0.0), kResultOk);
    plugin->inputChanges().add(kPresets, 0, 0.0);
    ASSERT_EQ(run(silent), kResultOk);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(state(), changed);
    EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(1), 0.95);
    EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(17), 1.0);
    plugin->controller()->setComponentHandler(nullptr);
}

// The preset chosen in the editor (its button) loads the factory settings over moved ones: the
// host hears every value it sets, then the choice, and plays and saves the preset.
TEST(EditorPreset, RestoresTheFactorySettings)
{
    auto* processor = new Vodu2VST3::Processor(new CVellicorClean);
    std::string error;
    std::unique_ptr<vlk::host::Plugin> plugin = vlk::host::Plugin::adopt(processor, error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->start(48000.0, 64, error)) << error;
    std::vector<float> inL(64), inR(64), outL(64), outR(64);
    auto run = [&] {
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        return plugin->process(in, 2, out, 2, 64);
    };
    ASSERT_EQ(run(), kResultOk);
    std::vector<uint8_t> factory;
    ASSERT_TRUE(plugin->getState(factory, error)) << error;

    for (auto [id, v] : {std::pair<ParamID, double>{1, 0.95}, {10, 1.0}, {17, 1.0}}) {
        plugin->controller()->setParamNormalized(id, v);
        plugin->inputChanges().add(id, 0, v);
    }
    ASSERT_EQ(run(), kResultOk);
    std::vector<uint8_t> changed;
    ASSERT_TRUE(plugin->getState(changed, error)) << error;
    ASSERT_NE(changed, factory);

    RecordingHandler handler;
    plugin->controller()->setComponentHandler(&handler);
    ASSERT_EQ(processor->choosePreset(0.0), kResultOk);
    // Every value the preset sets reaches the host as an edit framed like a knob turn, the
    // unchanged ones too: the controls in list order, then the joystick point; then the choice.
    std::vector<std::string> edits;
    std::vector<ParamID> ids;
    for (ParamID id = 0; id < 18; ++id)
        ids.push_back(id);
    ids.insert(ids.end(), {0x8005u, 0x8006u});
    for (ParamID id : ids)
        for (const char* call : {"begin ", "perform ", "end "})
            edits.push_back(call + std::to_string(id));
    edits.push_back("perform " + std::to_string(kPresets));
    EXPECT_EQ(handler.calls, edits);
    ASSERT_GE(plugin->parameters().size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin->controller()->getParamNormalized(1)),
                    static_cast<float>(plugin->parameters()[1].defaultNormalized));
    ASSERT_EQ(run(), kResultOk);
    std::vector<uint8_t> loaded;
    ASSERT_TRUE(plugin->getState(loaded, error)) << error;
    EXPECT_EQ(loaded, factory);
    plugin->controller()->setComponentHandler(nullptr);
}

// Through VST 2: hosts set the current program at load and before a chunk. Set after
// parameters, it keeps them and asks nothing of the host.
TEST(Vst2Program, TheCurrentProgramKeepsTheSettings)
{
    std::string error;
    std::unique_ptr<vlk::host::Vst2Plugin> p = vlk::host::Vst2Plugin::load(VLK_BUNDLE_DIR, error);
    ASSERT_TRUE(p) << error;
    vst_effect* fx = p->effect();
    ASSERT_TRUE(vlk::host::applySettingsVst2(*p, 48000.f, 64, {}));
    std::vector<uint8_t> factory;
    ASSERT_TRUE(p->getChunk(factory, error)) << error;

    ASSERT_TRUE(vlk::host::applySettingsVst2(*p, 48000.f, 64, {{1, 0.95f}, {17, 1.f}}));
    std::vector<uint8_t> changed;
    ASSERT_TRUE(p->getChunk(changed, error)) << error;
    ASSERT_NE(changed, factory);

    p->hostCalls.clear();
    fx->set_parameter(fx, 0, 0.75f);
    p->dispatch(kEffSetProgram, 0, 0);
    EXPECT_EQ(p->dispatch(kEffGetProgram), 0);
    EXPECT_FLOAT_EQ(fx->get_parameter(fx, 0), 0.75f);
    EXPECT_FLOAT_EQ(fx->get_parameter(fx, 1), 0.95f);
    EXPECT_FLOAT_EQ(fx->get_parameter(fx, 17), 1.f);
    EXPECT_TRUE(p->hostCalls.empty());
    ASSERT_TRUE(vlk::host::applySettingsVst2(*p, 48000.f, 64, {}));
    std::vector<uint8_t> kept;
    ASSERT_TRUE(p->getChunk(kept, error)) << error;
    EXPECT_EQ(fieldAt<float>(kept, controlOffset(0)), 7.5f);
    EXPECT_EQ(fieldAt<uint32_t>(kept, controlOffset(17)), 5u);

    // A program the effect does not have changes nothing.
    p->hostCalls.clear();
    p->dispatch(kEffSetProgram, 0, 3);
    EXPECT_EQ(p->dispatch(kEffGetProgram), 0);
    EXPECT_TRUE(p->hostCalls.empty());
}
