// The XY pad and joystick: the diamond's inside test, y upward for the listener, the puck kept
// inside the diamond, values from outside, and the drawing.
#include "XYPadSb.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VSTGUI;

namespace {


const float kDiamondX[4] = {0.f, 0.5f, 1.f, 0.5f};
const float kDiamondY[4] = {0.5f, 0.f, 0.5f, 1.f};

TEST(EditorXYPad, DiamondInsideTest)
{
    struct Row {
        float x, y;
        int inside;
    };
    const Row rows[] = {{0.5f, 0.5f, 1}, {0.f, 0.5f, 1},  {1.f, 0.5f, 0},    {0.5f, 0.f, 0},
                        {0.5f, 1.f, 0},  {0.f, 0.f, 0},   {1.f, 1.f, 0},     {0.25f, 0.25f, 1},
                        {0.75f, 0.25f, 0}, {0.25f, 0.75f, 1}, {0.75f, 0.75f, 0}, {0.7f, 0.5f, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(CXYPadSb::pointInPolygon(4, kDiamondX, kDiamondY, row.x, row.y), row.inside)
            << row.x << ", " << row.y;
}

class EditorPad : public ::testing::Test
{
protected:
    // A 110 x 110 pad with round-rect radius 10: the inner area runs from 5 to 105.
    SharedPointer<CXYPadSb> make(bool joystick)
    {
        auto pad = VSTGUI::owned(new CXYPadSb(CRect(0, 0, 110, 110)));
        pad->joystickMode = joystick;
        pad->setRoundRectRadius(10);
        pad->setListener(&listener);
        return pad;
    }
    // The point (x, y) of the last value the listener heard.
    void heard(float& x, float& y) const { CXYPad::calculateXY(lastHeard, x, y); }

    struct PadRecorder : IControlListener {
        void valueChanged(CControl* c) override
        {
            calls.push_back("value");
            *last = c->getValue();
        }
        void controlBeginEdit(CControl*) override { calls.push_back("begin"); }
        void controlEndEdit(CControl*) override { calls.push_back("end"); }
        std::vector<std::string> calls;
        float* last = nullptr;
    };
    float lastHeard = -1.f;
    PadRecorder listener = [this] {
        PadRecorder r;
        r.last = &lastHeard;
        return r;
    }();
};

TEST_F(EditorPad, JoystickPressAtTheCentre)
{
    auto pad = make(true);
    CPoint p(55, 55);
    EXPECT_EQ(pad->onMouseDown(p, CButtonState(kLButton)), kMouseEventHandled);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin", "value"}));
    EXPECT_FLOAT_EQ(lastHeard, CXYPad::calculateValue(0.5f, 0.5f));
    EXPECT_TRUE(pad->isDragActive());
    CPoint up(55, 55);
    pad->onMouseUp(up, CButtonState(kLButton));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"begin", "value", "end"}));
    EXPECT_FALSE(pad->isDragActive());
    // A release without a gesture ends nothing.
    pad->onMouseUp(up, CButtonState(kLButton));
    EXPECT_EQ(listener.calls.size(), 3u);
}

TEST_F(EditorPad, FreePadHandsTheListenerYUpward)
{
    auto pad = make(false);
    CPoint corner(5, 5); // the inner area's top left
    pad->onMouseDown(corner, CButtonState(kLButton));
    float x = -1, y = -1;
    heard(x, y);
    EXPECT_FLOAT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(y, 1.f);
    EXPECT_FLOAT_EQ(pad->getValue(), CXYPad::calculateValue(0.f, 0.f));
    CPoint beyond(400, 55); // dragging beyond the right edge
    pad->onMouseMoved(beyond, CButtonState(kLButton));
    heard(x, y);
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_NEAR(y, 0.5f, 0.0011f); // the packing keeps y to about 0.001 at x = 1
    // Only the left button alone drags.
    CPoint p(30, 30);
    EXPECT_EQ(pad->onMouseMoved(p, CButtonState(kLButton | kRButton)), kMouseEventNotHandled);
    EXPECT_FALSE(pad->isDragActive());
    CPoint up(30, 30);
    pad->onMouseUp(up, CButtonState(kLButton));
    EXPECT_EQ(pad->onMouseDown(p, CButtonState(kRButton)), kMouseEventNotHandled);
}

TEST_F(EditorPad, JoystickKeepsThePuckInsideTheDiamond)
{
    auto pad = make(true);
    CPoint centre(55, 55);
    pad->onMouseDown(centre, CButtonState(kLButton));
    CPoint inside(30, 55); // x 0.25, y 0.5
    pad->onMouseMoved(inside, CButtonState(kLButton));
    CPoint corner(105, 5); // the view's top right corner: outside
    pad->onMouseMoved(corner, CButtonState(kLButton));
    float x, y;
    heard(x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.5f); // still the last point inside
    CXYPad::calculateXY(pad->getValue(), x, y);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    pad->onMouseUp(corner, CButtonState(kLButton));

    // A first press outside puts the puck at (0, 0) of the square; the listener hears (0, 1).
    auto fresh = make(true);
    CPoint outside(100, 100);
    fresh->onMouseDown(outside, CButtonState(kLButton));
    heard(x, y);
    EXPECT_FLOAT_EQ(x, 0.f);
    EXPECT_FLOAT_EQ(y, 1.f);
    EXPECT_FLOAT_EQ(fresh->getValue(), CXYPad::calculateValue(0.f, 0.f));
}

TEST_F(EditorPad, ValuesFromOutsideCountYUpward)
{
    auto pad = make(false);
    pad->setValue(CXYPad::calculateValue(0.5f, 0.75f));
    EXPECT_FLOAT_EQ(pad->getValue(), CXYPad::calculateValue(0.5f, 0.25f));
    CRecordingDrawContext context(CRect(0, 0, 110, 110));
    pad->draw(&context);
    ASSERT_FALSE(context.getOps().empty());
    const auto& puck = context.getOps().back();
    ASSERT_EQ(puck.kind, "ellipse");
    EXPECT_EQ(puck.rect, CRect(50, 25, 60, 35)); // above the centre

    auto joystick = make(true);
    joystick->setValue(CXYPad::calculateValue(0.5f, 0.5f));
    const float centre = joystick->getValue();
    joystick->setValue(CXYPad::calculateValue(0.f, 0.f)); // outside: ignored
    EXPECT_FLOAT_EQ(joystick->getValue(), centre);
    EXPECT_FLOAT_EQ(joystick->lastInsideX, 0.f); // not touched by values from outside

    // After a gesture the flip applies again.
    CPoint p(55, 55);
    pad->onMouseDown(p, CButtonState(kLButton));
    pad->onMouseUp(p, CButtonState(kLButton));
    pad->setValue(CXYPad::calculateValue(0.5f, 0.75f));
    EXPECT_FLOAT_EQ(pad->getValue(), CXYPad::calculateValue(0.5f, 0.25f));
}

TEST_F(EditorPad, JoystickDrawsTheDiamondTheCrossAndThePuck)
{
    auto pad = make(true);
    pad->setBackColor(kRedCColor);
    pad->setFrameColor(kBlueCColor);
    pad->setFontColor(kGreenCColor);
    pad->setValue(CXYPad::calculateValue(0.5f, 0.5f));
    CRecordingDrawContext context(CRect(0, 0, 110, 110));
    pad->draw(&context);
    const auto& ops = context.getOps();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, "polygon");
    const PointList diamond = {{0, 55}, {55, 0}, {110, 55}, {55, 110}, {0, 55}};
    EXPECT_EQ(ops[0].points, diamond);
    EXPECT_EQ(ops[0].style, kDrawFilledAndStroked);
    EXPECT_EQ(ops[0].fillColor, kRedCColor);
    EXPECT_EQ(ops[0].frameColor, kBlueCColor);
    EXPECT_EQ(ops[0].lineWidth, 2);
    EXPECT_EQ(ops[1].kind, "line");
    EXPECT_EQ(ops[1].lineWidth, 1);
    EXPECT_EQ(ops[2].kind, "line");
    // The puck is 10 wide; its centre runs from 5 to 105.
    EXPECT_EQ(ops[3].kind, "ellipse");
    EXPECT_EQ(ops[3].rect, CRect(50, 50, 60, 60));
    EXPECT_EQ(ops[3].fillColor, kGreenCColor);
    pad->setValue(CXYPad::calculateValue(0.f, 0.5f));
    context.clearOps();
    pad->draw(&context);
    ASSERT_GE(context.getOps().size(), 4u);
    EXPECT_EQ(context.getOps()[3].rect, CRect(0, 50, 10, 60));

    // A radius that leaves no room maps every point to 0 instead of dividing by zero.
    auto cramped = make(false);
    cramped->setRoundRectRadius(200);
    CPoint p(50, 50);
    cramped->onMouseDown(p, CButtonState(kLButton));
    EXPECT_FLOAT_EQ(cramped->getValue(), 0.f);
}

} // namespace
