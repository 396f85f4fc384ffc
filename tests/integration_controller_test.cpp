// The controller side through the built bundle: the MIDI-controller map and the units that a
// host queries, and the factory preset chosen through the VST 3 and the VST 2 entry.
#include "integration_support.h"
#include "vst2host.h"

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

TEST_F(BundleTest, FactoryPresetRestoresTheFactorySettings)
{
    ASSERT_TRUE(start(48000.0, 64));
    Block silent(64);
    ASSERT_EQ(run(silent), kResultOk);
    const std::vector<uint8_t> factory = state();

    plugin->inputChanges().add(1, 0, 0.95);
    plugin->inputChanges().add(10, 0, 1.0);
    plugin->inputChanges().add(17, 0, 1.0);
    ASSERT_EQ(run(silent), kResultOk);
    ASSERT_NE(state(), factory);

    RecordingHandler handler;
    plugin->controller()->setComponentHandler(&handler);
    // A host keeps the controller in step with what it sends.
    plugin->controller()->setParamNormalized(1, 0.95);
    plugin->controller()->setParamNormalized(10, 1.0);
    plugin->controller()->setParamNormalized(17, 1.0);
    ASSERT_EQ(plugin->controller()->setParamNormalized(kPresets, 0.0), kResultOk);
    // Every value the preset sets reaches the host as an edit framed like a knob turn, the
    // unchanged ones too: the controls in list order, then the joystick point.
    std::vector<std::string> edits;
    std::vector<ParamID> ids;
    for (ParamID id = 0; id < 18; ++id)
        ids.push_back(id);
    ids.insert(ids.end(), {0x8005u, 0x8006u});
    for (ParamID id : ids)
        for (const char* call : {"begin ", "perform ", "end "})
            edits.push_back(call + std::to_string(id));
    EXPECT_EQ(handler.calls, edits);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin->controller()->getParamNormalized(1)),
                    static_cast<float>(plugin->parameters()[1].defaultNormalized));
    ASSERT_EQ(run(silent), kResultOk);
    EXPECT_EQ(state(), factory);
    plugin->controller()->setComponentHandler(nullptr);
}

TEST(Vst2Program, ChoosesTheFactoryPreset)
{
    std::string error;
    std::unique_ptr<vlk::host::Vst2Plugin> p = vlk::host::Vst2Plugin::load(VLK_BUNDLE_DIR, error);
    ASSERT_TRUE(p) << error;
    vst_effect* fx = p->effect();
    ASSERT_TRUE(vlk::host::applySettingsVst2(*p, 48000.f, 64, {}));
    std::vector<uint8_t> factory;
    ASSERT_TRUE(p->getChunk(factory, error)) << error;
    const float gainDrive = fx->get_parameter(fx, 1);

    ASSERT_TRUE(vlk::host::applySettingsVst2(*p, 48000.f, 64, {{1, 0.95f}, {17, 1.f}}));
    std::vector<uint8_t> changed;
    ASSERT_TRUE(p->getChunk(changed, error)) << error;
    ASSERT_NE(changed, factory);

    p->hostCalls.clear();
    p->dispatch(kEffSetProgram, 0, 0);
    EXPECT_EQ(p->dispatch(kEffGetProgram), 0);
    EXPECT_FLOAT_EQ(fx->get_parameter(fx, 1), gainDrive);
    // The host learns every value the preset sets as automation, each framed as an edit: the
    // 18 controls and the joystick point (parameters 18 and 19), the unchanged ones too.
    std::vector<std::pair<int32_t, int32_t>> calls, want;
    for (const auto& c : p->hostCalls)
        calls.emplace_back(c.opcode, c.index);
    for (int32_t index = 0; index < 20; ++index)
        for (int32_t opcode : {kHostBeginEdit, kHostAutomate, kHostEndEdit})
            want.emplace_back(opcode, index);
    EXPECT_EQ(calls, want);
    ASSERT_TRUE(vlk::host::applySettingsVst2(*p, 48000.f, 64, {}));
    std::vector<uint8_t> loaded;
    ASSERT_TRUE(p->getChunk(loaded, error)) << error;
    EXPECT_EQ(loaded, factory);

    // A program the effect does not have changes nothing.
    p->hostCalls.clear();
    p->dispatch(kEffSetProgram, 0, 3);
    EXPECT_EQ(p->dispatch(kEffGetProgram), 0);
    EXPECT_TRUE(p->hostCalls.empty());
}
