// The frame in a real X11 window (a private Xvfb per test): the child window in its parent,
// drawing that matches the offscreen render, real mouse and keys through xdotool, the run loop's
// handlers, and a parent or a server connection that goes away.
#if VLK_HAVE_GUI_VST3

#include "gui_x11_support.h"

#include "vstgui/plugin-bindings/hostrunloop.h"
#include "vstgui/vstgui.h"
#include "vst3/runloop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace VSTGUI;
using vlktest::XProbe;

namespace {

// Every observer in this file appends to this one log; SetUp clears it, and the tests compare what
// arrived, in order.
std::vector<std::string> gEvents;

// Encodes a button state as letters in a fixed order: L left, R right, S shift, D double click; a
// left double click gives "LD", and no buttons give "-".
std::string buttonsText(const CButtonState& b)
{
    std::string s;
    if (b & kLButton)
        s += "L";
    if (b & kRButton)
        s += "R";
    if (b & kShift)
        s += "S";
    if (b & kDoubleClick)
        s += "D";
    return s.empty() ? "-" : s;
}

// A control that writes down what reaches it, with points in frame coordinates.
class Probe : public CControl {
public:
    // Tag 7 is the tag the edit events carry, hence the "beginEdit 7" and "endEdit 7" entries.
    explicit Probe(const CRect& r) : CControl(r, nullptr, 7) {}
    void draw(CDrawContext* context) override
    {
        // Red above 0.5 and blue otherwise, so a capture of the window shows the value.
        context->setFillColor(getValue() > 0.5f ? kRedCColor : kBlueCColor);
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        add("down", where, buttons);
        // Opens an edit on each press, so the editor logs beginEdit right after the down entry.
        beginEdit();
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override
    {
        add("move", where, buttons);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override
    {
        add("up", where, buttons);
        // Closes the edit on release, so a drag is framed by beginEdit and endEdit.
        endEdit();
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState&) override
    {
        // Logs the axis, the distance truncated to an integer, and x; one notch up on y at x 60
        // gives "wheel y 1 at 60".
        gEvents.push_back("wheel " + std::string(axis == kMouseWheelAxisY ? "y " : "x ") +
                          std::to_string(static_cast<int>(distance)) + " at " +
                          std::to_string(static_cast<int>(where.x)));
        return true;
    }
    CMouseEventResult onMouseEntered(CPoint&, const CButtonState&) override
    {
        gEvents.push_back("enter");
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint&, const CButtonState&) override
    {
        gEvents.push_back("leave");
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseCancel() override
    {
        gEvents.push_back("cancel");
        // The base handling still runs after the entry is logged.
        return CControl::onMouseCancel();
    }

private:
    void add(const char* what, const CPoint& where, const CButtonState& buttons)
    {
        // Writes entries such as "down 100,100 L", with coordinates truncated to integers.
        gEvents.push_back(std::string(what) + " " + std::to_string(static_cast<int>(where.x)) +
                          "," + std::to_string(static_cast<int>(where.y)) + " " +
                          buttonsText(buttons));
    }
};

// The editor side of the frame: the framing of edits and the loss of the window.
class Editor : public VSTGUIEditorInterface {
public:
    // The frame routes a control's beginEdit and endEdit here with the control's tag.
    void beginEdit(int32_t tag) override { gEvents.push_back("beginEdit " + std::to_string(tag)); }
    void endEdit(int32_t tag) override { gEvents.push_back("endEdit " + std::to_string(tag)); }
    // Called when the frame's window goes away under it; several tests wait for this entry.
    void onFrameWindowLost() override { gEvents.push_back("lost"); }
};

class Listener : public IControlListener {
public:
    // Only text edits are logged, with their committed text, as in "text 05".
    void valueChanged(CControl* control) override
    {
        if (auto* edit = dynamic_cast<CTextEdit*>(control))
            gEvents.push_back(std::string("text ") + edit->getText());
    }
};

bool contains(const std::string& event)
{
    for (const std::string& e : gEvents)
        if (e == event)
            return true;
    return false;
}

// server is declared before probe, so the private Xvfb exists and DISPLAY points at it by the time
// XProbe connects.
class GuiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        gEvents.clear();
        // Without Xvfb the test fails here instead of falling back to some other display.
        ASSERT_TRUE(server.ok()) << "no Xvfb";
        probe = std::make_unique<XProbe>();
        ASSERT_TRUE(probe->ok());
        // A 400 x 300 window at the screen origin, so screen and frame coordinates agree for
        // pointer moves.
        parent = probe->createWindow(0, 0, 400, 300);
        // The VSTGUI run loop wraps the host's poll loop; frames register their handlers on
        // hostLoop through it.
        runLoop = owned(new X11::HostRunLoop(&hostLoop));
    }
    void TearDown() override
    {
        // The run loop is released before the test's X connection goes.
        runLoop = nullptr;
        probe.reset();
    }

    // A frame of 300 x 200 with the probe control and a text edit, opened in the parent.
    CFrame* openFrame()
    {
        // The editor receives the frame's edit framing and the loss of its window.
        auto* frame = new CFrame(CRect(0, 0, 300, 200), &editor);
        frame->setBackgroundColor(MakeCColor(40, 60, 80));
        probeView = new Probe(CRect(50, 50, 150, 150));
        frame->addView(probeView);
        // Tag 3 with the initial text "1.0"; the listener logs what it commits.
        edit = new CTextEdit(CRect(180, 20, 280, 40), &listener, 3, "1.0");
        edit->setHoriAlign(kLeftText);
        frame->addView(edit);
        X11::FrameConfig config;
        config.runLoop = runLoop;
        // The parent window id travels as a pointer-sized value.
        if (!frame->open(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)),
                         kX11EmbedWindowID, &config)) {
            // A frame that failed to open is released here, so callers only ever see nullptr.
            frame->forget();
            return nullptr;
        }
        return frame;
    }

    // One pass of the host loop, waiting up to the given milliseconds; 0 handles only what is
    // already ready.
    void pump(int milliseconds = 10) { hostLoop.runOnce(milliseconds); }
    bool pumpUntil(const std::function<bool()>& done, double seconds = vlktest::kHangSeconds)
    {
        // Waiting runs the host loop between checks, so window events and paints happen during the
        // wait.
        return vlktest::waitFor(done, seconds, [this] { pump(); });
    }
    bool pumpUntilEvent(const std::string& event) { return pumpUntil([&] { return contains(event); }); }

    vlktest::PrivateXServer server;
    std::unique_ptr<XProbe> probe;
    xcb_window_t parent = 0;
    Steinberg::PollRunLoop hostLoop;
    SharedPointer<X11::HostRunLoop> runLoop;
    Editor editor;
    Listener listener;
    Probe* probeView = nullptr;
    CTextEdit* edit = nullptr;
};

} // namespace

TEST_F(GuiWindow, ShowsTheFrameInAChildWindowAsTheOffscreenRenderDrawsIt)
{
    setResourcePath(std::string(VLK_TEST_DATA_DIR) + "/gui");
    auto description = owned(new UIDescription(CResourceDescription("example.uidesc")));
    ASSERT_TRUE(description->parse());
    // Two frames of the template, each drawn once: some views (the meter) change with every
    // drawing.
    const auto makeFrame = [&] {
        auto* f = new CFrame(CRect(0, 0, 400, 240), nullptr);
        f->addView(description->createView("Editor", nullptr));
        return f;
    };
    auto offscreenFrame = owned(makeFrame());
    CCairoDrawContext offscreen(400, 240);
    // Drawn once offscreen to serve as the reference image.
    offscreenFrame->drawFrame(&offscreen);
    CFrame* frame = makeFrame();
    CView* view = frame->getView(0);
    ASSERT_NE(view, nullptr);
    X11::FrameConfig config;
    config.runLoop = runLoop;
    // A 500 x 300 parent, larger than the frame, so the size measured is the child window's own.
    const xcb_window_t big = probe->createWindow(0, 0, 500, 300);
    ASSERT_TRUE(frame->open(reinterpret_cast<void*>(static_cast<uintptr_t>(big)),
                            kX11EmbedWindowID, &config));
    ASSERT_NE(frame->getPlatformFrame(), nullptr);
    const xcb_window_t child = frame->getPlatformFrame()->getWindowId();
    // Exactly one child: the frame's window.
    EXPECT_EQ(probe->children(big), std::vector<xcb_window_t>{child});
    int w = 0, h = 0;
    ASSERT_TRUE(probe->size(child, w, h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 240);
    // Opening registers exactly one event handler on the host loop; closing must remove it again.
    EXPECT_EQ(hostLoop.eventHandlerCount(), 1u);

    // Drawn from the run loop once the window shows.
    const auto matches = [&] {
        const std::vector<uint32_t> shown = probe->capture(child, 400, 240);
        if (shown.empty())
            return false;
        size_t off = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 400; ++x) {
                const CColor c = offscreen.getPixel(x, y);
                // The CColor channels are packed as 0xRRGGBB to match the format of capture.
                const uint32_t want = (c.red << 16) | (c.green << 8) | c.blue;
                // A pixel counts as off when any channel differs by more than 2, and a match
                // allows none off.
                off += vlktest::channelDifference(want, shown[static_cast<size_t>(y) * 400 + x]) > 2;
            }
        return off == 0;
    };
    // The window shows the render only after the run loop has painted it, so this waits instead of
    // checking once.
    EXPECT_TRUE(pumpUntil(matches));
    // A change drawn after invalid(): only through the run loop.
    auto* label = dynamic_cast<CTextLabel*>(dynamic_cast<CViewContainer*>(view)->getView(0));
    ASSERT_NE(label, nullptr);
    label->setBackColor(kRedCColor);
    label->invalid();
    EXPECT_TRUE(pumpUntil([&] {
        const std::vector<uint32_t> shown = probe->capture(child, 400, 240);
        // Pixel (14, 12) lies in that label; pure red there means the repaint reached the window.
        return !shown.empty() && shown[12 * 400 + 14] == 0xff0000;
    }));

    // A new size reaches the window.
    frame->setSize(320, 100);
    // One pass without waiting, then a wait until the server reports 320 x 100.
    pump(0);
    EXPECT_TRUE(pumpUntil([&] { return probe->size(child, w, h) && w == 320 && h == 100; }));

    // Closing has to remove the child window, the host handler and every run-loop registration.
    frame->close();
    EXPECT_TRUE(probe->childless(big));
    EXPECT_EQ(hostLoop.eventHandlerCount(), 0u);
    EXPECT_EQ(runLoop->registrationCount(), 0u);
}

TEST_F(GuiWindow, KeepsNoPaintLogUntilOneIsEnabled)
{
    CFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    const xcb_window_t child = frame->getPlatformFrame()->getWindowId();
    // Whether the window shows the probe control (50, 50 .. 150, 150) in that colour.
    const auto showsProbe = [&](uint32_t rgb) {
        const std::vector<uint32_t> shown = probe->capture(child, 300, 200);
        // Index 100 * 300 + 100 is pixel (100, 100), the centre of the probe.
        return !shown.empty() && shown[100 * 300 + 100] == rgb;
    };
    // Drawn and sent without a log: nothing of it is kept.
    probeView->setValue(1.f);
    probeView->invalid();
    ASSERT_TRUE(pumpUntil([&] { return showsProbe(0xff0000); }));
    // Enabled only after a paint has already happened, so every count must still be zero.
    X11::PaintLog* log = X11::enablePaintLog(frame->getPlatformFrame());
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->paints, 0u);
    EXPECT_EQ(log->drawnPixels + log->sentPixels + log->restoredPixels, 0u);
    EXPECT_TRUE(log->drawn.empty() && log->sent.empty() && log->restored.empty());

    // Once enabled, the log records.
    probeView->setValue(0.f);
    probeView->invalid();
    ASSERT_TRUE(pumpUntil([&] { return showsProbe(0x0000ff); }));
    EXPECT_GE(log->paints, 1u);
    // Only the probe's rect was invalid, so one rect is drawn and the same one sent: 100 x 100 =
    // 10000 pixels.
    EXPECT_EQ(log->drawn, std::vector<CRect>{CRect(50, 50, 150, 150)});
    EXPECT_EQ(log->sent, std::vector<CRect>{CRect(50, 50, 150, 150)});
    EXPECT_EQ(log->sentPixels, 100u * 100u);
    // Enabling again returns the existing log, not a new one.
    EXPECT_EQ(X11::enablePaintLog(frame->getPlatformFrame()), log);
    frame->close();
}

TEST_F(GuiWindow, MouseReachesTheControlAndADragOutsideTheWindowStaysWithIt)
{
    CFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    pump();
    // --sync waits until the pointer has arrived; (100, 100) is the probe's centre in both screen
    // and frame coordinates.
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "100", "100"}));
    EXPECT_TRUE(pumpUntilEvent("enter"));
    // Drops the enter and any earlier entries, so the drag is compared on its own.
    gEvents.clear();

    // Press, drag far outside the window (the pointer is held), release there.
    ASSERT_TRUE(vlktest::xdotool({"mousedown", "1"}));
    // (700, 500) lies far outside the 300 x 200 frame; while the button is held, the control still
    // gets the move and the release there.
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "700", "500"}));
    ASSERT_TRUE(vlktest::xdotool({"mouseup", "1"}));
    ASSERT_TRUE(pumpUntilEvent("endEdit 7"));
    const std::vector<std::string> drag = {"down 100,100 L", "beginEdit 7", "move 700,500 L",
                                           "up 700,500 L", "endEdit 7"};
    EXPECT_EQ(gEvents, drag);

    // Back over the control: two clicks 30 ms apart make a double click, two 500 ms apart do
    // not. The clicks carry their server times, which decide it.
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "60", "60"}));
    // The frame's window is the parent's only child, and the stamped events go straight to it.
    const std::vector<xcb_window_t> windows = probe->children(parent);
    ASSERT_EQ(windows.size(), 1u);
    gEvents.clear();
    // Presses at 1000, 1030, 2000 and 2500 with releases 10 later: the second comes 30 after the
    // first and is a double click; the fourth comes 500 after the third and is not.
    for (uint32_t at : {1000u, 1030u, 2000u, 2500u}) {
        probe->sendButton(windows[0], true, 1, 60, 60, at);
        probe->sendButton(windows[0], false, 1, 60, 60, at + 10);
    }
    // Each click logs four entries (down, beginEdit, up, endEdit), so 16 in all, with the downs at
    // 0, 4, 8 and 12.
    ASSERT_TRUE(pumpUntil([] { return gEvents.size() >= 16; }));
    EXPECT_EQ(gEvents[0], "down 60,60 L");
    EXPECT_EQ(gEvents[4], "down 60,60 LD");
    EXPECT_EQ(gEvents[8], "down 60,60 L");
    EXPECT_EQ(gEvents[12], "down 60,60 L");

    // The wheel, both ways.
    gEvents.clear();
    // Button 4 scrolls up (+1) and button 5 down (-1); the pointer is still at x 60, and waiting
    // for the second entry means the first is already logged.
    ASSERT_TRUE(vlktest::xdotool({"click", "4"}));
    ASSERT_TRUE(vlktest::xdotool({"click", "5"}));
    ASSERT_TRUE(pumpUntilEvent("wheel y -1 at 60"));
    EXPECT_EQ(gEvents.front(), "wheel y 1 at 60");

    // Leaving the window.
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "600", "50"}));
    EXPECT_TRUE(pumpUntilEvent("leave"));
    frame->close();
}

TEST_F(GuiWindow, TheTextEditTakesRealKeys)
{
    CFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    pump();
    // A click puts the caret at the end; typing goes in there, BackSpace and the arrows edit.
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "200", "30", "click", "1"}));
    ASSERT_TRUE(pumpUntil([&] { return edit->isEditingText(); }));
    // Three BackSpaces empty the text "1.0".
    ASSERT_TRUE(vlktest::xdotool({"key", "BackSpace", "BackSpace", "BackSpace"}));
    ASSERT_TRUE(vlktest::xdotool({"type", "0.5"}));
    // Home, Right and Delete remove the dot from "0.5", giving "05"; Return commits it.
    ASSERT_TRUE(vlktest::xdotool({"key", "Home", "Right", "Delete", "Return"}));
    ASSERT_TRUE(pumpUntilEvent("text 05"));
    EXPECT_FALSE(edit->isEditingText());
    EXPECT_STREQ(edit->getText(), "05");

    // Escape leaves the text as it was.
    ASSERT_TRUE(vlktest::xdotool({"click", "1"}));
    ASSERT_TRUE(pumpUntil([&] { return edit->isEditingText(); }));
    // The caret starts at the end again, so typing "9" makes "059".
    ASSERT_TRUE(vlktest::xdotool({"type", "9"}));
    ASSERT_TRUE(pumpUntil([&] { return std::string(edit->getEditText()) == "059"; }));
    ASSERT_TRUE(vlktest::xdotool({"key", "Escape"}));
    ASSERT_TRUE(pumpUntil([&] { return !edit->isEditingText(); }));
    // Escape drops the pending text, and the committed "05" stays.
    EXPECT_STREQ(edit->getText(), "05");
    frame->close();
}

TEST_F(GuiWindow, ClosingMidDragEndsTheEditAndLeavesNothingOnTheRunLoop)
{
    CFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    pump();
    // Presses over the probe and keeps the button held.
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "100", "100", "mousedown", "1"}));
    ASSERT_TRUE(pumpUntilEvent("beginEdit 7"));
    // Closing while the button is down must cancel the drag and close its edit.
    frame->close();
    EXPECT_EQ(gEvents.back(), "endEdit 7");
    EXPECT_TRUE(contains("cancel"));
    EXPECT_EQ(hostLoop.eventHandlerCount(), 0u);
    EXPECT_TRUE(probe->childless(parent));
    // The pointer is free again: the parent gets the release.
    ASSERT_TRUE(vlktest::xdotool({"mouseup", "1"}));
}

TEST_F(GuiWindow, AParentThatVanishesEndsTheWindowQuietly)
{
    CFrame* frame = openFrame();
    ASSERT_NE(frame, nullptr);
    pump();
    ASSERT_TRUE(vlktest::xdotool({"mousemove", "--sync", "100", "100", "mousedown", "1"}));
    ASSERT_TRUE(pumpUntilEvent("beginEdit 7"));
    // The parent is destroyed on the test's own connection, outside the frame's control.
    probe->destroy(parent);
    ASSERT_TRUE(pumpUntilEvent("lost"));
    EXPECT_TRUE(contains("endEdit 7"));
    // The frame drops its platform side once its window is lost.
    EXPECT_EQ(frame->getPlatformFrame(), nullptr);
    EXPECT_EQ(hostLoop.eventHandlerCount(), 0u);
    // The frame stays usable offscreen until its owner closes it.
    frame->invalid();
    frame->setSize(200, 100);
    frame->close();
    ASSERT_TRUE(vlktest::xdotool({"mouseup", "1"}));
}

TEST_F(GuiWindow, ALostServerConnectionEndsTheWindowQuietly)
{
    // The server drops the frame's connection, then the whole server goes away.
    for (bool wholeServer : {false, true}) {
        gEvents.clear();
        CFrame* frame = openFrame();
        ASSERT_NE(frame, nullptr);
        pump();
        if (wholeServer)
            server.stop();
        else
            probe->killClientOf(frame->getPlatformFrame()->getWindowId());
        ASSERT_TRUE(pumpUntilEvent("lost")) << wholeServer;
        EXPECT_EQ(frame->getPlatformFrame(), nullptr);
        EXPECT_EQ(hostLoop.eventHandlerCount(), 0u);
        // No timers may be left on the host loop either.
        EXPECT_EQ(hostLoop.timerCount(), 0u);
        frame->close();
    }
}

TEST_F(GuiWindow, NoParentOrNoRunLoopOpensNothing)
{
    // Counted before any open, so a failed open must leave no descriptor behind.
    const int descriptors = vlktest::openDescriptorCount();
    auto* frame = new CFrame(CRect(0, 0, 100, 100), nullptr);
    // No run loop.
    EXPECT_FALSE(frame->open(reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), kX11EmbedWindowID));
    // A window id that names no window.
    X11::FrameConfig config;
    // This time a run loop is given, so only the bad window id makes the open fail.
    config.runLoop = runLoop;
    EXPECT_FALSE(frame->open(reinterpret_cast<void*>(static_cast<uintptr_t>(0x7fffff)),
                             kX11EmbedWindowID, &config));
    // Neither attempt may leave the frame open, nor a window, handler or descriptor behind.
    EXPECT_FALSE(frame->isOpen());
    EXPECT_EQ(hostLoop.eventHandlerCount(), 0u);
    EXPECT_TRUE(probe->childless(parent));
    EXPECT_EQ(vlktest::openDescriptorCount(), descriptors);
    frame->forget();
}

TEST_F(GuiWindow, HundredOpenCloseCyclesLeaveNothingBehind)
{
    // The first cycle loads what stays loaded (fonts, the keyboard map's files).
    CFrame* first = openFrame();
    ASSERT_NE(first, nullptr);
    pump();
    first->close();
    // Counted after the first cycle, so only leaks made in each cycle show.
    const int descriptors = vlktest::openDescriptorCount();
    for (int i = 0; i < 100; ++i) {
        CFrame* frame = openFrame();
        ASSERT_NE(frame, nullptr) << "cycle " << i;
        // One pass without waiting between open and close.
        pump(0);
        frame->close();
    }
    EXPECT_EQ(vlktest::openDescriptorCount(), descriptors);
    EXPECT_EQ(hostLoop.eventHandlerCount(), 0u);
    EXPECT_EQ(hostLoop.timerCount(), 0u);
    EXPECT_TRUE(probe->childless(parent));
}

TEST_F(GuiWindow, TimersTickOnTheCurrentRunLoop)
{
    int ticks = 0;
    // Makes runLoop current, so timers created from now on register on the host loop.
    X11::RunLoop::init(runLoop);
    // Fires every 10 ms and starts on creation.
    auto timer = owned(new CVSTGUITimer([&](CVSTGUITimer*) { ++ticks; }, 10, true));
    EXPECT_EQ(hostLoop.timerCount(), 1u);
    EXPECT_TRUE(pumpUntil([&] { return ticks >= 3; }));
    // Changing the interval keeps a single host timer.
    timer->setFireTime(20);
    EXPECT_EQ(hostLoop.timerCount(), 1u);
    timer->stop();
    EXPECT_EQ(hostLoop.timerCount(), 0u);
    // Started again before the loop ends, so shutdown has a timer to remove.
    timer->start();
    X11::RunLoop::exit(runLoop);
    // Shutting the run loop down takes the timer off the host's loop.
    runLoop->shutdown();
    EXPECT_EQ(hostLoop.timerCount(), 0u);
    // Without a current run loop a timer ticks only when fired.
    auto offline = owned(new CVSTGUITimer([&](CVSTGUITimer*) { ++ticks; }, 10, true));
    EXPECT_EQ(offline->getRunLoop(), nullptr);
}

#endif
