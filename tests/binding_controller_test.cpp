// The Processor's controller side and the lists it hands its plug-in: the MIDI-controller map,
// units and the program list, factory presets, the editor's texts, linked-control reports, the
// in-block MIDI event list and the sample-accurate queues.
#include "VSTProcessor.h"
#include "binding_host_fakes.h"

#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "vst3/uncountedunknown.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Vst::Vodu2VST3::Processor;
using namespace vlk::test;

namespace {

constexpr ParamID kPresets = 0x70727374;

// Controls: 0 "Level" (id 7, 0..10, asks for controller 2), 1 "Freq" (id 8, log 1..1000),
// 2 "Steps" (id 9, int 0..4, asks for controller 2), 3 "Twin" (id 9 again, 0..1, asks for 64).
// Presets "Warm" and "Bright"; with `linked`, an edit of Level moves Freq to 100.
class ControllerPlugIn : public CPlugIn
{
public:
    explicit ControllerPlugIn(bool presets = true, bool linked = false, int sampleAccurate = 0)
        : m_linked(linked)
    {
        m_blockProcessing = true;
        m_optionInts[5] = sampleAccurate;
        m_optionInts[6] = 1;
        add(7, kValueFloat, 0.f, 10.f, "Level", true, 2);
        add(8, kValueFloat, 1.f, 1000.f, "Freq", false, 0);
        m_controlList.getAt(1)->logScale = true;
        add(9, kValueInt, 0.f, 4.f, "Steps", true, 2);
        add(9, kValueFloat, 0.f, 1.f, "Twin", true, 64);
        buildControlTables();
        if (presets) {
            m_presetNames[0] = "Warm";
            m_presetNames[1] = "Bright";
            const double warm[4] = {2.0, 1.0, 1.0, 0.25};
            const double bright[4] = {8.0, 1000.0, 3.0, 0.75};
            for (int i = 0; i < 4; ++i) {
                m_controlList.getAt(i)->presetValues[0] = warm[i];
                m_controlList.getAt(i)->presetValues[1] = bright[i];
            }
            m_jsX.presetValues[1] = 1.0;
            m_jsY.presetValues[1] = 0.0;
        }
    }

    bool checkUpdateGUI(int controlId, float, CLinkedList<GUI_PARAMETER>& list, bool) override
    {
        if (!m_linked || controlId != 7)
            return false;
        GUI_PARAMETER record;
        record.ctrlId = 8;
        record.plain = 100.f;
        list.append(record);
        record.ctrlId = 77; // no such control: passed over
        list.append(record);
        return true;
    }
    void* showGUI(void* info) override
    {
        auto* v = static_cast<VSTGUI_VIEW_INFO*>(info);
        gui.push_back({v->message, v->viewName ? std::string(v->viewName) : "(null)",
                       v->paramIndex, v->paramValue});
        return nullptr;
    }
    void processSorbelMessage(unsigned code, PROCESS_INFO& info) override
    {
        if (code == kMsgMidiEventList)
            eventList = info.midiEventList;
        CPlugIn::processSorbelMessage(code, info);
    }
    // Pulls the block's events and, with queues, the sample-accurate values of Level; notes
    // the frames it was handed before each event, and the length of each call.
    bool processVSTAudioBuffer(float**, float**, unsigned, int frames) override
    {
        calls.push_back(frames);
        for (int x = 0; x < frames; ++x) {
            if (eventList && eventList->fireMidiEvent(static_cast<unsigned>(x)))
                firedAt.push_back(pulled + x);
            doVSTSampleAccurateParamUpdates();
            levels.push_back(m_level);
        }
        pulled += frames;
        return true;
    }
    bool midiNoteOn(unsigned, unsigned note, unsigned velocity) override
    {
        notes.push_back(static_cast<int>(note * 1000 + velocity));
        return true;
    }

    struct Gui {
        uint32_t message;
        std::string viewName;
        int32_t paramIndex;
        double paramValue;
    };
    std::vector<Gui> gui;
    IMidiEventList* eventList = nullptr;
    std::vector<int> firedAt, notes, calls;
    int pulled = 0;
    std::vector<float> levels;
    float m_level = 1.f, m_freq = 1.f, m_twin = 0.f;
    int m_steps = 0;

private:
    CUICtrl& add(unsigned id, unsigned type, float lo, float hi, const char* label, bool cc,
                 unsigned ccNumber)
    {
        CUICtrl c;
        c.kind = kCtrlContinuous;
        c.ctrlId = id;
        c.valueType = type;
        c.lowLimit = lo;
        c.highLimit = hi;
        c.midiCcOn = cc;
        c.midiCc = ccNumber;
        c.setLabel(label);
        if (type == kValueInt)
            c.pInt = &m_steps;
        else if (id == 7)
            c.pFloat = &m_level;
        else if (id == 8)
            c.pFloat = &m_freq;
        else
            c.pFloat = &m_twin;
        m_controlList.append(c);
        return *m_controlList.getAt(m_controlList.count() - 1);
    }
    bool m_linked;
};

// What the controller tells the host. With `queueTo`, each edit is also queued for the
// processor's next block, as hosts do; `duringNextEdit` runs once, inside the next edit.
class Handler : public IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(ParamID id) override
    {
        calls.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue v) override
    {
        calls.push_back("perform " + std::to_string(id));
        performed.push_back(v);
        if (queueTo)
            queueTo->queues.emplace_back(id, std::vector<std::pair<int32, double>>{{0, v}});
        if (duringNextEdit) {
            const std::function<void()> f = std::move(duringNextEdit);
            duringNextEdit = nullptr;
            f();
        }
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override
    {
        calls.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        calls.push_back("restart " + std::to_string(flags));
        return kResultOk;
    }
    VLK_UNCOUNTED_UNKNOWN(IComponentHandler)
    std::vector<std::string> calls;
    std::vector<double> performed;
    Changes* queueTo = nullptr;
    std::function<void()> duringNextEdit;
};

// A component state of ControllerPlugIn: Level, Freq, Steps, Twin, the bypass, the joystick at
// its centre.
std::vector<uint8_t> stateOf(float level, float freq, int32 steps, float twin, int16_t bypass = 0)
{
    std::vector<uint8_t> s;
    auto put = [&s](const auto& v) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
        s.insert(s.end(), bytes, bytes + sizeof(v));
    };
    put(uint64_t{1});
    put(level);
    put(freq);
    put(steps);
    put(twin);
    put(bypass);
    put(0.f);
    put(0.f);
    return s;
}

std::string text(const String128 s)
{
    std::string out;
    for (int i = 0; i < 128 && s[i]; ++i)
        out += static_cast<char>(s[i]);
    return out;
}

class Controller : public ::testing::Test
{
protected:
    void make(bool presets = true, bool linked = false, int sampleAccurate = 0)
    {
        plugIn = new ControllerPlugIn(presets, linked, sampleAccurate);
        proc = new Processor(plugIn);
        ASSERT_EQ(proc->initialize(nullptr), kResultOk);
        proc->setComponentHandler(&handler);
        plugIn->gui.clear();
    }
    void TearDown() override
    {
        if (proc) {
            proc->setActive(false);
            proc->terminate();
            proc->release();
        }
    }
    // An active instance whose host queues the edits it hears for the next block.
    void makeActiveQueuing()
    {
        make();
        handler.queueTo = &changes;
        ASSERT_EQ(proc->setActive(true), kResultOk);
    }
    // Ends the instance of one case of a table, and its host's queue.
    void endCase()
    {
        TearDown();
        proc = nullptr;
        handler.queueTo = nullptr;
        handler.duringNextEdit = nullptr;
        changes.queues.clear();
    }
    // The host's restore: the component state, then the controller's.
    void restore(std::vector<uint8_t> state)
    {
        MemoryStream stream(state.data(), static_cast<TSize>(state.size()));
        ASSERT_EQ(proc->setState(&stream), kResultOk);
        stream.seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(proc->setComponentState(&stream), kResultOk);
    }
    tresult block(int32 n)
    {
        std::vector<float> l(static_cast<size_t>(n)), r(l), ol(l), orr(l);
        float* in[2] = {l.data(), r.data()};
        float* out[2] = {ol.data(), orr.data()};
        StereoBlock b(in, out, n, &changes, &events);
        tresult result = proc->process(b.data);
        changes.queues.clear();
        events.events.clear();
        return result;
    }

    ControllerPlugIn* plugIn = nullptr;
    Processor* proc = nullptr;
    Handler handler;
    Changes changes;
    Events events;
};

} // namespace

TEST_F(Controller, MidiControllerMap)
{
    make();
    const std::pair<int16, ParamID> fixed[] = {
        {1, 0x801}, {7, 0x802}, {10, 0x803}, {11, 0x804}, {64, 0x805}, {123, 0x807},
        {kAfterTouch, 0x806}, {kPitchBend, 0x800}};
    for (int16 channel = 0; channel < 16; ++channel) {
        for (const auto& [controller, expected] : fixed) {
            ParamID id = 12345;
            EXPECT_EQ(proc->getMidiControllerAssignment(0, channel, controller, id), kResultOk);
            EXPECT_EQ(id, expected) << "channel " << channel << " controller " << controller;
        }
    }
    ParamID id = 12345;
    EXPECT_EQ(proc->getMidiControllerAssignment(1, 9, 7, id), kResultFalse);
    EXPECT_EQ(id, 12345u); // untouched
    EXPECT_EQ(proc->getMidiControllerAssignment(0, 0, 2, id), kResultOk);
    EXPECT_EQ(id, 2u); // the last control asking for it
    EXPECT_EQ(proc->getMidiControllerAssignment(0, 0, 3, id), kResultFalse);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(proc->getMidiControllerAssignment(0, 0, 64, id), kResultOk);
    EXPECT_EQ(id, 0x805u); // a control cannot take a controller of the fixed map

    IMidiMapping* mapping = nullptr;
    ASSERT_EQ(proc->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
              kResultOk);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 3, 11, id), kResultOk);
    EXPECT_EQ(id, 0x804u);
    EXPECT_EQ(proc->release(), 1u); // the reference the query added
}

TEST_F(Controller, UnitsAndProgramList)
{
    make();
    IUnitInfo* units = nullptr;
    ASSERT_EQ(proc->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
    proc->release();

    // terminate and initialize again leave one set of units and one program list.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(units->getUnitCount(), 2);
        UnitInfo info{};
        ASSERT_EQ(units->getUnitInfo(0, info), kResultOk);
        EXPECT_EQ(text(info.name), "RootUnit");
        EXPECT_EQ(info.id, 1);
        EXPECT_EQ(info.parentUnitId, 0);
        EXPECT_EQ(info.programListId, kNoProgramListId);
        ASSERT_EQ(units->getUnitInfo(1, info), kResultOk);
        EXPECT_EQ(text(info.name), "PresetsUnit");
        EXPECT_EQ(info.id, 0);
        EXPECT_EQ(info.parentUnitId, kNoParentUnitId);
        EXPECT_EQ(info.programListId, static_cast<ProgramListID>(kPresets));
        EXPECT_EQ(units->getUnitInfo(2, info), kResultFalse);
        EXPECT_EQ(units->getUnitInfo(-1, info), kResultFalse);

        ASSERT_EQ(units->getProgramListCount(), 1);
        ProgramListInfo list{};
        ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
        EXPECT_EQ(list.id, static_cast<ProgramListID>(kPresets));
        EXPECT_EQ(text(list.name), "Presets");
        EXPECT_EQ(list.programCount, 2);
        EXPECT_EQ(units->getProgramListInfo(1, list), kResultFalse);
        String128 name{};
        ASSERT_EQ(units->getProgramName(kPresets, 1, name), kResultOk);
        EXPECT_EQ(text(name), "Bright");
        EXPECT_EQ(units->getProgramName(kPresets, 2, name), kResultFalse);
        EXPECT_EQ(units->getProgramName(kPresets, -1, name), kResultFalse);
        EXPECT_EQ(units->getProgramName(5, 0, name), kResultFalse);
        EXPECT_EQ(units->getProgramInfo(kPresets, 0, "x", name), kResultFalse);
        EXPECT_EQ(units->hasProgramPitchNames(kPresets, 0), kResultFalse);

        int presetParams = 0;
        for (int32 i = 0; i < proc->getParameterCount(); ++i) {
            ParameterInfo p{};
            proc->getParameterInfo(i, p);
            presetParams += p.id == kPresets;
        }
        EXPECT_EQ(presetParams, 1);
        EXPECT_EQ(proc->initialize(nullptr), kResultFalse); // already initialized
        EXPECT_EQ(units->getUnitCount(), 2);
        proc->terminate();
        ASSERT_EQ(proc->initialize(nullptr), kResultOk);
    }
    EXPECT_EQ(units->selectUnit(5), kResultOk);
    EXPECT_EQ(units->getSelectedUnit(), 5);
}

TEST_F(Controller, ProgramListsOfThePlugInsOwn)
{
    make();
    auto* list = new ProgramList(STR16("Kits"), 7, 0);
    list->addProgram(STR16("Dry"));
    list->addProgram(STR16("Wet"));
    ASSERT_TRUE(proc->addProgramList(list));
    EXPECT_EQ(proc->getProgramList(7), list);
    EXPECT_EQ(proc->getProgramList(8), nullptr);
    String128 name{};
    EXPECT_EQ(proc->setProgramName(7, 1, STR16("Room")), kResultOk);
    EXPECT_EQ(proc->setProgramName(8, 1, STR16("Room")), kResultFalse);
    EXPECT_EQ(list->getProgramName(1, name), kResultOk);
    EXPECT_EQ(text(name), "Room");
    EXPECT_EQ(proc->hasProgramPitchNames(7, 0), kResultFalse);
    // Without a unit handler nobody is told.
    EXPECT_EQ(proc->notifyUnitSelection(), kResultFalse);
    EXPECT_EQ(proc->notifyPogramListChange(7, 0), kResultFalse);
}

TEST_F(Controller, WithoutNamedPresetsOneUnitAndNoProgramList)
{
    make(false);
    EXPECT_EQ(proc->getUnitCount(), 1);
    EXPECT_EQ(proc->getProgramListCount(), 0);
    ProgramListInfo list{};
    EXPECT_EQ(proc->getProgramListInfo(0, list), kResultFalse);
    // Choosing a preset without the parameter loads nothing.
    EXPECT_EQ(proc->setParamNormalized(kPresets, 1.0), kResultFalse);
    EXPECT_FLOAT_EQ(plugIn->m_level, 1.f);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(Controller, FactoryPresetLoadsPlugInAndController)
{
    make();
    ASSERT_EQ(proc->setParamNormalized(kPresets, 1.0), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 8.f);
    EXPECT_FLOAT_EQ(plugIn->m_freq, 1000.f); // a log control at its high limit
    EXPECT_EQ(plugIn->m_steps, 3);
    EXPECT_FLOAT_EQ(plugIn->m_twin, 0.75f);
    EXPECT_FLOAT_EQ(static_cast<float>(proc->getParamNormalized(0)), 0.8f); // in float, as the plug-in maps
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(1), 1.0);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(2), 0.75);
    // Joystick (1, 0): rotated and scaled to about (0.5, 0.5); host values about 0.75.
    float x = 0.f, y = 0.f;
    plugIn->getVectorJSValues(x, y);
    EXPECT_NEAR(x, 1.0 / (1.41421356 * 1.414), 1e-6);
    EXPECT_NEAR(y, 1.0 / (1.41421356 * 1.414), 1e-6);
    EXPECT_NEAR(proc->getParamNormalized(0x8005), 0.75, 1e-4);
    EXPECT_NEAR(proc->getParamNormalized(0x8006), 0.75, 1e-4);
    // The host learns every value the preset changed as an edit framed like a knob turn; it is
    // not asked to re-read all values from inside its own call.
    std::vector<std::string> edits;
    for (ParamID id : {0u, 1u, 2u, 3u, 0x8005u, 0x8006u})
        for (const char* call : {"begin ", "perform ", "end "})
            edits.push_back(call + std::to_string(id));
    EXPECT_EQ(handler.calls, edits);
    ASSERT_FALSE(handler.performed.empty());
    EXPECT_DOUBLE_EQ(handler.performed[0], proc->getParamNormalized(0));
    // The plug-in's own GUI follows every parameter the preset set.
    std::vector<int32_t> shown;
    for (const auto& g : plugIn->gui)
        if (g.message == 13)
            shown.push_back(g.paramIndex);
    EXPECT_EQ(shown, (std::vector<int32_t>{static_cast<int32_t>(kPresets), 0, 1, 2, 3, 0x8005,
                                           0x8006}));

    // The log control at its low limit: linear 0 in the plug-in, host value 0.
    ASSERT_EQ(proc->setParamNormalized(kPresets, 0.0), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_freq, 1.f);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(1), 0.0);
    EXPECT_FLOAT_EQ(plugIn->m_level, 2.f);
}

// A host that hands its edits to the processor at once and to the controller later: the joystick
// moved in the processor only, then "Warm", whose joystick point (0, 0) is what the controller
// still holds. The host hears every value the preset sets, that point included.
TEST_F(Controller, PresetLoadReportsEveryValueWhateverTheControllerHeld)
{
    make();
    ASSERT_EQ(proc->setActive(true), kResultOk);
    changes.queues.emplace_back(0x8005, std::vector<std::pair<int32, double>>{{0, 0.9}});
    ASSERT_EQ(block(16), kResultOk);
    float x = 0.f, y = 0.f;
    plugIn->getVectorJSValues(x, y);
    EXPECT_NE(x, 0.f);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(0x8005), 0.5);

    handler.calls.clear();
    handler.performed.clear();
    // "Warm" chosen in the editor, where it is already the entry shown.
    ASSERT_EQ(proc->choosePreset(0.0), kResultOk);
    std::vector<std::string> edits;
    std::vector<double> values;
    for (ParamID id : {0u, 1u, 2u, 3u, 0x8005u, 0x8006u}) {
        for (const char* call : {"begin ", "perform ", "end "})
            edits.push_back(call + std::to_string(id));
        values.push_back(proc->getParamNormalized(id));
    }
    // Then the choice itself, inside the editor's gesture.
    edits.push_back("perform " + std::to_string(kPresets));
    values.push_back(0.0);
    EXPECT_EQ(handler.calls, edits);
    EXPECT_EQ(handler.performed, values);
    EXPECT_DOUBLE_EQ(values[4], 0.5);
    ASSERT_EQ(block(16), kResultOk);
    plugIn->getVectorJSValues(x, y);
    EXPECT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(plugIn->m_level, 2.f);
}

// Hosts queue the edits a preset load reports for the processor's next block. A restore after
// it is reported as far as it changes what the host holds, whether or not a block took the
// preset's values.
TEST_F(Controller, ARestoreAfterAPresetLoadIsReportedHoweverManyBlocksPassed)
{
    // Freq is not: the preset's 1 and the restored 1 are the same value to the plug-in.
    const std::vector<std::string> restoredEdits = {"begin 0", "perform 0", "end 0",
                                                    "begin 2", "perform 2", "end 2",
                                                    "begin 3", "perform 3", "end 3"};
    const struct {
        int blocks;
        std::vector<std::string> calls;
    } cases[] = {{0, restoredEdits}, {1, restoredEdits}, {2, restoredEdits}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocks);
        make();
        ASSERT_EQ(proc->setActive(true), kResultOk);
        MemoryStream saved; // as made: Level 1, Freq 1, Steps 0, Twin 0
        ASSERT_EQ(proc->getState(&saved), kResultOk);
        ASSERT_EQ(proc->choosePreset(0.0), kResultOk); // "Warm": 2, 1, 1, 0.25
        for (int b = 0; b < c.blocks; ++b)
            ASSERT_EQ(block(16), kResultOk);

        handler.calls.clear();
        handler.performed.clear();
        saved.seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(proc->setState(&saved), kResultOk);
        saved.seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(proc->setComponentState(&saved), kResultOk);
        EXPECT_EQ(handler.calls, c.calls);
        std::vector<double> restored;
        for (ParamID id : {0u, 2u, 3u})
            restored.push_back(proc->getParamNormalized(id));
        if (!c.calls.empty()) {
            EXPECT_EQ(handler.performed, restored);
        }

        // Reported once: the same restore again tells the host nothing new.
        handler.calls.clear();
        saved.seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(proc->setComponentState(&saved), kResultOk);
        EXPECT_TRUE(handler.calls.empty());
        TearDown();
        proc = nullptr;
    }
}

// Hosts keep a copy of every value, changed only by the edits they hear, and hand the processor
// their copies with the next block. A restore tells them, as edits framed like knob turns, each
// value it sets that their copy may hold otherwise: what the controller showed, a report not yet
// handed over, a value they handed to the processor alone. The value sent is the one under which
// the plug-in plays the restored value. Nothing else is sent, the program never, and nothing
// without a component handler.
TEST_F(Controller, ARestoreReportsEachValueTheHostsCopyMayHoldOtherwise)
{
    const std::vector<uint8_t> asMade = stateOf(1.f, 1.f, 0, 0.f);
    const std::vector<uint8_t> loaded = stateOf(3.f, 316.2f, 2, 0.f);
    const struct {
        const char* name;
        std::function<void()> before; // between the making of the instance and the restore
        std::vector<uint8_t> state;
        std::vector<ParamID> reported;
    } cases[] = {
        // Level and Steps change, Freq on the audio path's curve; Twin, the bypass and the
        // joystick stay.
        {"a fresh instance", [] {}, loaded, {0, 1, 2}},
        {"the same state again", [this, &loaded] { restore(loaded); }, loaded, {}},
        {"the bypass alone", [] {}, stateOf(1.f, 1.f, 0, 0.f, 1), {0x808}},
        // Steps handed to the processor alone, after the host heard the state: the controller
        // still shows the state's value.
        {"a value the processor alone took",
         [this, &loaded] {
             restore(loaded);
             ASSERT_EQ(block(16), kResultOk);
             changes.queues.emplace_back(2, std::vector<std::pair<int32, double>>{{0, 1.0}});
             ASSERT_EQ(block(16), kResultOk);
             ASSERT_EQ(plugIn->m_steps, 4);
         },
         loaded,
         {2}},
        // Level 7 written and handed over as the host keeps it, a float: the state's 7 plays
        // the same, and the host's copy is left as it is.
        {"a float the host keeps",
         [this] {
             const double kept = 0.7f;
             ASSERT_EQ(proc->setParamNormalized(0, kept), kResultOk);
             changes.queues.emplace_back(0, std::vector<std::pair<int32, double>>{{0, kept}});
             ASSERT_EQ(block(16), kResultOk);
         },
         stateOf(7.f, 1.f, 0, 0.f),
         {}},
        // "Warm" reported, then the host set the values as made on the controller without
        // handing them over: the preset's values still wait for the processor.
        {"a report not yet handed over",
         [this] {
             handler.queueTo = nullptr;
             ASSERT_EQ(proc->choosePreset(0.0), kResultOk);
             for (auto [id, v] : {std::pair<ParamID, double>{0, 0.1}, {2, 0.0}, {3, 0.0}})
                 ASSERT_EQ(proc->setParamNormalized(id, v), kResultOk);
         },
         asMade,
         {0, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeActiveQueuing();
        c.before();
        handler.calls.clear();
        handler.performed.clear();
        const bool queued = handler.queueTo != nullptr;
        restore(c.state);
        std::vector<std::string> calls;
        for (ParamID id : c.reported)
            for (const char* call : {"begin ", "perform ", "end "})
                calls.push_back(call + std::to_string(id));
        EXPECT_EQ(handler.calls, calls);
        if (queued) {
            // The host's copies, handed over with the next block, play the restored state.
            ASSERT_EQ(block(16), kResultOk);
            MemoryStream saved;
            ASSERT_EQ(proc->getState(&saved), kResultOk);
            const auto* bytes = reinterpret_cast<const uint8_t*>(saved.getData());
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + saved.getSize()), c.state);
        }
        endCase();
    }

    // Without a component handler the restore is made and nothing is sent.
    make();
    proc->setComponentHandler(nullptr);
    handler.calls.clear();
    restore(loaded);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(2), 0.5);
}

// A host queues the edits a program load reports, and those of a restore made before the
// processor surely took them, for the processor's next block: the plug-in then plays the
// restored state, a log control included (its report is on the audio path's curve, as the
// program's is), however the blocks fell around the reports.
TEST_F(Controller, AfterAProgramAndARestoreThePlugInPlaysTheRestoredState)
{
    const struct {
        const char* name;
        float level, freq;
        int32 steps;
        float twin;
        // Between the making of the instance and the restore.
        std::function<void()> before;
    } cases[] = {
        {"Warm, then Freq 1", 1.f, 1.f, 0, 0.f,
         [this] { ASSERT_EQ(proc->setParamNormalized(kPresets, 0.0), kResultOk); }},
        {"Bright, then Freq 1", 1.f, 1.f, 0, 0.f,
         [this] { ASSERT_EQ(proc->setParamNormalized(kPresets, 1.0), kResultOk); }},
        {"Bright, then Freq 316.2", 3.f, 316.2f, 2, 0.5f,
         [this] { ASSERT_EQ(proc->setParamNormalized(kPresets, 1.0), kResultOk); }},
        // The newest program load dates the reports.
        {"Bright, a block, Warm, a block", 1.f, 1.f, 0, 0.f,
         [this] {
             ASSERT_EQ(proc->setParamNormalized(kPresets, 1.0), kResultOk);
             ASSERT_EQ(block(16), kResultOk);
             ASSERT_EQ(proc->setParamNormalized(kPresets, 0.0), kResultOk);
             ASSERT_EQ(block(16), kResultOk);
         }},
        // Two blocks pass while the host hears the program's first edit: the other edits wait
        // for the block after them.
        {"Warm, its report overtaken by two blocks", 1.f, 1.f, 0, 0.f,
         [this] {
             handler.duringNextEdit = [this] {
                 ASSERT_EQ(block(16), kResultOk);
                 ASSERT_EQ(block(16), kResultOk);
             };
             ASSERT_EQ(proc->setParamNormalized(kPresets, 0.0), kResultOk);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeActiveQueuing();
        c.before();
        restore(stateOf(c.level, c.freq, c.steps, c.twin));
        ASSERT_EQ(block(16), kResultOk);

        EXPECT_FLOAT_EQ(plugIn->m_freq, c.freq);
        EXPECT_FLOAT_EQ(plugIn->m_level, c.level);
        EXPECT_EQ(plugIn->m_steps, c.steps);
        EXPECT_FLOAT_EQ(plugIn->m_twin, c.twin);
        endCase();
    }
}

TEST_F(Controller, PresetChoicesOutsideTheListStayInsideIt)
{
    make();
    // Values the SDK keeps within 0..1 choose the first or last preset; no number chooses none.
    ASSERT_EQ(proc->setParamNormalized(kPresets, 7.5), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 8.f);
    ASSERT_EQ(proc->setParamNormalized(kPresets, -3.0), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 2.f);
    EXPECT_NE(proc->setParamNormalized(kPresets, std::nan("")), kResultOk);
    EXPECT_NE(proc->setParamNormalized(0, std::nan("")), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 2.f);
}

// Hosts write the program parameter with the value it holds (when they add the plug-in, in a
// flush of every parameter, in a probe that puts the value back): nothing loads, on the
// controller or through the processor's queue, and the host hears nothing. Another entry loads.
TEST_F(Controller, TheEntryShownWrittenAgainLoadsNothing)
{
    make();
    ASSERT_EQ(proc->setActive(true), kResultOk);
    ASSERT_EQ(proc->setParamNormalized(kPresets, 1.0), kResultOk); // "Bright": Level 8
    ASSERT_EQ(block(16), kResultOk);
    ASSERT_EQ(proc->setParamNormalized(0, 0.3), kResultOk);
    changes.queues.emplace_back(0, std::vector<std::pair<int32, double>>{{0, 0.3}});
    ASSERT_EQ(block(16), kResultOk);
    ASSERT_FLOAT_EQ(plugIn->m_level, 3.f);

    handler.calls.clear();
    // A value that rounds to the entry shown, then the entry itself, both also queued.
    for (double v : {0.9, 1.0}) {
        ASSERT_EQ(proc->setParamNormalized(kPresets, v), kResultOk);
        changes.queues.emplace_back(kPresets, std::vector<std::pair<int32, double>>{{0, v}});
        ASSERT_EQ(block(16), kResultOk);
    }
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_FLOAT_EQ(plugIn->m_level, 3.f);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(0), 0.3);
    std::vector<uint8_t> expected = stateOf(3.f, 1000.f, 3, 0.75f);
    MemoryStream saved;
    ASSERT_EQ(proc->getState(&saved), kResultOk);
    ASSERT_GE(saved.getSize(), 26);
    const auto* bytes = reinterpret_cast<const uint8_t*>(saved.getData());
    // Up to the joystick, which "Bright" moved.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 26),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 26));

    // The processor's queue alone never loads a preset.
    changes.queues.emplace_back(kPresets, std::vector<std::pair<int32, double>>{{0, 0.0}});
    ASSERT_EQ(block(16), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 3.f);

    ASSERT_EQ(proc->setParamNormalized(kPresets, 0.0), kResultOk); // "Warm"
    ASSERT_EQ(block(16), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 2.f);
    EXPECT_FALSE(handler.calls.empty());
}

// The editor's choice loads the entry it names even when it is the one shown, and tells the
// host of the choice after the values it set.
TEST_F(Controller, TheEditorsChoiceLoadsTheEntryShown)
{
    make();
    ASSERT_EQ(proc->setParamNormalized(kPresets, 1.0), kResultOk); // "Bright"
    ASSERT_EQ(proc->setParamNormalized(0, 0.3), kResultOk);
    ASSERT_FLOAT_EQ(plugIn->m_level, 8.f); // inactive: set on the controller only
    handler.calls.clear();
    handler.performed.clear();
    ASSERT_EQ(proc->choosePreset(1.0), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 8.f);
    EXPECT_FLOAT_EQ(static_cast<float>(proc->getParamNormalized(0)), 0.8f);
    ASSERT_FALSE(handler.calls.empty());
    EXPECT_EQ(handler.calls.front(), "begin 0");
    EXPECT_EQ(handler.calls.back(), "perform " + std::to_string(kPresets));
    ASSERT_FALSE(handler.performed.empty());
    EXPECT_EQ(handler.performed.back(), 1.0);
    // Without the parameter there is nothing to choose.
    TearDown();
    proc = nullptr;
    make(false);
    handler.calls.clear();
    EXPECT_EQ(proc->choosePreset(0.0), kResultFalse);
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(Controller, PresetReachesAnActivePlugInWithTheNextBlock)
{
    make();
    proc->setComponentHandler(nullptr); // no handler: the load still happens
    ASSERT_EQ(proc->setActive(true), kResultOk);
    ASSERT_EQ(proc->setParamNormalized(kPresets, 1.0), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 1.f); // the audio thread owns the plug-in now
    EXPECT_FLOAT_EQ(static_cast<float>(proc->getParamNormalized(0)), 0.8f); // in float, as the plug-in maps
    ASSERT_EQ(block(16), kResultOk);
    EXPECT_FLOAT_EQ(plugIn->m_level, 8.f);
    EXPECT_EQ(plugIn->m_steps, 3);
}

TEST_F(Controller, EditorTextsBecomeGuiMessages)
{
    make();
    const struct {
        const char* text;
        std::vector<uint32_t> messages;
    } cases[] = {{"VSTGUITimerPing", {2}},  {"RecreateView", {0}},     {"vstguitimerping", {}},
                 {"VSTGUITimerPing ", {}}, {"recreateview", {}},       {"", {}}};
    for (const auto& c : cases) {
        plugIn->gui.clear();
        EXPECT_EQ(proc->receiveText(c.text), kResultOk);
        std::vector<uint32_t> got;
        for (const auto& g : plugIn->gui)
            got.push_back(g.message);
        EXPECT_EQ(got, c.messages) << "\"" << c.text << "\"";
    }
    plugIn->gui.clear();
    proc->receiveText("RecreateView");
    proc->receiveText("VSTGUITimerPing");
    ASSERT_EQ(plugIn->gui.size(), 2u);
    EXPECT_EQ(plugIn->gui[0].viewName, "");
    EXPECT_EQ(plugIn->gui[1].viewName, "(null)"); // no text kept from the earlier message
    EXPECT_EQ(proc->receiveText(nullptr), kResultOk);

    plugIn->gui.clear();
    proc->setParamNormalized(0x8005, 0.25);
    ASSERT_EQ(plugIn->gui.size(), 1u);
    EXPECT_EQ(plugIn->gui[0].message, 13u);
    EXPECT_EQ(plugIn->gui[0].paramIndex, 32773);
    EXPECT_EQ(plugIn->gui[0].paramValue, 0.25);
    // An id without a parameter still reaches the plug-in's GUI.
    EXPECT_EQ(proc->setParamNormalized(0x7777, 0.5), kResultFalse);
    EXPECT_EQ(plugIn->gui.size(), 2u);
}

// A peer's "TextMessage" carries the same texts; its text is read to at most 255 characters,
// whether or not the host's getString ends a text it had to cut.
TEST_F(Controller, TextMessagesFromAPeerBecomeGuiMessages)
{
    make();
    const std::u16string ping = u"VSTGUITimerPing";
    const struct {
        std::u16string text;
        std::vector<uint32_t> messages;
    } cases[] = {{ping, {2}},
                 {u"RecreateView", {0}},
                 {ping + std::u16string(300, u' '), {}},
                 {std::u16string(240, u' ') + ping, {}},
                 {std::u16string(256, u'x'), {}}};
    for (const auto& c : cases) {
        plugIn->gui.clear();
        TextAttributes text(c.text);
        TextMessage message("TextMessage", &text);
        EXPECT_EQ(proc->notify(&message), kResultOk);
        std::vector<uint32_t> got;
        for (const auto& g : plugIn->gui)
            got.push_back(g.message);
        EXPECT_EQ(got, c.messages) << c.text.size() << " characters";
    }
    TextAttributes text(ping);
    TextMessage other("OtherMessage", &text);
    EXPECT_EQ(proc->notify(&other), kResultFalse);
    TextMessage empty("TextMessage", nullptr);
    EXPECT_EQ(proc->notify(&empty), kResultFalse);
    EXPECT_EQ(proc->notify(nullptr), kInvalidArgument);
}

TEST_F(Controller, LinkedControlEditsAreFramedForTheHost)
{
    make(true, true);
    proc->checkSendUpdateGUI(7, 5.f, false);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"begin 1", "perform 1", "end 1"}));
    ASSERT_EQ(handler.performed.size(), 1u);
    EXPECT_DOUBLE_EQ(handler.performed[0], proc->plainParamToNormalized(1, 100.0));
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(1), handler.performed[0]);

    EXPECT_EQ(proc->getGUI_UICtrlIndexByControlID(9), 2); // the lower of two positions
    EXPECT_EQ(proc->getGUI_UICtrlIndexByControlID(77), -1);

    // With the framework's default (no links) a bulk check sends nothing.
    Controller::TearDown();
    handler.calls.clear();
    make(true, false);
    proc->doBulkCheckUpdateGUI();
    EXPECT_TRUE(handler.calls.empty());
}

TEST_F(Controller, BlockPlugInPullsEventsThroughTheList)
{
    make();
    ASSERT_NE(plugIn->eventList, nullptr);
    ASSERT_EQ(proc->setActive(true), kResultOk);
    events.noteOn(0, 60, 1.f);
    events.noteOn(0, 62, 0.5f);
    events.noteOn(5, 64, 1.f);
    ASSERT_EQ(block(8), kResultOk);
    EXPECT_EQ(plugIn->firedAt, (std::vector<int>{0, 5}));
    EXPECT_EQ(plugIn->notes, (std::vector<int>{60127, 62063, 64127}));

    // terminate takes the list back from the plug-in; initialize hands it a new one.
    proc->setActive(false);
    proc->terminate();
    EXPECT_EQ(plugIn->eventList, nullptr);
    ASSERT_EQ(proc->initialize(nullptr), kResultOk);
    EXPECT_NE(plugIn->eventList, nullptr);
    proc->terminate();
    proc->terminate(); // a second terminate touches nothing freed
    ASSERT_EQ(proc->initialize(nullptr), kResultOk);
}

TEST_F(Controller, SampleAccurateQueuesFollowTheHostPoints)
{
    make(true, false, 1);
    ASSERT_EQ(proc->setActive(true), kResultOk);
    changes.queues.emplace_back(0, std::vector<std::pair<int32, double>>{{0, 0.2}, {63, 0.8}});
    ASSERT_EQ(block(64), kResultOk);
    CUICtrl* level = plugIn->getUICtrlByListIndex(0);
    ASSERT_NE(level->paramQueue, nullptr);
    ASSERT_EQ(plugIn->levels.size(), 64u);
    EXPECT_NEAR(plugIn->levels[31], 10.f * (0.2f + 0.6f * 31.f / 63.f), 1e-4);
    EXPECT_FLOAT_EQ(plugIn->levels[63], 8.f);

    // A block without a change of Level: its queue has no host queue and yields nothing.
    plugIn->levels.clear();
    ASSERT_EQ(block(16), kResultOk);
    EXPECT_EQ(plugIn->levels, std::vector<float>(16, 8.f));

    proc->setActive(false);
    proc->terminate();
    EXPECT_EQ(level->paramQueue, nullptr);
}

// A block longer than the plug-in takes at once comes in pieces: the events it pulls, and the
// values its queues yield, keep their offsets in the host's block.
TEST_F(Controller, LongBlockKeepsEventAndQueueOffsetsAcrossItsPieces)
{
    make(true, false, 1);
    ASSERT_EQ(proc->setActive(true), kResultOk);
    for (int32 offset : {3, 8191, 8192, 9000, 19999})
        events.noteOn(offset, 60, 1.f);
    changes.queues.emplace_back(0, std::vector<std::pair<int32, double>>{{0, 0.0},
                                                                         {19999, 1.0}});
    ASSERT_EQ(block(20000), kResultOk);
    // At least three pieces, none longer than the plug-in takes, one after the other.
    ASSERT_GE(plugIn->calls.size(), 3u);
    int handed = 0;
    for (int frames : plugIn->calls) {
        EXPECT_GT(frames, 0);
        EXPECT_LE(frames, CPlugIn::kMaxBlockFrames);
        handed += frames;
    }
    EXPECT_EQ(handed, 20000);
    EXPECT_EQ(plugIn->firedAt, (std::vector<int>{3, 8191, 8192, 9000, 19999}));
    ASSERT_EQ(plugIn->levels.size(), 20000u);
    for (size_t x : {1u, 8191u, 8192u, 8193u, 16384u, 19998u, 19999u})
        EXPECT_NEAR(plugIn->levels[x], 10.0 * static_cast<double>(x) / 19999.0, 1e-3) << x;
}

TEST_F(Controller, WithoutSampleAccurateUpdatesNoQueueIsLinked)
{
    make();
    ASSERT_EQ(proc->setActive(true), kResultOk);
    changes.queues.emplace_back(0, std::vector<std::pair<int32, double>>{{0, 0.2}, {63, 0.8}});
    ASSERT_EQ(block(64), kResultOk);
    EXPECT_EQ(plugIn->getUICtrlByListIndex(0)->paramQueue, nullptr);
    EXPECT_EQ(plugIn->levels, std::vector<float>(64, 8.f));
}
