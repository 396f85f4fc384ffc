// The framework's editor in a real window (a private Xvfb): the units edit takes a value typed
// with real keys, which reaches the host as one framed edit; the window shows, pixel for pixel,
// what a full redraw of its frame draws, while drawing again only what changed.
#include "VST3EditorSb.h"
#include "VuMeterSb.h"
#include "editor_support.h"
#include "gui_x11_support.h"

#include "vstgui/lib/platform/x11platform.h"
#include "vstgui/vstgui.h"

#include "vst3/runloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vlk::test;
using Steinberg::Vst::VSTGUIEditor;
using Steinberg::Vst::Vodu2VST3::VST3EditorSb;
using VSTGUI::CRect;

namespace {

class EditorInWindow : public EditorFixture {
protected:
    bool logged(const std::string& line) const
    {
        return std::find(handler.calls.begin(), handler.calls.end(), line) != handler.calls.end();
    }
    bool pumpUntil(const std::function<bool()>& done)
    {
        return vlktest::waitFor(done, vlktest::kHangSeconds, [this] { host.runOnce(10); });
    }

    // The plug-in's editor opened in a window of the private server, its timer stopped: the
    // test ticks.
    VST3EditorSb* openInWindow()
    {
        return dynamic_cast<VST3EditorSb*>(openInWindow(proc->createView("editor")));
    }
    // The same for an editor made by the test.
    VSTGUIEditor* openInWindow(IPlugView* made)
    {
        view = made;
        auto* editor = dynamic_cast<VSTGUIEditor*>(view);
        if (!server.ok() || !probe.ok() || !editor)
            return nullptr;
        const xcb_window_t parent = probe.createWindow(0, 0, 600, 300);
        view->setFrame(&host);
        if (view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                           kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return nullptr;
        editor->getTimer()->stop();
        return editor;
    }
    void closeWindow()
    {
        view->removed();
        view->setFrame(nullptr);
        view->release();
        view = nullptr;
    }
    // One editor tick, and the run loop until the window has painted what it asked for.
    void tick(VSTGUIEditor* editor)
    {
        editor->notify(editor->getTimer(), VSTGUI::CVSTGUITimer::kMsgTimer);
        EXPECT_TRUE(pumpUntil([&] { return editor->getFrame()->getInvalidRect().isEmpty(); }));
    }
    // The window's log, started.
    VSTGUI::X11::PaintLog& paintLog(VSTGUIEditor* editor)
    {
        static VSTGUI::X11::PaintLog none;
        VSTGUI::X11::PaintLog* log =
            VSTGUI::X11::enablePaintLog(editor->getFrame()->getPlatformFrame());
        return log ? *log : none;
    }
    // The window's pixels that differ from a full redraw of its frame into a new image; -1
    // when the window cannot be read.
    long differingPixels(VSTGUI::CFrame* frame)
    {
        const int w = static_cast<int>(frame->getWidth());
        const int h = static_cast<int>(frame->getHeight());
        VSTGUI::CCairoDrawContext full(w, h);
        frame->drawFrame(&full);
        const std::vector<uint32_t> shown =
            probe.capture(frame->getPlatformFrame()->getWindowId(), w, h);
        if (shown.empty())
            return -1;
        long off = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const VSTGUI::CColor c = full.getPixel(x, y);
                const uint32_t want = (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
                off += shown[static_cast<size_t>(y) * static_cast<size_t>(w) +
                             static_cast<size_t>(x)] != want;
            }
        return off;
    }
    // Waits until the window equals a full redraw (the server takes the window's requests in
    // their own time); the pixels still differing.
    long settleAgainstFullRedraw(VSTGUI::CFrame* frame)
    {
        long off = -1;
        pumpUntil([&] { return (off = differingPixels(frame)) == 0; });
        return off;
    }
    size_t count(const std::string& line) const
    {
        return static_cast<size_t>(std::count(handler.calls.begin(), handler.calls.end(), line));
    }

    vlktest::PrivateXServer server;
    vlktest::XProbe probe;
    PollPlugFrame host;
    IPlugView* view = nullptr;
};

// Every rectangle of `inner` lies inside one of `outer`.
bool allInside(const std::vector<CRect>& inner, const std::vector<CRect>& outer)
{
    return std::all_of(inner.begin(), inner.end(), [&](const CRect& r) {
        return std::any_of(outer.begin(), outer.end(), [&](const CRect& o) {
            return r.left >= o.left && r.top >= o.top && r.right <= o.right &&
                   r.bottom <= o.bottom;
        });
    });
}

} // namespace

TEST_F(EditorInWindow, TheUnitsEditTakesAValueTypedWithRealKeys)
{
    ASSERT_TRUE(server.ok());
    vlktest::XProbe probe;
    const xcb_window_t parent = probe.createWindow(0, 0, 600, 300);
    IPlugView* view = proc->createView("editor");
    ASSERT_NE(view, nullptr);
    view->setFrame(&host);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                             kPlatformTypeX11EmbedWindowID),
              kResultTrue);
    host.runOnce(10);
    handler.calls.clear();

    // The units edit of "Level" (parameter 3) lies at 340, 10 and is 120 x 24.
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "400", "22", "click", "1"}));
    host.runOnce(10);
    // Whatever it shows goes: the caret at the end, then backspaces enough for any value.
    std::vector<std::string> keys{"key", "End"};
    keys.insert(keys.end(), 16, "BackSpace");
    ASSERT_TRUE(vlktest::xdotool(keys));
    ASSERT_TRUE(vlktest::xdotool({"type", "0.25"}));
    ASSERT_TRUE(vlktest::xdotool({"key", "Return"}));
    ASSERT_TRUE(pumpUntil([&] { return logged("end 3"); }));
    const std::vector<std::string> want = {"begin 3", "perform 3 0.250", "end 3"};
    EXPECT_EQ(handler.calls, want);
    EXPECT_DOUBLE_EQ(proc->getParamNormalized(3), 0.25);

    view->removed();
    view->setFrame(nullptr);
    view->release();
    EXPECT_EQ(host.eventHandlerCount(), 0u);
    EXPECT_EQ(host.timerCount(), 0u);
}

TEST_F(EditorInWindow, ShowsPixelForPixelWhatAFullRedrawDraws)
{
    VST3EditorSb* editor = openInWindow();
    ASSERT_NE(editor, nullptr);
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "opened";

    // A window over the editor, then gone: the server lost that part of the picture, which
    // comes back from the kept image without drawing a view.
    VSTGUI::X11::PaintLog& log = paintLog(editor);
    log = VSTGUI::X11::PaintLog();
    probe.destroy(probe.createWindow(100, 40, 300, 200));
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "uncovered";
    EXPECT_TRUE(log.drawn.empty());
    EXPECT_FALSE(log.restored.empty());

    // Real drags: the Tone knob (10, 170, 40 x 40) up by 40 pixels, the track pad (100, 50,
    // 110 x 110) across, and a click on the first kick button (10, 10).
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "30", "190", "mousedown", "1"}));
    for (int y = 180; y >= 150; y -= 10) {
        ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "30", std::to_string(y)}));
        host.runOnce(10);
        tick(editor);
    }
    ASSERT_TRUE(vlktest::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(pumpUntil([&] { return logged("end 1"); }));
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "120", "70", "mousedown", "1"}));
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "190", "140", "mouseup", "1"}));
    ASSERT_TRUE(pumpUntil([&] { return count("end 5") == 1 && count("end 6") == 1; }));
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "30", "22", "click", "1"}));
    ASSERT_TRUE(pumpUntil([&] { return logged("end 2"); }));
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "after the drags";

    // The host sets values: the label's text, the edit's text, a pad's point, the knob.
    proc->setParamNormalized(kGain, 0.8);
    proc->setParamNormalized(kLevel, 0.3);
    proc->setParamNormalized(kPadY, 0.9);
    proc->setParamNormalized(kTone, 0.1);
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "after host automation";

    // Looks changed without invalid(): the tick's whole-frame invalidation shows them.
    auto* root = dynamic_cast<VSTGUI::CViewContainer*>(editor->getFrame()->getView(0));
    ASSERT_NE(root, nullptr);
    auto* label = dynamic_cast<VSTGUI::CTextLabel*>(root->getView(4));
    ASSERT_NE(label, nullptr);
    label->setFontColor(VSTGUI::kRedCColor);
    auto* badge = dynamic_cast<VSTGUI::CViewContainer*>(root->getView(15));
    ASSERT_NE(badge, nullptr);
    badge->setBackgroundColor(VSTGUI::kWhiteCColor);
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "after looks changed";

    // Meters rise, then stop half-way down their fall.
    auto* meter = dynamic_cast<VSTGUI::CVuMeterSb*>(root->getView(6));
    ASSERT_NE(meter, nullptr);
    proc->setParamNormalized(kMeter, 1.0);
    for (int i = 0; i < 3; ++i)
        tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "meters up";
    proc->setParamNormalized(kMeter, 0.0);
    tick(editor);
    tick(editor);
    EXPECT_GT(meter->getShownLevel(), 0.f);
    EXPECT_LT(meter->getShownLevel(), 1.f);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "meters falling";

    // The view built again from the description, then a value from the host.
    editor->requestRecreateView();
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "rebuilt";
    proc->setParamNormalized(kGain, 0.2);
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0) << "after the rebuild";
    closeWindow();
}

TEST_F(EditorInWindow, AKnobDragRedrawsOnlyTheViewsOfItsParameterAndAQuietTickNothing)
{
    VST3EditorSb* editor = openInWindow();
    ASSERT_NE(editor, nullptr);
    // The meters at rest, their detectors passing their input: with a release they would go on
    // falling, and drawing, for a while after the drag.
    auto* root = dynamic_cast<VSTGUI::CViewContainer*>(editor->getFrame()->getView(0));
    ASSERT_NE(root, nullptr);
    for (int32_t i = 0; i < root->getNbViews(); ++i)
        if (auto* meter = dynamic_cast<VSTGUI::CVuMeterSb*>(root->getView(i))) {
            meter->initDetector(20.f, 0.f, 0.f, false, 0, false);
            meter->setOldValue(meter->getValue());
        }
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0);
    VSTGUI::X11::PaintLog& log = paintLog(editor);

    // Quiet ticks: no view drawn, no pixel sent (what the server asks for again, as the window
    // shows first, is logged apart).
    log = VSTGUI::X11::PaintLog();
    for (int i = 0; i < 3; ++i)
        tick(editor);
    EXPECT_TRUE(log.drawn.empty());
    EXPECT_EQ(log.sentPixels, 0u);

    // The Tone knob (10, 170, 40 x 40) dragged up, with ticks on the way: only the views of
    // Tone are drawn again, the knob, its read-out (10, 220, 100 x 20) and the joystick whose x
    // is Tone (340, 50, 110 x 110), and only what they drew is sent.
    const std::vector<CRect> toneViews = {CRect(10, 170, 50, 210), CRect(10, 220, 110, 240),
                                          CRect(340, 50, 450, 160)};
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "30", "190"}));
    host.runOnce(10);
    log = VSTGUI::X11::PaintLog();
    ASSERT_TRUE(vlktest::xdotool({"mousedown", "1"}));
    for (int y = 185; y >= 150; y -= 5) {
        ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "30", std::to_string(y)}));
        const size_t performed = handler.calls.size();
        ASSERT_TRUE(pumpUntil([&] { return handler.calls.size() > performed; }));
        tick(editor);
    }
    ASSERT_TRUE(vlktest::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(pumpUntil([&] { return logged("end 1"); }));
    tick(editor);
    EXPECT_GT(proc->getParamNormalized(kTone), 0.15);
    EXPECT_TRUE(allInside(log.drawn, toneViews));
    EXPECT_TRUE(allInside(toneViews, log.drawn));
    EXPECT_TRUE(allInside(log.sent, log.drawn));
    EXPECT_GT(log.sentPixels, 0u);
    EXPECT_EQ(settleAgainstFullRedraw(editor->getFrame()), 0);

    // After the drag the ticks are quiet again.
    log = VSTGUI::X11::PaintLog();
    tick(editor);
    tick(editor);
    EXPECT_TRUE(log.drawn.empty());
    EXPECT_EQ(log.sentPixels, 0u);
    closeWindow();
}

TEST_F(EditorInWindow, AViewCutByItsContainerIsDrawnAgainWhenItMoves)
{
    VST3EditorSb* editor = openInWindow();
    ASSERT_NE(editor, nullptr);
    VSTGUI::CFrame* frame = editor->getFrame();
    auto* box = new VSTGUI::CViewContainer(CRect(100, 100, 150, 200));
    auto* label = new VSTGUI::CTextLabel(CRect(-40, 0, 90, 100), "wide text");
    box->addView(label);
    frame->addView(box);
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(frame), 0) << "added";

    // What the box shows of the label keeps its rectangle; the text moves.
    label->setViewSize(CRect(-20, 0, 110, 100), false);
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(frame), 0) << "moved";
    closeWindow();
}

TEST_F(EditorInWindow, AnEditorOnTheBaseClassShowsALookChangeAtTheNextTick)
{
    // The framework's own editor, whose tick only runs the frame's idle.
    const std::string text =
        "<vstgui-ui-description version=\"1\"><template name=\"T\" size=\"200, 100\" "
        "background-color=\"#203040ff\"><view class=\"CTextLabel\" origin=\"20, 30\" "
        "size=\"160, 40\" title=\"look\"/></template></vstgui-ui-description>";
    auto description =
        VSTGUI::owned(new VSTGUI::UIDescription(VSTGUI::CResourceDescription("x")));
    ASSERT_TRUE(description->parseText(text.data(), text.size()));
    VSTGUIEditor* editor = openInWindow(new VSTGUI::VST3Editor(description, proc, "T"));
    ASSERT_NE(editor, nullptr);
    VSTGUI::CFrame* frame = editor->getFrame();
    tick(editor);
    EXPECT_EQ(settleAgainstFullRedraw(frame), 0) << "opened";
    auto* root = dynamic_cast<VSTGUI::CViewContainer*>(frame->getView(0));
    ASSERT_NE(root, nullptr);
    auto* label = dynamic_cast<VSTGUI::CTextLabel*>(root->getView(0));
    ASSERT_NE(label, nullptr);

    // A colour set without invalid(): the next tick draws the label again (whatever other
    // events the window may get meanwhile) and the window shows it.
    VSTGUI::X11::PaintLog& log = paintLog(editor);
    log = VSTGUI::X11::PaintLog();
    label->setFontColor(VSTGUI::kRedCColor);
    tick(editor);
    EXPECT_EQ(log.drawn, std::vector<CRect>{CRect(20, 30, 180, 70)});
    EXPECT_EQ(settleAgainstFullRedraw(frame), 0) << "after the colour";

    // Quiet ticks draw and send nothing.
    log = VSTGUI::X11::PaintLog();
    for (int i = 0; i < 3; ++i) {
        tick(editor);
        host.runOnce(10);
    }
    EXPECT_TRUE(log.drawn.empty());
    EXPECT_EQ(log.sentPixels, 0u);
    closeWindow();
}
