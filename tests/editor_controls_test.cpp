// The framework's knob and sliders: the filmstrip frame and the handle and bar they draw for a
// value, and the begin / value / end sequences that mouse gestures produce.
#include "KnobSb.h"
#include "SliderSb.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace VSTGUI;
using Steinberg::Vst::Vodu2VST3::CHorizontalSliderSb;
using Steinberg::Vst::Vodu2VST3::CKnobSb;
using Steinberg::Vst::Vodu2VST3::CVerticalSliderSb;

namespace {

// One log of what the control tells its listener and what the frame tells the editor.
struct Gestures : IControlListener, VSTGUIEditorInterface {
    // Tests the framework's knob and sliders, drawing them into a recording context and driving
    // them with mouse events through a frame. Gestures acts as both the controls' listener and the
    // frame's editor, so control begin/value/end calls and host begin/end calls land in one log in
    // the order they occur. drawnOffset draws a control and returns the offset of the single
    // bitmap it drew. makeKnob builds a knob with tag 7 at (10, 10, 50, 50). KnobInFrame puts such
    // a knob into a frame whose editor is the log. The drawing tests check filmstrip frames,
    // handle positions and value bars. The mouse tests check that every begin is matched by one
    // end, including when the control leaves mid-drag. The log holds one string per call, in
    // arrival order.
    std::vector<std::string> log;
    void valueChanged(CControl* c) override
    {
        char b[48];
        // Two decimals let a drag's value compare as text, such as 0.35.
        std::snprintf(b, sizeof(b), "value %d %.2f", c->getTag(), c->getValue());
        log.push_back(b);
    }
    void controlBeginEdit(CControl* c) override { log.push_back("begin " + std::to_string(c->getTag())); }
    void controlEndEdit(CControl* c) override { log.push_back("end " + std::to_string(c->getTag())); }
    void beginEdit(int32_t i) override { log.push_back("host begin " + std::to_string(i)); }
    void endEdit(int32_t i) override { log.push_back("host end " + std::to_string(i)); }
    int32_t getKnobMode() const override { return kLinearMode; }
};

// The offset of the one bitmap a control drew.
CPoint drawnOffset(CControl& control)
{
    CRecordingDrawContext ctx(CRect(0, 0, 400, 400));
    control.draw(&ctx);
    EXPECT_EQ(ctx.getOps().size(), 1u);
    // Without exactly one bitmap, the function returns (-1, -1) instead of reading an empty list,
    // so the comparison fails.
    return ctx.getOps().empty() ? CPoint(-1, -1) : ctx.getOps()[0].offset;
}

CKnobSb* makeKnob(CBitmap* strip, int frames, double frameHeight, bool switchMode,
                  IControlListener* listener = nullptr)
{
    return new CKnobSb(CRect(10, 10, 50, 50), listener, 7, frames, frameHeight, strip,
                       CPoint(0, 0), switchMode);
}

// A knob of 31 frames in a frame whose editor asks for linear knobs.
class KnobInFrame : public ::testing::Test {
protected:
    // g and strip are declared before frame and knob, so both exist when the frame and the knob
    // are built.
    KnobInFrame() { frame->addView(knob); }
    Gestures g;
    SharedPointer<CBitmap> strip = owned(new CBitmap(40, 31 * 40));
    SharedPointer<CFrame> frame = owned(new CFrame(CRect(0, 0, 200, 200), &g));
    CKnobSb* knob = makeKnob(strip, 31, 40, false, &g);
};

} // namespace

TEST(KnobSb, DrawsTheFilmstripFrameOfItsValue)
{
    auto strip = owned(new CBitmap(40, 31 * 40));
    struct Case {
        float value;
        bool inverse;
        CCoord top; // of the frame drawn
    } cases[] = {
        {0.f, false, 0},   {0.5f, false, 600}, {1.f, false, 1200}, // frames 0, 15, 30
        {1.f, true, 0},    {0.f, true, 1200},  {0.5f, true, 600},
        {0.51f, false, 600}, // floor(0.51 * 1200) = 612, snapped to the top of frame 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.inverse ? " inverse" : ""));
        auto knob = owned(makeKnob(strip, 31, 40, false));
        knob->setInverseBitmap(c.inverse);
        knob->setValue(c.value);
        EXPECT_EQ(drawnOffset(*knob), CPoint(0, c.top));
        // Drawing leaves the control not dirty.
        EXPECT_FALSE(knob->isDirty());
    }
    // Drawn into the whole view rectangle with alpha 1.
    auto knob = owned(makeKnob(strip, 31, 40, false));
    CRecordingDrawContext ctx(CRect(0, 0, 400, 400));
    knob->draw(&ctx);
    ASSERT_EQ(ctx.getOps().size(), 1u);
    EXPECT_EQ(ctx.getOps()[0].rect, CRect(10, 10, 50, 50));
    EXPECT_EQ(ctx.getOps()[0].alpha, 1.f);
}

TEST(KnobSb, SwitchModeDrawsTheRoundedValueAndKeepsTheValue)
{
    auto strip = owned(new CBitmap(40, 2 * 40));
    // 0.49 draws frame 0 and 0.5 draws frame 1, while getValue still returns the unrounded value.
    for (auto [value, top] : {std::pair<float, CCoord>{0.49f, 0}, {0.5f, 40}, {0.f, 0}, {1.f, 40}}) {
        SCOPED_TRACE(value);
        auto knob = owned(makeKnob(strip, 2, 40, true));
        EXPECT_TRUE(knob->getSwitchMode());
        EXPECT_EQ(knob->getSwitchScale(), 1.f);
        knob->setValue(value);
        EXPECT_EQ(drawnOffset(*knob), CPoint(0, top));
        EXPECT_EQ(knob->getValue(), value);
    }
}

TEST(KnobSb, OddStripsDrawTheTopOfTheStrip)
{
    auto strip = owned(new CBitmap(40, 80));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int frames;
        double frameHeight;
    } cases[] = {
        {"frame height 0.5", 31, 0.5},     {"frame height 0.999", 31, 0.999},
        {"frame height 0", 31, 0.},        {"negative frame height", 31, -40.},
        {"frame height NaN", 31, nan},     {"huge frame height", 31, 1e300},
        {"no frames", 0, 40.},             {"negative frames", -3, 40.},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (float value : {0.f, 0.5f, 1.f}) {
            auto knob = owned(makeKnob(strip, c.frames, c.frameHeight, false));
            knob->setValue(value);
            EXPECT_EQ(drawnOffset(*knob), CPoint(0, 0));
        }
    }
    // A strip of many frames still snaps without overflowing.
    auto many = owned(makeKnob(strip, 2000000, 3000., false));
    many->setValue(1.f);
    // 3000·1999999 is about 6e9, beyond a 32-bit int, yet the last frame's offset comes out exact.
    EXPECT_EQ(drawnOffset(*many), CPoint(0, 3000. * 1999999));
}

TEST_F(KnobInFrame, ADragIsOneFramedEdit)
{
    knob->setValue(0.25f);

    CPoint p(30, 30);
    frame->onMouseDown(p, CButtonState(kLButton));
    EXPECT_TRUE(knob->isDragActive());
    CPoint up(30, 10); // 20 pixels up in linear mode: +0.1
    frame->onMouseMoved(up, CButtonState(kLButton));
    frame->onMouseUp(up, CButtonState(kLButton));
    EXPECT_FALSE(knob->isDragActive());
    // The control's begin comes before the host's begin, and the host's end comes before the
    // control's end.
    const std::vector<std::string> want = {"begin 7", "host begin 7", "value 7 0.35", "host end 7",
                                           "end 7"};
    EXPECT_EQ(g.log, want);
}

TEST_F(KnobInFrame, PressesAndReleasesAreHandledAndEditsStayBalanced)
{
    CPoint p(30, 30);

    // A release without a press ends nothing.
    EXPECT_EQ(knob->onMouseUp(p, CButtonState(kLButton)), kMouseEventHandled);
    // A press with a button the knob does not edit with is still handled: the moves and the
    // release come to the knob, and nothing is edited.
    EXPECT_EQ(frame->onMouseDown(p, CButtonState(kRButton)), kMouseEventHandled);
    // After the press, the frame routes the move and the release to the knob.
    EXPECT_EQ(frame->getMouseDownView(), knob);
    CPoint moved(30, 0);
    frame->onMouseMoved(moved, CButtonState(kRButton));
    EXPECT_EQ(frame->onMouseUp(moved, CButtonState(kRButton)), kMouseEventHandled);
    EXPECT_TRUE(g.log.empty());

    // A second press during a drag starts no second edit; one release ends the one edit.
    knob->onMouseDown(p, CButtonState(kLButton));
    knob->onMouseDown(p, CButtonState(kLButton));
    knob->onMouseUp(p, CButtonState(kLButton));
    // The second release finds no open edit and logs nothing.
    knob->onMouseUp(p, CButtonState(kLButton));
    EXPECT_FALSE(knob->isEditing());
    const std::vector<std::string> once = {"begin 7", "host begin 7", "host end 7", "end 7"};
    EXPECT_EQ(g.log, once);

    // Taken out of its frame mid-drag: the edit ends before the knob goes.
    g.log.clear();
    frame->onMouseDown(p, CButtonState(kLButton));
    frame->removeView(knob);
    // Removal logs the same host end and end pair as a completed press and release.
    EXPECT_EQ(g.log, once);
}

TEST(KnobSb, AFrameClosedMidDragEndsTheEdit)
{
    Gestures g;
    auto strip = owned(new CBitmap(40, 31 * 40));
    auto* frame = new CFrame(CRect(0, 0, 200, 200), &g);
    frame->addView(makeKnob(strip, 31, 40, false, &g));
    CPoint p(30, 30);
    frame->onMouseDown(p, CButtonState(kLButton));
    // Closing the frame with the button still down must close the edit opened by the press.
    frame->close();
    const std::vector<std::string> want = {"begin 7", "host begin 7", "host end 7", "end 7"};
    EXPECT_EQ(g.log, want);
}

TEST(KnobSb, AVstguiCopyIsAPlainAnimatedKnob)
{
    auto strip = owned(new CBitmap(40, 2 * 40));
    auto knob = owned(makeKnob(strip, 2, 40, true));
    // The copy is a CAnimKnob but not a CKnobSb.
    auto copy = owned(static_cast<CView*>(knob->newCopy()));
    EXPECT_NE(dynamic_cast<CAnimKnob*>(copy.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CKnobSb*>(copy.get()), nullptr);
}

// Horizontal: 100 wide, handle 10 wide travelling 90 pixels; vertical: 100 high, handle 10 high.
TEST(SliderSb, TheHandleSitsAtTheValueInWholePixels)
{
    auto handle = owned(new CBitmap(10, 10));
    struct Case {
        bool vertical;
        int32_t style;
        float value;
        CCoord start; // left or top of the handle
    } cases[] = {
        {false, kLeft, 0.5f, 45},   {false, kLeft, 1.f, 90},    {false, kLeft, 0.f, 0},
        {false, kRight, 0.f, 90},   {false, kRight, 1.f, 0},    {false, kLeft, 0.5055f, 45},
        {false, kLeft, 0.9999f, 89}, // floor(89.991)
        {true, kBottom, 0.f, 90},   {true, kBottom, 0.25f, 67}, // floor(0.75 * 90) = 67
        {true, kTop, 0.25f, 22},    {true, kTop, 1.f, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.vertical ? " vertical " : " horizontal ") +
                     std::to_string(c.style));
        SharedPointer<CSlider> slider;
        if (c.vertical)
            slider = owned<CSlider>(new CVerticalSliderSb(CRect(0, 0, 10, 100), nullptr, 1, 0, 90,
                                                          handle, nullptr, CPoint(0, 0), c.style));
        else
            slider = owned<CSlider>(new CHorizontalSliderSb(CRect(0, 0, 100, 10), nullptr, 1, 0,
                                                            90, handle, nullptr, CPoint(0, 0),
                                                            c.style));
        slider->setValue(c.value);
        CRecordingDrawContext ctx(CRect(0, 0, 400, 400));
        slider->draw(&ctx);
        ASSERT_EQ(ctx.getOps().size(), 1u);
        const CRect want = c.vertical ? CRect(0, c.start, 10, c.start + 10)
                                      : CRect(c.start, 0, c.start + 10, 10);
        EXPECT_EQ(ctx.getOps()[0].rect, want);
        EXPECT_EQ(ctx.getOps()[0].offset, CPoint(0, 0));
        // As with the knob, drawing clears the dirty flag.
        EXPECT_FALSE(slider->isDirty());
    }
}

TEST(SliderSb, TheValueBarIsDrawnAntiAliasedAtEverySize)
{
    struct Case {
        int32_t drawStyle;
        float value;
        CRect bar;
    } cases[] = {
        {CSlider::kDrawValue | CSlider::kDrawValueFromCenter, 0.25f, CRect(25, 0, 50, 20)},
        {CSlider::kDrawValue | CSlider::kDrawValueFromCenter, 0.75f, CRect(50, 0, 75, 20)},
        {CSlider::kDrawValue | CSlider::kDrawValueFromCenter | CSlider::kDrawInverted, 0.25f,
         CRect(50, 0, 75, 20)},
        {CSlider::kDrawValue, 0.f, CRect(0, 0, 0, 20)}, // zero width, still filled
        {CSlider::kDrawValue, 0.375f, CRect(0, 0, 37.5, 20)},
        {CSlider::kDrawValue | CSlider::kDrawInverted, 0.375f, CRect(62.5, 0, 100, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.drawStyle) + " " + std::to_string(c.value));
        auto slider = owned(new CHorizontalSliderSb(CRect(0, 0, 100, 20), nullptr, 1, 0, 90,
                                                    nullptr, nullptr, CPoint(0, 0), kLeft));
        slider->setDrawStyle(c.drawStyle);
        slider->setValueColor(kRedCColor);
        slider->setValue(c.value);
        CRecordingDrawContext ctx(CRect(0, 0, 400, 400));
        slider->draw(&ctx);
        ASSERT_EQ(ctx.getOps().size(), 1u);
        const CRecordingDrawContext::Op& bar = ctx.getOps()[0];
        EXPECT_EQ(bar.rect, c.bar);
        EXPECT_EQ(bar.style, kDrawFilled);
        EXPECT_EQ(bar.fillColor, kRedCColor);
        EXPECT_EQ(bar.drawMode, CDrawMode(kAntiAliasing));
    }

    // Vertical, from the bottom; with frame and back: the view filled and stroked (aliased) and
    // the bar inside the frame.
    auto handle = owned(new CBitmap(10, 10));
    auto vertical = owned(new CVerticalSliderSb(CRect(5, 5, 25, 105), nullptr, 1, 5, 95, handle,
                                                nullptr, CPoint(0, 0), kBottom));
    vertical->setDrawStyle(CSlider::kDrawFrame | CSlider::kDrawBack | CSlider::kDrawValue);
    vertical->setValue(0.5f);
    CRecordingDrawContext ctx(CRect(0, 0, 400, 400));
    vertical->draw(&ctx);
    // Three operations: the view's back and frame, the value bar, then the handle bitmap.
    ASSERT_EQ(ctx.getOps().size(), 3u);
    EXPECT_EQ(ctx.getOps()[0].rect, CRect(5, 5, 25, 105));
    EXPECT_EQ(ctx.getOps()[0].style, kDrawFilledAndStroked);
    EXPECT_EQ(ctx.getOps()[0].drawMode, CDrawMode(kAliasing));
    // The bar sits one pixel inside the frame, from 6 to 24 across. Half of the 98-pixel inner
    // height, measured up from 104, ends at 55.
    EXPECT_EQ(ctx.getOps()[1].rect, CRect(6, 55, 24, 104));
    EXPECT_EQ(ctx.getOps()[1].drawMode, CDrawMode(kAntiAliasing));
    EXPECT_EQ(ctx.getOps()[2].kind, "bitmap");
    // The handle top is 5 + floor(0.5·90) = 50, with the 10-wide bitmap between x = 10 and x = 20.
    EXPECT_EQ(ctx.getOps()[2].rect, CRect(10, 50, 20, 60));
}

TEST(SliderSb, ACopyIsASliderOfTheSameClass)
{
    auto handle = owned(new CBitmap(10, 10));
    auto vertical = owned(new CVerticalSliderSb(CRect(0, 0, 10, 100), nullptr, 3, 0, 90, handle,
                                                nullptr, CPoint(0, 0), kBottom));
    vertical->setDrawStyle(CSlider::kDrawValue);
    vertical->setValue(0.25f);
    auto copy = owned(static_cast<CView*>(vertical->newCopy()));
    auto* v = dynamic_cast<CVerticalSliderSb*>(copy.get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getTag(), 3);
    EXPECT_EQ(v->getValue(), 0.25f);
    EXPECT_EQ(v->getDrawStyle(), CSlider::kDrawValue);
    // The copy points to the same handle bitmap.
    EXPECT_EQ(v->getHandle(), handle.get());
    EXPECT_FALSE(v->getSwitchMode());
    EXPECT_EQ(v->getSwitchScale(), 1.f);
    EXPECT_FALSE(v->isDragActive());

    auto horizontal = owned(new CHorizontalSliderSb(CRect(0, 0, 100, 10), nullptr, 4, 0, 90,
                                                    handle, nullptr, CPoint(0, 0), kLeft));
    auto hcopy = owned(static_cast<CView*>(horizontal->newCopy()));
    EXPECT_NE(dynamic_cast<CHorizontalSliderSb*>(hcopy.get()), nullptr);
}

TEST(SliderSb, AClickAndDragIsOneFramedEdit)
{
    Gestures g;
    auto handle = owned(new CBitmap(10, 10));
    auto frame = owned(new CFrame(CRect(0, 0, 200, 200), &g));
    auto* slider = new CHorizontalSliderSb(CRect(0, 0, 100, 10), &g, 5, 0, 90, handle, nullptr,
                                           CPoint(0, 0), kLeft);
    frame->addView(slider);
    // Centring the handle under x = 50 puts its left edge at 45 of 90, which is 0.5.
    CPoint mid(50, 5); // the handle's centre goes under the mouse: 0.5
    EXPECT_EQ(frame->onMouseDown(mid, CButtonState(kLButton)), kMouseEventHandled);
    // At x = 95 the left edge is 90 of 90, which gives 1.00.
    CPoint end(95, 5);
    frame->onMouseMoved(end, CButtonState(kLButton));
    EXPECT_EQ(frame->onMouseUp(end, CButtonState(kLButton)), kMouseEventHandled);
    const std::vector<std::string> want = {"begin 5", "host begin 5", "value 5 0.50",
                                           "value 5 1.00", "host end 5", "end 5"};
    EXPECT_EQ(g.log, want);

    // A release without a press, and a right-button press: handled, nothing edited.
    g.log.clear();
    EXPECT_EQ(slider->onMouseUp(end, CButtonState(kLButton)), kMouseEventHandled);
    EXPECT_EQ(slider->onMouseDown(mid, CButtonState(kRButton)), kMouseEventHandled);
    EXPECT_EQ(slider->onMouseUp(mid, CButtonState(kRButton)), kMouseEventHandled);
    // The stray release and the right-button press and release are all handled and log nothing.
    EXPECT_TRUE(g.log.empty());

    // Removed mid-drag: the edit ends.
    frame->onMouseDown(mid, CButtonState(kLButton));
    frame->removeView(slider);
    // Removal mid-drag must end with host end followed by end.
    ASSERT_GE(g.log.size(), 2u);
    EXPECT_EQ(g.log.back(), "end 5");
    EXPECT_EQ(g.log[g.log.size() - 2], "host end 5");
}
