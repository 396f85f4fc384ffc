// The kick button: what its send modes pass to the listener for a press and a release.
#include "KickButtonSb.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

// What a listener hears from a control, one line a call.
struct Recorder : IControlListener {
    // Each value is formatted to four decimals, so a row can be compared as a plain string: 1.0 is
    // logged as "value 1.0000" and 0.0 as "value 0.0000".
    void valueChanged(CControl* c) override { calls.push_back("value " + text(c->getValue())); }
    void controlBeginEdit(CControl*) override { calls.push_back("begin"); }
    void controlEndEdit(CControl*) override { calls.push_back("end"); }
    // The float is promoted to double for "%.4f". A 32-byte buffer is large enough for the 0..1
    // values these buttons send.
    static std::string text(float v)
    {
        char b[32];
        std::snprintf(b, sizeof(b), "%.4f", v);
        return b;
    }
    std::vector<std::string> calls;
};


// Each row presses at (20, 20), drags out to (200, 200), optionally moves back in, and then
// releases. Mode 0 is expected to send 1 then 0 wherever the release lands. Mode 1 sends only 0,
// mode 2 sends only 1, and mode 7 sends nothing between begin and end.
TEST(EditorKickButton, SendModes)
{
    struct Row {
        uint32_t mode;
        bool releaseInside;
        std::vector<std::string> heard;
    };
    const Row rows[] = {
        {0, true, {"begin", "value 1.0000", "value 0.0000", "end"}},
        {0, false, {"begin", "value 1.0000", "value 0.0000", "end"}}, // released outside
        {1, true, {"begin", "value 0.0000", "end"}},
        {2, true, {"begin", "value 1.0000", "end"}},
        {7, true, {"begin", "end"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        Recorder listener;
        // The button is declared after the listener, so it is destroyed first and never outlives
        // the Recorder it points at.
        auto kick = VSTGUI::owned(new CKickButtonSb(CRect(10, 10, 50, 34), &listener, 2, nullptr));
        kick->setMouseMode(row.mode);
        CPoint p(20, 20);
        EXPECT_EQ(kick->onMouseDown(p, CButtonState(kLButton)), kMouseEventHandled);
        EXPECT_EQ(kick->getValue(), 1.f); // drawn pressed
        CPoint out(200, 200);
        kick->onMouseMoved(out, CButtonState(kLButton));
        EXPECT_EQ(kick->getValue(), 0.f); // drawn released outside
        CPoint release = row.releaseInside ? p : out;
        // Moving back inside before the release makes the release land on the button; otherwise it
        // lands at the outside point.
        if (row.releaseInside)
            kick->onMouseMoved(p, CButtonState(kLButton));
        EXPECT_EQ(kick->onMouseUp(release, CButtonState(kLButton)), kMouseEventHandled);
        EXPECT_EQ(listener.calls, row.heard);
        EXPECT_EQ(kick->getValue(), 0.f); // drawn released again
        EXPECT_FALSE(kick->isEditing());
    }
}

// A right-button press is refused. A left release with no press before it is still reported as
// handled, but it neither edits nor changes the drawn value.
TEST(EditorKickButton, OnlyTheLeftButtonPressesAndAReleaseNeedsAPress)
{
    Recorder listener;
    auto kick = VSTGUI::owned(new CKickButtonSb(CRect(0, 0, 40, 24), &listener, 2, nullptr));
    CPoint p(5, 5);
    EXPECT_EQ(kick->onMouseDown(p, CButtonState(kRButton)), kMouseEventNotHandled);
    EXPECT_EQ(kick->onMouseUp(p, CButtonState(kLButton)), kMouseEventHandled);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(kick->getValue(), 0.f);
}

} // namespace
