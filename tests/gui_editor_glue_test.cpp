// The editor glue: controls bound to host parameters by tag, edits framed for the host, the
// delegate's hooks, the pad controller and the timer on the host's run loop.
#if VLK_HAVE_GUI_VST3

#include "gui_x11_support.h"

#include "vstgui/plugin-bindings/vst3editor.h"
#include "vstgui/plugin-bindings/vst3padcontroller.h"
#include "vstgui/vstgui.h"

#include "vst3/runloop.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace VSTGUI;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Same data folder as the description tests; SetUp makes it the resource path before any editor
// loads example.uidesc.
const std::string kDataDir = std::string(VLK_TEST_DATA_DIR) + "/gui";

// Points at the running fixture's log during a test and is null otherwise, so Handler and
// Controller calls made outside a test are dropped.
std::vector<std::string>* gLog = nullptr;
void logLine(const std::string& s)
{
    if (gLog)
        gLog->push_back(s);
}
// Three fixed decimals, so 0.6 logs as "0.600" and expected lines compare as exact strings.
std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof(b), "%.3f", v);
    return b;
}

// Host side of the edits.
class Handler : public IComponentHandler, public IComponentHandler2 {
public:
    // Set by the fixture's SetUp; performEdit reads it, so it must be set before any edit reaches
    // the handler.
    EditController* controller = nullptr;
    tresult PLUGIN_API beginEdit(ParamID id) override { logLine("begin " + std::to_string(id)); return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue v) override
    {
        // The controller already holds the value when the host hears of it.
        logLine("perform " + std::to_string(id) + " " + num(v) + " controller " +
                num(controller->getParamNormalized(id)));
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override { logLine("end " + std::to_string(id)); return kResultOk; }
    // The remaining host calls are accepted without being logged.
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    tresult PLUGIN_API setDirty(TBool) override { return kResultOk; }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return kResultOk; }
    // Group markers are logged so the pad test can check that both parameter edits fall between
    // them.
    tresult PLUGIN_API startGroupEdit() override { logLine("startGroup"); return kResultOk; }
    tresult PLUGIN_API finishGroupEdit() override { logLine("finishGroup"); return kResultOk; }
    // Both handler interfaces resolve to this object, each cast to its matching base; any other
    // interface id clears the out pointer and is refused.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler2::iid)) {
            *obj = static_cast<IComponentHandler2*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IComponentHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Constant counts and no deletion: the handler is a fixture member, so its lifetime does not
    // depend on the references the controller takes.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host's window frame with its run loop.
class HostFrame : public IPlugFrame, public Linux::IRunLoop {
public:
    // Only the most recent registration is kept; registering again replaces both handler and
    // period.
    Linux::ITimerHandler* timer = nullptr;
    // Period in milliseconds of the last registerTimer, checked against the editor's idle rate.
    Linux::TimerInterval interval = 0;
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override
    {
        logLine("resize " + std::to_string(r->getWidth()) + "x" + std::to_string(r->getHeight()));
        // Like a host, the frame grants the request by passing the new rect straight back to the
        // view's onSize.
        return view->onSize(r);
    }
    // Registrations minus unregistrations of event handlers; the attach test expects 1 while
    // attached and 0 after removal.
    int events = 0;
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override
    {
        ++events;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override
    {
        --events;
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override
    {
        timer = h;
        interval = ms;
        return kResultOk;
    }
    // Clears the stored timer only when the same handler is unregistered, so a call for another
    // handler cannot drop the current one.
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override
    {
        if (h == timer)
            timer = nullptr;
        return kResultOk;
    }
    // Also answers for IRunLoop; the editor tests show attaching fails when a frame cannot give
    // one.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// Serves as both edit controller and editor delegate, so VST3Editor gets its parameters and its
// hooks from the same object.
class Controller : public EditController, public VST3EditorDelegate {
public:
    Controller()
    {
        // Gain (id 0) and Tone (id 1) are continuous with defaults 0.5 and 0.25; Kick (id 2) has
        // one step, so it is either off or on.
        parameters.addParameter(STR16("Gain"), STR16("dB"), 0, 0.5, ParameterInfo::kCanAutomate, 0);
        parameters.addParameter(STR16("Tone"), nullptr, 0, 0.25, ParameterInfo::kCanAutomate, 1);
        parameters.addParameter(STR16("Kick"), nullptr, 1, 0., ParameterInfo::kCanAutomate, 2);
        // Level (id 3) runs from 0 to 4 in 4 steps with default 2, which its control shows in
        // plain units.
        parameters.addParameter(new RangeParameter(STR16("Level"), 3, nullptr, 0., 4., 2., 4));
        // Meter (id 4) is read-only, so its control takes no mouse input.
        parameters.addParameter(STR16("Meter"), nullptr, 0, 0., ParameterInfo::kIsReadOnly, 4);
        // X (id 6) and Y (id 7) are the two axes handed to the pad controller below.
        parameters.addParameter(STR16("X"), nullptr, 0, 0.5, ParameterInfo::kCanAutomate, 6);
        parameters.addParameter(STR16("Y"), nullptr, 0, 0.5, ParameterInfo::kCanAutomate, 7);
    }
    CView* createCustomView(UTF8StringPtr name, const UIAttributes&, const IUIDescription*, VST3Editor*) override
    {
        logLine(std::string("custom ") + name);
        // Returning nullptr logs the request without supplying a view.
        return nullptr;
    }
    void didOpen(VST3Editor*) override { logLine("didOpen"); }
    void willClose(VST3Editor*) override { logLine("willClose"); }
    IController* createSubController(UTF8StringPtr name, const IUIDescription*, VST3Editor* editor) override
    {
        logLine(std::string("sub ") + name);
        // A new PadController per call, bound to X and Y as the pad's two axes.
        return new PadController(editor, this, getParameterObject(6), getParameterObject(7));
    }
};

class GuiEditorGlue : public ::testing::Test {
protected:
    void SetUp() override
    {
        setResourcePath(kDataDir);
        // Point the shared log at this fixture before the handler can be called.
        gLog = &log;
        controller = new Controller;
        handler.controller = controller;
        // The handler is installed before any editor exists, so every edit the tests cause reaches
        // it.
        controller->setComponentHandler(&handler);
    }
    void TearDown() override
    {
        // Detach the handler before the last reference goes, then stop logging.
        controller->setComponentHandler(nullptr);
        controller->release();
        gLog = nullptr;
    }
    CViewContainer* root(VST3Editor* editor)
    {
        // The frame's first child is the root built from the editor's template.
        return dynamic_cast<CViewContainer*>(editor->getFrame()->getView(0));
    }

    std::vector<std::string> log;
    Handler handler;
    // Run loop for the glue tests; it keeps a single timer and counts event handlers.
    HostFrame hostFrame;
    Controller* controller = nullptr;
};

} // namespace

TEST_F(GuiEditorGlue, AttachBuildsTheTemplateAndRunsTheTimerOnTheRunLoop)
{
    // A private X server, so real windows can be created without touching a user's display.
    vlktest::PrivateXServer server;
    ASSERT_TRUE(server.ok());
    vlktest::XProbe probe;
    // The X window id travels through the void* parent that the plug-in view interface takes.
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(probe.createWindow(0, 0, 400, 240)));
    auto* editor = new VST3Editor(controller, "Editor", "example.uidesc");
    // Set before attaching, so the first registered timer has a 50 ms period.
    editor->setIdleRate(50);
    ViewRect size;
    editor->getSize(&size);
    EXPECT_EQ(size.getWidth(), 400);
    EXPECT_EQ(size.getHeight(), 240);
    EXPECT_EQ(editor->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    // Only the X11 embed window type is accepted.
    EXPECT_EQ(editor->isPlatformTypeSupported("HWND"), kResultFalse);
    editor->setFrame(&hostFrame);
    ASSERT_EQ(editor->attached(parent, kPlatformTypeX11EmbedWindowID), kResultTrue);
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getFrame()->getPlatformParent(), parent);
    // Attaching registers one event handler and one timer with the host's run loop.
    EXPECT_EQ(hostFrame.events, 1);
    EXPECT_EQ(hostFrame.interval, 50u);
    ASSERT_NE(hostFrame.timer, nullptr);
    editor->setIdleRate(20); // while attached: registered again at the new period
    EXPECT_EQ(hostFrame.interval, 20u);
    ASSERT_NE(hostFrame.timer, nullptr);
    // Opening builds the template, asking the delegate for the sub-controller and the custom view,
    // and then reports didOpen.
    const std::vector<std::string> opened = {"sub PadArea", "custom Badge", "didOpen"};
    EXPECT_EQ(log, opened);

    // A tick from the run loop reaches the editor; a pending rebuild happens on it.
    log.clear();
    // The rebuild is only requested here; nothing changes until the next timer tick.
    editor->requestRecreateView();
    CView* before = editor->getFrame()->getView(0);
    // remember keeps the old root alive after the frame lets it go, so isAttached can still be
    // read; forget balances it.
    before->remember();
    hostFrame.timer->onTimer();
    EXPECT_NE(editor->getFrame()->getView(0), before);
    EXPECT_FALSE(before->isAttached());
    before->forget();
    const std::vector<std::string> rebuilt = {"sub PadArea", "custom Badge"};
    EXPECT_EQ(log, rebuilt);

    // Another template of another size: the host is asked to resize on the next tick.
    log.clear();
    // There is no template by that name, so the current view stays.
    EXPECT_FALSE(editor->exchangeView("Nothing"));
    EXPECT_TRUE(editor->exchangeView("Footer"));
    hostFrame.timer->onTimer();
    // Footer is 400 by 40, so the tick asks the host for that size and HostFrame::resizeView
    // passes it back to onSize.
    EXPECT_EQ(log, std::vector<std::string>{"resize 400x40"});
    EXPECT_EQ(editor->getFrame()->getViewSize(), CRect(0, 0, 400, 40));

    log.clear();
    // removed unregisters the timer and the event handler and clears the frame, reporting
    // willClose on the way.
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_EQ(hostFrame.timer, nullptr);
    EXPECT_EQ(hostFrame.events, 0);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"willClose"});
    // Drops the reference the test took with new.
    editor->release();
}

TEST_F(GuiEditorGlue, ControlsFollowTheirParameters)
{
    // Set before the editor exists, so the value must be picked up when the controls are bound.
    controller->setParamNormalized(0, 0.75);
    auto* editor = new VST3Editor(controller, "Editor", "example.uidesc");
    // open with no parent window builds the frame without any host window or run loop.
    ASSERT_TRUE(editor->open(nullptr));
    CViewContainer* r = root(editor);
    auto* gain = dynamic_cast<CControl*>(r->getView(1));
    // Child 4 is the slider bound to Level.
    auto* level = dynamic_cast<CControl*>(r->getView(4));
    auto* meter = dynamic_cast<CControl*>(r->getView(5));
    ASSERT_TRUE(gain && level && meter);
    EXPECT_FLOAT_EQ(gain->getValue(), 0.75f);
    EXPECT_FLOAT_EQ(gain->getDefaultValue(), 0.5f);
    // A step-count parameter shows plain units.
    EXPECT_EQ(level->getMax(), 4.f);
    // Normalized default 0.5 on a 0 to 4 range shows as 2.
    EXPECT_EQ(level->getValue(), 2.f);
    EXPECT_FALSE(meter->getMouseEnabled()); // read-only
    // Later changes on the controller side reach the control at once, without any timer tick.
    controller->setParamNormalized(0, 0.25);
    EXPECT_FLOAT_EQ(gain->getValue(), 0.25f);
    // Normalized 1.0 on Level is the plain value 4.
    controller->setParamNormalized(3, 1.0);
    EXPECT_EQ(level->getValue(), 4.f);
    ASSERT_NE(editor->getParameterChangeListener(0), nullptr);
    // The editor keeps a change listener per bound parameter; the one for tag 0 reports id 0.
    EXPECT_EQ(editor->getParameterChangeListener(0)->getParameterID(), 0u);
    editor->close();
    editor->release();
}

TEST_F(GuiEditorGlue, AMouseGestureIsOneFramedEdit)
{
    // Linear mode makes vertical mouse movement drive the knob.
    controller->setKnobMode(Vst::kLinearMode);
    auto* editor = new VST3Editor(controller, "Editor", "example.uidesc");
    ASSERT_TRUE(editor->open(nullptr));
    // The host-side mode is mapped to VSTGUI's own enum value.
    EXPECT_EQ(editor->getKnobMode(), VSTGUI::kLinearMode);
    CFrame* frame = editor->getFrame();
    log.clear();
    CPoint p(50, 70); // the gain knob
    frame->onMouseDown(p, CButtonState(kLButton));
    CPoint up(50, 50); // 20 pixels up: +0.1
    frame->onMouseMoved(up, CButtonState(kLButton));
    frame->onMouseUp(up, CButtonState(kLButton));
    // From the default 0.5, 20 pixels up gives 0.6, that is 0.005 per pixel; one press, move and
    // release give exactly one begin, perform and end, and the controller already holds 0.6 when
    // the host hears of it.
    const std::vector<std::string> want = {"begin 0", "perform 0 0.600 controller 0.600", "end 0"};
    EXPECT_EQ(log, want);

    // The kick button: press and release.
    log.clear();
    // A point inside the kick button.
    CPoint kick(180, 60);
    frame->onMouseDown(kick, CButtonState(kLButton));
    frame->onMouseUp(kick, CButtonState(kLButton));
    // The press sends 1 and the release sends 0, both inside one begin/end pair.
    const std::vector<std::string> kicked = {"begin 2", "perform 2 1.000 controller 1.000",
                                             "perform 2 0.000 controller 0.000", "end 2"};
    EXPECT_EQ(log, kicked);
    editor->close();
    editor->release();
    // Restore the default knob mode on the controller.
    controller->setKnobMode(Vst::kCircularMode);
}

TEST_F(GuiEditorGlue, AnEditorClosedMidDragEndsTheHostsEdit)
{
    controller->setKnobMode(Vst::kLinearMode);
    auto* editor = new VST3Editor(controller, "Editor", "example.uidesc");
    ASSERT_TRUE(editor->open(nullptr));
    log.clear();
    CPoint p(50, 70); // the gain knob
    // A press with no release leaves the edit open.
    editor->getFrame()->onMouseDown(p, CButtonState(kLButton));
    editor->close();
    // Whether before or after the delegate hears of the closing, the edit ends once.
    std::vector<std::string> edits;
    for (const std::string& line : log)
        if (line != "willClose")
            edits.push_back(line);
    // The press began the edit without performing anything, and closing the editor ended it.
    const std::vector<std::string> want = {"begin 0", "end 0"};
    EXPECT_EQ(edits, want);
    editor->release();
    controller->setKnobMode(Vst::kCircularMode);
}

TEST_F(GuiEditorGlue, PadDragIsAGroupEditOfBothParameters)
{
    auto* editor = new VST3Editor(controller, "Editor", "example.uidesc");
    ASSERT_TRUE(editor->open(nullptr));
    auto* area = dynamic_cast<CViewContainer*>(root(editor)->getView(6));
    ASSERT_NE(area, nullptr);
    auto* pad = dynamic_cast<CXYPad*>(area->getView(0));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->getListener(), area->getAttachedController());
    // The pad starts at the X and Y defaults, 0.5 each.
    EXPECT_FLOAT_EQ(pad->getValue(), CXYPad::calculateValue(0.5f, 0.5f));
    log.clear();
    // The pad's inner top-left corner maps to x 0 and y 0.
    CPoint p(310 + 5 + 5, 40 + 5 + 5); // the pad's inner top-left corner
    editor->getFrame()->onMouseDown(p, CButtonState(kLButton));
    editor->getFrame()->onMouseUp(p, CButtonState(kLButton));
    // Both parameters are begun, performed and ended inside one group; the expected lines show the
    // controller still holding 0.5 for each while performEdit runs.
    const std::vector<std::string> want = {"startGroup",
                                           "begin 6",
                                           "begin 7",
                                           "perform 6 0.000 controller 0.500",
                                           "perform 7 0.000 controller 0.500",
                                           "end 6",
                                           "end 7",
                                           "finishGroup"};
    EXPECT_EQ(log, want);
    // After the gesture the controller holds the new X.
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(6), 0.);
    // A change to Y on the controller side moves the pad, leaving X at 0.
    controller->setParamNormalized(7, 0.25);
    float x, y;
    CXYPad::calculateXY(pad->getValue(), x, y);
    EXPECT_FLOAT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    editor->close();
    editor->release();
}

TEST_F(GuiEditorGlue, TextEditsAreParsedByTheController)
{
    // A text edit and a label bound to the same tag 1, which is Tone.
    const std::string text =
        "<vstgui-ui-description version=\"1\"><control-tags><control-tag name=\"g\" tag=\"1\"/>"
        "</control-tags><template name=\"T\" size=\"200, 100\">"
        "<view class=\"CTextEdit\" origin=\"0, 0\" size=\"100, 20\" control-tag=\"g\"/>"
        "<view class=\"CTextLabel\" origin=\"0, 30\" size=\"100, 20\" control-tag=\"g\"/>"
        "</template></vstgui-ui-description>";
    auto description = VSTGUI::owned(new UIDescription(CResourceDescription("x")));
    ASSERT_TRUE(description->parseText(text.data(), text.size()));
    // This constructor takes a description that is already parsed instead of a file name.
    auto* editor = new VST3Editor(description, controller, "T");
    ASSERT_TRUE(editor->open(nullptr));
    auto* edit = dynamic_cast<CTextEdit*>(root(editor)->getView(0));
    auto* label = dynamic_cast<CTextLabel*>(root(editor)->getView(1));
    ASSERT_TRUE(edit && label);
    // Tone's default 0.25 as formatted by the parameter's own string conversion.
    EXPECT_STREQ(label->getText(), "0.2500"); // the parameter's display text
    log.clear();
    edit->setText("0.75");
    // Called directly, as the edit would on commit; the controller turns the text into a value.
    editor->valueChanged(edit);
    // One perform and no begin or end in the log.
    EXPECT_EQ(log, std::vector<std::string>{"perform 1 0.750 controller 0.750"});
    // The label, bound to the same tag, follows the new value.
    EXPECT_STREQ(label->getText(), "0.7500");
    log.clear();
    // Text that does not parse as a number.
    edit->setText("loud");
    editor->valueChanged(edit);
    // Nothing reaches the host for text that fails to parse.
    EXPECT_TRUE(log.empty());
    EXPECT_STREQ(edit->getText(), "0.7500"); // shows the parameter again
    editor->close();
    editor->release();
}

// The editor attached to a real window in a private X server, on the host's poll run loop.
class GuiEditorWindow : public GuiEditorGlue {
protected:
    // Builds on the glue fixture; the server is a member, so it is already running when SetUp
    // checks it.
    void SetUp() override
    {
        GuiEditorGlue::SetUp();
        ASSERT_TRUE(server.ok());
        probe = std::make_unique<vlktest::XProbe>();
        // A 500-by-300 parent, larger than the 400-by-240 editor.
        parentId = probe->createWindow(0, 0, 500, 300);
        parent = reinterpret_cast<void*>(static_cast<uintptr_t>(parentId));
    }
    void TearDown() override
    {
        probe.reset();
        GuiEditorGlue::TearDown();
    }
    // Releases the editor and returns nullptr if attaching fails, so callers only need to assert
    // on null.
    VST3Editor* attachedEditor(const char* file = "example.uidesc")
    {
        auto* editor = new VST3Editor(controller, "Editor", file);
        editor->setIdleRate(50);
        editor->setFrame(&host);
        if (editor->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultTrue) {
            editor->release();
            return nullptr;
        }
        return editor;
    }
    // Runs the host's poll loop in 10 ms slices until done returns true or the hang timeout
    // passes, and returns whether done was reached.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return vlktest::waitFor(done, vlktest::kHangSeconds, [this] { host.runOnce(10); });
    }
    bool logged(const std::string& line) const
    {
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    vlktest::PrivateXServer server;
    std::unique_ptr<vlktest::XProbe> probe;
    xcb_window_t parentId = 0;
    void* parent = nullptr;
    // Host frame with a poll-based run loop that counts timers and event handlers.
    PollPlugFrame host;
};

// A host window frame without a run loop.
class FrameWithoutRunLoop : public IPlugFrame {
public:
    // Accepts every resize without calling back into the view.
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultTrue; }
    // Only FUnknown and IPlugFrame are answered, so a query for the run loop fails.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, IPlugFrame)
        QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

TEST_F(GuiEditorWindow, WithoutARunLoopAttachingFailsAndLeavesNothing)
{
    // Baseline of open descriptors, to show that the failed attaches leave none behind.
    const int descriptors = vlktest::openDescriptorCount();
    FrameWithoutRunLoop bare;
    auto* editor = new VST3Editor(controller, "Editor", "example.uidesc");
    // No frame has been set yet, so there is no run loop to ask for.
    EXPECT_EQ(editor->attached(parent, kPlatformTypeX11EmbedWindowID), kResultFalse);
    editor->setFrame(&bare);
    EXPECT_EQ(editor->attached(parent, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_TRUE(log.empty()); // the editor never opened
    // No child window is left under the parent.
    EXPECT_TRUE(probe->childless(parentId));
    EXPECT_EQ(vlktest::openDescriptorCount(), descriptors);
    // The same view attaches once the frame has a run loop.
    editor->setFrame(&host);
    EXPECT_EQ(editor->attached(parent, kPlatformTypeX11EmbedWindowID), kResultTrue);
    // One child window, the editor's frame.
    EXPECT_EQ(probe->children(parentId).size(), 1u);
    editor->removed();
    editor->release();
}

TEST_F(GuiEditorWindow, ClosingMidDragEndsTheEditAndRemovingTwiceIsHarmless)
{
    controller->setKnobMode(Vst::kLinearMode);
    VST3Editor* editor = attachedEditor();
    ASSERT_NE(editor, nullptr);
    // One event handler while attached.
    EXPECT_EQ(host.eventHandlerCount(), 1u);
    EXPECT_GE(host.timerCount(), 1u); // the editor's timer, and the window's call for a redraw
    host.runOnce(10);
    log.clear();
    // The gain knob (centre 50, 70): press and drag up, and close the editor meanwhile.
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "50", "70", "mousedown", "1"}));
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "50", "50"}));
    ASSERT_TRUE(pumpUntil([&] { return log.size() >= 2; }));
    EXPECT_EQ(log[0], "begin 0");
    // rfind at position 0 is a prefix test: the perform line must start with the 0.600 value.
    EXPECT_EQ(log[1].rfind("perform 0 0.600", 0), 0u);
    log.clear();
    EXPECT_EQ(editor->removed(), kResultOk);
    // On this path the delegate hears willClose first and the edit ends after it.
    const std::vector<std::string> closed = {"willClose", "end 0"};
    EXPECT_EQ(log, closed);
    EXPECT_EQ(host.eventHandlerCount(), 0u);
    EXPECT_EQ(host.timerCount(), 0u);
    EXPECT_TRUE(probe->childless(parentId));
    log.clear();
    // Removing a second time logs nothing and still returns kResultOk.
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_TRUE(log.empty());
    // Release the X button so later tests do not start with it held.
    ASSERT_TRUE(vlktest::xdotool({"mouseup", "1"}));
    editor->release();
    controller->setKnobMode(Vst::kCircularMode);
}

TEST_F(GuiEditorWindow, AViewReleasedWhileAttachedLeavesNothingOnTheRunLoop)
{
    VST3Editor* editor = attachedEditor();
    ASSERT_NE(editor, nullptr);
    host.runOnce(10);
    log.clear();
    editor->release(); // a careless host: no removed() first
    // Releasing the last reference still closes the editor and clears the run loop.
    EXPECT_EQ(log, std::vector<std::string>{"willClose"});
    EXPECT_EQ(host.eventHandlerCount(), 0u);
    EXPECT_EQ(host.timerCount(), 0u);
    EXPECT_TRUE(probe->childless(parentId));
}

TEST_F(GuiEditorWindow, AParentThatVanishesTakesTheEditorOffTheRunLoop)
{
    VST3Editor* editor = attachedEditor();
    ASSERT_NE(editor, nullptr);
    host.runOnce(10);
    // Destroys the parent window under the attached editor.
    probe->destroy(parentId);
    // The editor learns of it through the run loop and unregisters its handler and timers by
    // itself.
    EXPECT_TRUE(pumpUntil([&] { return host.eventHandlerCount() == 0 && host.timerCount() == 0; }));
    // The host then removes and releases the view as usual.
    log.clear();
    EXPECT_EQ(editor->removed(), kResultOk);
    EXPECT_EQ(log, std::vector<std::string>{"willClose"});
    editor->release();
}

TEST_F(GuiEditorWindow, HundredOpenCloseCyclesLeakNoWindowsTimersOrHandlers)
{
    // One cycle runs before the baseline so anything opened once on first use is not counted as a
    // leak.
    VST3Editor* first = attachedEditor();
    ASSERT_NE(first, nullptr);
    host.runOnce(0);
    first->removed();
    first->release();
    const int descriptors = vlktest::openDescriptorCount();
    for (int i = 0; i < 100; ++i) {
        VST3Editor* editor = attachedEditor();
        ASSERT_NE(editor, nullptr) << "cycle " << i;
        host.runOnce(0);
        // Every other cycle the same view is attached a second time, as hosts do.
        if (i % 2) {
            // Odd cycles detach and attach again before the final removal.
            editor->removed();
            ASSERT_EQ(editor->attached(parent, kPlatformTypeX11EmbedWindowID), kResultTrue);
        }
        editor->removed();
        editor->release();
    }
    EXPECT_EQ(host.eventHandlerCount(), 0u);
    EXPECT_EQ(host.timerCount(), 0u);
    EXPECT_TRUE(probe->childless(parentId));
    // The descriptor count is back at the baseline after all hundred cycles.
    EXPECT_EQ(vlktest::openDescriptorCount(), descriptors);
}

TEST_F(GuiEditorWindow, ResizesWithinTheTemplatesRange)
{
    // "Wide" may range from 200 by 100 to 600 by 400; "Fixed" declares no range.
    const std::string text =
        "<vstgui-ui-description version=\"1\">"
        "<template name=\"Wide\" size=\"300, 200\" minSize=\"200, 100\" maxSize=\"600, 400\" "
        "background-color=\"#203040ff\"/>"
        "<template name=\"Fixed\" size=\"300, 200\"/></vstgui-ui-description>";
    auto description = VSTGUI::owned(new UIDescription(CResourceDescription("x")));
    ASSERT_TRUE(description->parseText(text.data(), text.size()));

    auto* fixed = new VST3Editor(description, controller, "Fixed");
    // Without a range the size is fixed.
    EXPECT_EQ(fixed->canResize(), kResultFalse);
    ViewRect asked(0, 0, 500, 50);
    // The asked size is replaced by the template's 300 by 200, and the call still succeeds.
    EXPECT_EQ(fixed->checkSizeConstraint(&asked), kResultTrue);
    EXPECT_EQ(asked.getWidth(), 300);
    EXPECT_EQ(asked.getHeight(), 200);
    fixed->release();

    auto* editor = new VST3Editor(description, controller, "Wide");
    editor->setFrame(&host);
    ASSERT_EQ(editor->attached(parent, kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(editor->canResize(), kResultTrue);
    ViewRect tooBig(0, 0, 1000, 50);
    // A width of 1000 is cut to the maximum 600, and a height of 50 is raised to the minimum 100.
    EXPECT_EQ(editor->checkSizeConstraint(&tooBig), kResultTrue);
    EXPECT_EQ(tooBig.getWidth(), 600);
    EXPECT_EQ(tooBig.getHeight(), 100);
    ViewRect larger(0, 0, 450, 350);
    // 450 by 350 lies within range, so both the frame and the root take it.
    EXPECT_EQ(editor->onSize(&larger), kResultTrue);
    EXPECT_EQ(editor->getFrame()->getViewSize(), CRect(0, 0, 450, 350));
    EXPECT_EQ(editor->getFrame()->getView(0)->getViewSize(), CRect(0, 0, 450, 350));
    ViewRect size;
    editor->getSize(&size);
    EXPECT_EQ(size.getWidth(), 450);
    // The frame's own X window, a child of the parent.
    const xcb_window_t child = editor->getFrame()->getPlatformFrame()->getWindowId();
    int w = 0, h = 0;
    // The X window resizes asynchronously, so the loop is pumped until the server reports the new
    // size.
    EXPECT_TRUE(pumpUntil([&] { return probe->size(child, w, h) && w == 450 && h == 350; }));
    editor->removed();
    editor->release();
}

TEST_F(GuiEditorGlue, AnUnreadableDescriptionGivesNoEditor)
{
    auto* editor = new VST3Editor(controller, "Editor", "missing.uidesc");
    // A description that cannot be read leaves no UIDescription.
    EXPECT_EQ(editor->getUIDescription(), nullptr);
    // The reason names the file and the folder it was looked for in.
    EXPECT_NE(editor->getDescriptionError().find("missing.uidesc"), std::string::npos);
    EXPECT_NE(editor->getDescriptionError().find(getResourcePath()), std::string::npos);
    // Attaching without a description fails, even with a null parent.
    EXPECT_EQ(editor->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(editor->getFrame(), nullptr);
    editor->release();
    // The file parses but has no template "Nothing", so open builds nothing.
    auto* noTemplate = new VST3Editor(controller, "Nothing", "example.uidesc");
    EXPECT_FALSE(noTemplate->open(nullptr));
    noTemplate->release();
}

#endif
