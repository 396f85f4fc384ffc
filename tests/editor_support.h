// Fixtures of the editor tests: a plug-in with an editor and a control of each kind the editor's
// views bind to, a host that records what the controller tells it, and a Processor built on them
// whose editor reads the test description in tests/data/editor.
#pragma once

#include "VSTProcessor.h"

#include "vstgui/lib/cbitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include "vst3/uncountedunknown.h"

namespace vlk {
namespace test {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Vst::Vodu2VST3::Processor;

inline std::string fixed3(double v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%.3f", v);
    return b;
}

// A copy of one GUI message block, with the texts it pointed at.
struct GuiMessage {
    VSTGUI_VIEW_INFO block;
    std::string viewName, bitmapFile, handleBitmapFile, offBitmapFile, orientation, spareText;
    bool hasBackColor = false, hasFrameColor = false, hasFontColor = false;
    VSTGUI::CColor backColor, frameColor, fontColor;
};

// Positions (parameter ids) of the controls; their control ids are 10 + position.
enum EditorRow { kGain, kTone, kKick, kLevel, kMeter, kPadX, kPadY, kLamp, kEditorRows };

class EditorPlugIn : public CPlugIn
{
public:
    // `spare` further plain controls follow the named ones.
    explicit EditorPlugIn(int spare = 0)
    {
        m_hasEditor = true;
        m_blockProcessing = true;
        m_optionInts[2] = 2; // linear knobs, as the amplifier asks
        add(kCtrlContinuous, "Gain", 0.f, 10.f, "dB").pFloat = &values[kGain];
        add(kCtrlContinuous, "Tone", 0.f, 1.f, "").pFloat = &values[kTone];
        add(kCtrlContinuous, "Kick", 0.f, 1.f, "").pFloat = &values[kKick];
        add(kCtrlContinuous, "Level", 0.f, 1.f, "dB  ").pFloat = &values[kLevel];
        CUICtrl& meter = add(kCtrlMeter, "Meter", 0.f, 1.f, "");
        meter.pMeter = &values[kMeter];
        meter.meterMode = 2;
        add(kCtrlContinuous, "PadX", 0.f, 1.f, "").pFloat = &values[kPadX];
        add(kCtrlContinuous, "PadY", 0.f, 1.f, "").pFloat = &values[kPadY];
        // A control without a meter pointer whose name a meter's tag may carry.
        CUICtrl& lamp = add(kCtrlContinuous, "Lamp", 0.f, 1.f, "");
        lamp.pFloat = &values[kLamp];
        lamp.meterAttackMs = 0.f;
        lamp.meterReleaseMs = 0.f;
        lamp.meterMode = 0;
        spareValues.resize(static_cast<size_t>(spare));
        for (float& value : spareValues)
            add(kCtrlContinuous, "Spare", 0.f, 1.f, "").pFloat = &value;
        buildControlTables();
    }

    // Message 5 answers ownGui; message 3 answers customView. Every block is recorded.
    void* showGUI(void* info) override
    {
        auto* v = static_cast<VSTGUI_VIEW_INFO*>(info);
        GuiMessage m;
        m.block = *v;
        auto copy = [](const char* s) { return s ? std::string(s) : std::string("(null)"); };
        m.viewName = copy(v->viewName);
        m.bitmapFile = copy(v->bitmapFile);
        m.handleBitmapFile = copy(v->handleBitmapFile);
        m.offBitmapFile = copy(v->offBitmapFile);
        m.orientation = copy(v->orientation);
        m.spareText = copy(v->spareText);
        if ((m.hasBackColor = v->backColor != nullptr))
            m.backColor = *v->backColor;
        if ((m.hasFrameColor = v->frameColor != nullptr))
            m.frameColor = *v->frameColor;
        if ((m.hasFontColor = v->fontColor != nullptr))
            m.fontColor = *v->fontColor;
        gui.push_back(m);
        if (onMessage)
            onMessage(*v);
        if (v->message == VIEW_MSG_QUERY_OWN_GUI)
            v->hasOwnGui = ownGui;
        if (v->message == VIEW_MSG_CUSTOM_VIEW)
            return customView;
        return nullptr;
    }

    // With `linked`, an edit of Gain moves Tone to 0.25 (and names a control id that no control
    // has, which is passed over).
    bool checkUpdateGUI(int controlId, float value, CLinkedList<GUI_PARAMETER>& list,
                        bool) override
    {
        checked.push_back({controlId, value});
        if (!linked || controlId != 10 + kGain)
            return false;
        GUI_PARAMETER record;
        record.ctrlId = 77;
        record.plain = 0.5f;
        list.append(record);
        record.ctrlId = 10 + kTone;
        record.plain = 0.25f;
        list.append(record);
        return true;
    }
    void clearUpdateGUIParameters(CLinkedList<GUI_PARAMETER>& list) override
    {
        ++cleared;
        CPlugIn::clearUpdateGUIParameters(list);
    }

    std::vector<uint32_t> messages() const
    {
        std::vector<uint32_t> out;
        for (const GuiMessage& m : gui)
            out.push_back(m.block.message);
        return out;
    }

    float values[kEditorRows] = {};
    std::vector<float> spareValues;
    std::vector<GuiMessage> gui;
    std::function<void(const VSTGUI_VIEW_INFO&)> onMessage;
    std::vector<std::pair<int, float>> checked;
    int cleared = 0;
    bool ownGui = false;
    bool linked = false;
    void* customView = nullptr;

private:
    CUICtrl& add(unsigned kind, const char* label, float lo, float hi, const char* units)
    {
        CUICtrl c;
        c.kind = kind;
        c.ctrlId = 10 + static_cast<unsigned>(m_controlList.count());
        c.valueType = kind == kCtrlMeter ? kValueNone : kValueFloat;
        c.lowLimit = lo;
        c.highLimit = hi;
        c.setLabel(label);
        c.setUnits(units);
        m_controlList.append(c);
        return *m_controlList.getAt(m_controlList.count() - 1);
    }
};

// What the controller tells the host, one line a call.
class RecordingHandler : public IComponentHandler, public IComponentHandler2
{
public:
    tresult PLUGIN_API beginEdit(ParamID id) override { return note("begin " + std::to_string(id)); }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue v) override
    {
        return note("perform " + std::to_string(id) + " " + fixed3(v));
    }
    tresult PLUGIN_API endEdit(ParamID id) override { return note("end " + std::to_string(id)); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        return note("restart " + std::to_string(flags));
    }
    tresult PLUGIN_API setDirty(TBool) override { return kResultOk; }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultOk; }
    tresult PLUGIN_API startGroupEdit() override { return note("startGroup"); }
    tresult PLUGIN_API finishGroupEdit() override { return note("finishGroup"); }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler2::iid)) {
            *obj = static_cast<IComponentHandler2*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::string> calls;

private:
    tresult note(const std::string& line)
    {
        calls.push_back(line);
        return kResultOk;
    }
};

// A Processor on an EditorPlugIn, initialized, with the recording host; editors it makes read
// tests/data/editor.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VSTGUI::setResourcePath(std::string(VLK_TEST_DATA_DIR) + "/editor");
        plugIn = new EditorPlugIn(spareControls);
        proc = new Processor(plugIn);
        ASSERT_EQ(proc->initialize(nullptr), kResultOk);
        proc->setComponentHandler(&handler);
        plugIn->gui.clear();
    }
    void TearDown() override
    {
        proc->setComponentHandler(nullptr);
        proc->terminate();
        proc->release();
    }

    int spareControls = 0; // set by a derived fixture's constructor
    EditorPlugIn* plugIn = nullptr;
    Processor* proc = nullptr;
    RecordingHandler handler;
};

} // namespace test
} // namespace vlk
