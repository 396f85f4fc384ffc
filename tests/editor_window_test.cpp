// The framework's editor in a real window (a private Xvfb): the units edit takes a value typed
// with real keys, which reaches the host as one framed edit.
#include "editor_support.h"
#include "gui_x11_support.h"

#include "vst3/runloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vlk::test;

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

    vlktest::PrivateXServer server;
    PollPlugFrame host;
};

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
