// Mouse and keys on the editor the Processor makes from the test description, drawn offscreen:
// each gesture reaches the host as beginEdit / performEdit / endEdit on the right parameters.
#include "VST3EditorSb.h"
#include "VuMeterSb.h"
#include "editor_support.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using namespace vlk::test;
using namespace VSTGUI;
using Steinberg::Vst::Vodu2VST3::VST3EditorSb;

// Cairo's text drawing keeps fontconfig's caches for the life of the process; the leak checker
// of the sanitizer build is told so once for the whole editor test program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class EditorGestures : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        view = proc->createView("editor");
        editor = dynamic_cast<VST3EditorSb*>(view);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->open(nullptr));
        frame = editor->getFrame();
        handler.calls.clear();
    }
    void TearDown() override
    {
        if (editor)
            editor->close();
        if (view)
            view->release();
        EditorFixture::TearDown();
    }
    // A press at `from`, moves through `path`, a release at the last point.
    std::vector<std::string> drag(CPoint from, std::vector<CPoint> path = {})
    {
        handler.calls.clear();
        CPoint p(from);
        frame->onMouseDown(p, CButtonState(kLButton));
        for (CPoint q : path) {
            p = q;
            frame->onMouseMoved(p, CButtonState(kLButton));
        }
        frame->onMouseUp(p, CButtonState(kLButton));
        return handler.calls;
    }
    void key(int32_t character, uint8_t virt = 0)
    {
        VstKeyCode k;
        k.character = character;
        k.virt = virt;
        frame->onKeyDown(k);
    }

    IPlugView* view = nullptr;
    VST3EditorSb* editor = nullptr;
    CFrame* frame = nullptr;
};

TEST_F(EditorGestures, KickButtonsSendByTheirNames)
{
    using Calls = std::vector<std::string>;
    EXPECT_EQ(drag({20, 20}), (Calls{"begin 2", "perform 2 0.000", "end 2"}));
    EXPECT_EQ(drag({70, 20}), (Calls{"begin 2", "perform 2 1.000", "perform 2 0.000", "end 2"}));
    EXPECT_EQ(drag({120, 20}), (Calls{"begin 2", "perform 2 0.000", "end 2"}));
    EXPECT_EQ(drag({170, 20}), (Calls{"begin 2", "perform 2 1.000", "end 2"}));
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(kKick), 1.0); // press only: the parameter keeps it
    // Released outside the button, "DU" still sends the release.
    EXPECT_EQ(drag({70, 20}, {{300, 250}}),
              (Calls{"begin 2", "perform 2 1.000", "perform 2 0.000", "end 2"}));
}

TEST_F(EditorGestures, PadsAreGroupEditsOfTheirTwoParameters)
{
    // The track pad on parameters 5 and 6 (inner area 105..205, 55..155), which show (0, 0):
    // pressed at the centre, dragged to the top left.
    const std::vector<std::string> track = {
        "startGroup",      "begin 5",         "begin 6",         "perform 5 0.500",
        "perform 6 0.500", "perform 5 0.000", "perform 6 1.000", "end 5",
        "end 6",           "finishGroup"};
    EXPECT_EQ(drag({155, 105}, {{105, 55}}), track);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(kPadX), 0.0);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(kPadY), 1.0);

    // The vector joystick: its diamond's left corner, then a drag out of the diamond, where the
    // point stays at the last place inside.
    const std::vector<std::string> vector = {
        "startGroup",          "begin 32773", "begin 32774", "perform 32773 0.000",
        "perform 32774 0.500", "end 32773",   "end 32774",   "finishGroup"};
    EXPECT_EQ(drag({225, 105}, {{329, 51}}), vector);

    // "Joystick_X1_Y3": the left corner of its diamond.
    const std::vector<std::string> corner = {"startGroup",      "begin 1",         "begin 3",
                                             "perform 1 0.000", "perform 3 0.500", "end 1",
                                             "end 3",           "finishGroup"};
    EXPECT_EQ(drag({345, 105}), corner);
}

TEST_F(EditorGestures, KnobBypassAndTypedUnits)
{
    // The Tone knob in the plug-in's linear mode: 20 pixels up is a tenth of the range.
    EXPECT_EQ(drag({30, 190}, {{30, 180}, {30, 170}}),
              (std::vector<std::string>{"begin 1", "perform 1 0.050", "perform 1 0.100",
                                        "end 1"}));
    EXPECT_EQ(drag({80, 180}),
              (std::vector<std::string>{"begin 2056", "perform 2056 1.000", "end 2056"}));

    // The units edit: a click gives it the keys; Return commits the typed value.
    drag({400, 20});
    for (int i = 0; i < 40; ++i)
        key(0, VKEY_BACK);
    for (char c : std::string("0.25"))
        key(c);
    handler.calls.clear();
    key(0, VKEY_RETURN);
    EXPECT_EQ(handler.calls,
              (std::vector<std::string>{"begin 3", "perform 3 0.250", "end 3"}));
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(kLevel), 0.25);
}

TEST_F(EditorGestures, TheWholeEditorDrawsAndItsMetersMoveOnTicks)
{
    auto* root = dynamic_cast<CViewContainer*>(frame->getView(0));
    ASSERT_NE(root, nullptr);
    auto* meter = dynamic_cast<CVuMeterSb*>(root->getView(6));
    ASSERT_NE(meter, nullptr);
    // The audio path reports the meter; its parameter moves the view.
    proc->setParamNormalized(kMeter, 1.0);
    EXPECT_FLOAT_EQ(meter->getValue(), 1.f);
    float before = meter->getShownLevel();
    editor->notify(nullptr, CVSTGUITimer::kMsgTimer);
    EXPECT_GT(meter->getShownLevel(), before);
    before = meter->getShownLevel();
    const std::string png = std::string(VLK_BINARY_DIR) + "/editor_gestures_render.png";
    EXPECT_TRUE(renderFrameToPNG(frame, png.c_str()));
    EXPECT_TRUE(renderFrameToPNG(frame, png.c_str()));
    EXPECT_EQ(meter->getShownLevel(), before); // drawing moved nothing
    unlink(png.c_str());
}

} // namespace
