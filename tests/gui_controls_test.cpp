// Control semantics of the GUI layer that the editor code depends on.
#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace VSTGUI;

namespace {

// Records listener calls as text: "begin 3", "value 3 0.5", "end 3", "tagwill 3", "tagdid 4".
struct Recorder : IControlListener {
    // Each entry is one listener call as text, in arrival order; the tests compare whole vectors,
    // so both the order and the count of calls matter.
    std::vector<std::string> calls;
    // Reads the tag and value during the call, so the entry shows the value after the change;
    // std::to_string prints six decimals, which is why expected entries are built with val().
    void valueChanged(CControl* c) override
    {
        calls.push_back("value " + std::to_string(c->getTag()) + " " + std::to_string(c->getValue()));
    }
    void controlBeginEdit(CControl* c) override { calls.push_back("begin " + std::to_string(c->getTag())); }
    void controlEndEdit(CControl* c) override { calls.push_back("end " + std::to_string(c->getTag())); }
    // The tag is read inside each callback, so tagwill records the old tag and tagdid the new one;
    // a setTag from 3 to 4 logs "tagwill 3" then "tagdid 4".
    void controlTagWillChange(CControl* c) override { calls.push_back("tagwill " + std::to_string(c->getTag())); }
    void controlTagDidChange(CControl* c) override { calls.push_back("tagdid " + std::to_string(c->getTag())); }
};

// Passed to a CFrame as its editor: the frame's controls forward begin and end edits here by tag,
// and getKnobMode answers with knobMode, which starts at -1 until a test sets it.
struct EditorLog : VSTGUIEditorInterface {
    std::vector<std::string> calls;
    int32_t knobMode = -1;
    void beginEdit(int32_t i) override { calls.push_back("editor begin " + std::to_string(i)); }
    void endEdit(int32_t i) override { calls.push_back("editor end " + std::to_string(i)); }
    int32_t getKnobMode() const override { return knobMode; }
};

// Formats an expected value exactly as Recorder formats getValue(), so val(0.6f) gives the same
// six decimals the log holds.
std::string val(float v) { return std::to_string(v); }

} // namespace

// A fresh control has value 0, old value 1, default 0.5 and range 0 to 1; setValue clamps into the
// range, and after setMax(4) a normalized 0.25 becomes 0 + 0.25 * 4 = 1, which normalizes back to
// 1 / 4 = 0.25.
TEST(GuiControl, StartsWithVstguiDefaultsAndClamps)
{
    auto c = owned(new CControl(CRect(0, 0, 10, 10)));
    EXPECT_EQ(c->getValue(), 0.f);
    EXPECT_EQ(c->getOldValue(), 1.f);
    EXPECT_EQ(c->getDefaultValue(), 0.5f);
    EXPECT_EQ(c->getMin(), 0.f);
    EXPECT_EQ(c->getMax(), 1.f);
    EXPECT_TRUE(c->isDirty()); // old value 1 differs from value 0
    c->setValue(3.f);
    EXPECT_EQ(c->getValue(), 1.f);
    c->setValue(-2.f);
    EXPECT_EQ(c->getValue(), 0.f);
    c->setMax(4.f);
    c->setValueNormalized(0.25f);
    EXPECT_EQ(c->getValue(), 1.f);
    EXPECT_EQ(c->getValueNormalized(), 0.25f);
}

// setDirty(false) copies the value into the old value, and from then on dirtiness comes from
// comparing the two: 0.4 against 0.3 is dirty, back at 0.3 it is clean again.
TEST(GuiControl, SetDirtyFalseCopiesValueIntoOldValue)
{
    auto c = owned(new CControl(CRect(0, 0, 10, 10)));
    c->setValue(0.3f);
    c->setDirty(false);
    EXPECT_EQ(c->getOldValue(), 0.3f);
    EXPECT_FALSE(c->isDirty());
    c->setValue(0.4f);
    EXPECT_TRUE(c->isDirty());
    c->setValue(0.3f);
    EXPECT_FALSE(c->isDirty());
    // setDirty(true) sets a separate flag, so the control reads dirty even though value and old
    // value match; invalid() then clears that flag too.
    c->setDirty(true); // the view's own flag
    EXPECT_TRUE(c->isDirty());
    c->invalid(); // invalidation clears the dirty state
    EXPECT_FALSE(c->isDirty());
}

// Begin and end edits nest by count: only the outermost begin and the end that brings the count
// back to zero reach the listener and the editor, and an end with nothing open is dropped, so the
// count never goes below zero.
TEST(GuiControl, BeginEndEditNestsAndNeverGoesBelowZero)
{
    Recorder rec;
    EditorLog editor;
    auto frame = owned(new CFrame(CRect(0, 0, 100, 100), &editor));
    // Created with new and handed to addView, so the frame holds the control; the owned frame
    // releases it when the test ends.
    auto* c = new CControl(CRect(0, 0, 10, 10), &rec, 7);
    frame->addView(c);
    c->endEdit(); // nothing open: ignored
    EXPECT_TRUE(rec.calls.empty());
    c->beginEdit();
    c->beginEdit();
    EXPECT_TRUE(c->isEditing());
    c->endEdit();
    EXPECT_TRUE(c->isEditing());
    c->endEdit();
    EXPECT_FALSE(c->isEditing());
    c->endEdit();
    c->beginEdit();
    c->endEdit();
    const std::vector<std::string> want = {"begin 7", "end 7", "begin 7", "end 7"};
    EXPECT_EQ(rec.calls, want);
    const std::vector<std::string> wantEditor = {"editor begin 7", "editor end 7",
                                                 "editor begin 7", "editor end 7"};
    EXPECT_EQ(editor.calls, wantEditor);
}

TEST(GuiControl, SetTagTellsTheListenerAroundTheChange)
{
    Recorder rec;
    auto c = owned(new CControl(CRect(0, 0, 10, 10), &rec, 3));
    // One setTag produces exactly two calls, around the change.
    c->setTag(4);
    const std::vector<std::string> want = {"tagwill 3", "tagdid 4"};
    EXPECT_EQ(rec.calls, want);
}

// Each pair is packed into one float and unpacked again; x comes back within 1e-6, y only to about
// 0.001 near x = 1.
TEST(GuiXYPad, PacksAndUnpacksAsVstgui)
{
    struct Case {
        float x, y;
    };
    for (const Case& c : {Case{0.f, 0.f}, Case{0.5f, 0.5f}, Case{0.5f, 0.75f}, Case{0.25f, 1.f},
                          Case{1.f, 0.f}, Case{0.123f, 0.456f}, Case{0.999f, 0.001f}}) {
        // The expected packing of (0.5, 0.75) is 0.5 + 0.000075, so y rides beside x scaled by
        // 1e-4; float steps near 1 are about 1.2e-7, and dividing that by 1e-4 leaves y about
        // 1.2e-3, inside the 1.5e-3 tolerance.
        const float v = CXYPad::calculateValue(c.x, c.y);
        float x = -1.f, y = -1.f;
        CXYPad::calculateXY(v, x, y);
        EXPECT_NEAR(x, c.x, 1e-6) << c.x << "," << c.y;
        // y loses precision as x grows: about 0.001 at x = 1.
        EXPECT_NEAR(y, c.y, c.x >= 0.9f ? 1.5e-3 : 1e-6) << c.x << "," << c.y;
    }
    EXPECT_EQ(CXYPad::calculateValue(0.5f, 0.75f), 0.5f + 0.000075f);
    // The pad's range stays at 0 to 2 whatever setMin and setMax are asked for, since the packed
    // value goes above 1 once x reaches 1.
    auto pad = owned(new CXYPad(CRect(0, 0, 100, 100)));
    EXPECT_EQ(pad->getMax(), 2.f);
    pad->setMax(1.f);
    pad->setMin(0.5f);
    EXPECT_EQ(pad->getMax(), 2.f);
    EXPECT_EQ(pad->getMin(), 0.f);
}

// The round-rect radius insets the usable area by half the radius per side: 110 wide with radius
// 10 leaves 5 to 105, so the press at 10 + 5 + 50 is 50 of 100 pixels in, x 0.5, and 25 pixels
// down gives y 0.25.
TEST(GuiXYPad, DragMapsThroughTheRoundRectRadius)
{
    Recorder rec;
    auto frame = owned(new CFrame(CRect(0, 0, 200, 200), nullptr));
    auto* pad = new CXYPad(CRect(10, 10, 120, 120)); // 110 x 110
    pad->setRoundRectRadius(10);
    pad->setListener(&rec);
    frame->addView(pad);
    CPoint p(10 + 5 + 50, 10 + 5 + 25); // x = 0.5, y = 0.25
    EXPECT_EQ(frame->onMouseDown(p, CButtonState(kLButton)), kMouseEventHandled);
    float x, y;
    CXYPad::calculateXY(pad->getValue(), x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.25f);
    // Far beyond the right and above the top the drag clamps to x 1 and y 0; this plain pad does
    // not flip y.
    CPoint beyond(500, -40);
    frame->onMouseMoved(beyond, CButtonState(kLButton));
    CXYPad::calculateXY(pad->getValue(), x, y);
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_FLOAT_EQ(y, 0.f);
    frame->onMouseUp(beyond, CButtonState(kLButton));
    EXPECT_FALSE(pad->isEditing());
    // Begin, two values and end; the pad was built without a tag, so every entry carries -1.
    ASSERT_EQ(rec.calls.size(), 4u);
    EXPECT_EQ(rec.calls.front(), "begin -1");
    EXPECT_EQ(rec.calls.back(), "end -1");
}

// With no bitmap the height of one image is the view's own height, 30 - 10 = 20.
TEST(GuiKickButton, PressMoveReleaseSequenceAndGeometry)
{
    Recorder rec;
    auto frame = owned(new CFrame(CRect(0, 0, 100, 100), nullptr));
    auto* button = new CKickButton(CRect(10, 10, 40, 30), &rec, 5, nullptr);
    frame->addView(button);
    EXPECT_EQ(button->getHeightOfOneImage(), 20);

    CPoint right(5, 5);
    EXPECT_EQ(frame->onMouseDown(right, CButtonState(kRButton)), kMouseEventNotHandled);

    // All four edges count as inside: (40, 30) keeps the button at 1, one pixel further right
    // drops it to 0, and the expected log holds exactly one value 1 and one value 0 between begin
    // and end.
    CPoint in(10, 10); // the top-left edge counts as inside
    EXPECT_EQ(frame->onMouseDown(in, CButtonState(kLButton)), kMouseEventHandled);
    EXPECT_EQ(button->getValue(), 1.f);
    CPoint edge(40, 30); // right and bottom edges too
    frame->onMouseMoved(edge, CButtonState(kLButton));
    EXPECT_EQ(button->getValue(), 1.f);
    CPoint out(41, 30);
    frame->onMouseMoved(out, CButtonState(kLButton));
    EXPECT_EQ(button->getValue(), 0.f);
    frame->onMouseMoved(edge, CButtonState(kLButton));
    frame->onMouseUp(edge, CButtonState(kLButton));
    EXPECT_EQ(button->getValue(), 0.f);
    const std::vector<std::string> want = {"begin 5", "value 5 " + val(1.f), "value 5 " + val(0.f),
                                           "end 5"};
    EXPECT_EQ(rec.calls, want);
}

// A 40-pixel bitmap on a 20-pixel button holds two images; value 0 draws from offset 0 and value 1
// from offset 20.
TEST(GuiKickButton, DrawsTheSecondImageAtMax)
{
    auto bitmap = owned(new CBitmap(30, 40));
    auto button = owned(new CKickButton(CRect(0, 0, 30, 20), nullptr, 0, bitmap, CPoint(0, 0)));
    CRecordingDrawContext ctx(CRect(0, 0, 100, 100));
    button->draw(&ctx);
    button->setValue(1.f);
    button->draw(&ctx);
    ASSERT_EQ(ctx.getOps().size(), 2u);
    EXPECT_EQ(ctx.getOps()[0].offset, CPoint(0, 0));
    EXPECT_EQ(ctx.getOps()[1].offset, CPoint(0, 20));
}

// The handle's left edge is the value times the 90-pixel travel: 0.5 gives 45, 1 gives 90; kRight
// counts from the other end, so 0 lands at 90.
TEST(GuiSlider, HandleGeometryFollowsValueAndStyle)
{
    // Handle 10 wide, travel 90 in a slider 100 wide: value 0.5 puts the handle at 45..55.
    auto handle = owned(new CBitmap(10, 20));
    struct Case {
        float value;
        int32_t style;
        CCoord left;
    };
    for (const Case& c : {Case{0.5f, kLeft | kHorizontal, 45}, Case{1.f, kLeft | kHorizontal, 90},
                          Case{0.f, kLeft | kHorizontal, 0}, Case{0.f, kRight | kHorizontal, 90}}) {
        auto slider = owned(new CSlider(CRect(0, 0, 100, 20), nullptr, 0, 0, 90, handle, nullptr,
                                        CPoint(0, 0), c.style));
        slider->setValue(c.value);
        CRecordingDrawContext ctx(CRect(0, 0, 200, 200));
        slider->draw(&ctx);
        ASSERT_EQ(ctx.getOps().size(), 1u);
        EXPECT_EQ(ctx.getOps()[0].rect, CRect(c.left, 0, c.left + 10, 20)) << c.value << " " << c.style;
    }
}

// The mouse at 10 + 5 + 40 sits half a handle plus half of the 80-pixel travel past y 10 and reads
// as 0.5; above the top it clamps to 1, because the origin is at the bottom.
TEST(GuiSlider, FreeClickPutsTheHandleCentreUnderTheMouse)
{
    Recorder rec;
    auto handle = owned(new CBitmap(20, 10));
    auto frame = owned(new CFrame(CRect(0, 0, 200, 200), nullptr));
    // Vertical, origin at the bottom: travel 80 pixels from y 10.
    auto* slider = new CVerticalSlider(CRect(50, 10, 70, 100), &rec, 2, 10, 90, handle, nullptr);
    frame->addView(slider);
    CPoint mid(60, 10 + 5 + 40);
    frame->onMouseDown(mid, CButtonState(kLButton));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
    CPoint top(60, 0);
    frame->onMouseMoved(top, CButtonState(kLButton));
    EXPECT_FLOAT_EQ(slider->getValue(), 1.f);
    frame->onMouseUp(top, CButtonState(kLButton));
    EXPECT_FALSE(slider->isEditing());
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.front(), "begin 2");
    EXPECT_EQ(rec.calls.back(), "end 2");
}

// A strip of 31 frames, 40 pixels each: 0 draws frame 0, 0.5 frame 15 at offset 600, 1 frame 30 at
// offset 1200; with the inverse bitmap, 1 draws frame 0 again.
TEST(GuiAnimKnob, DrawsTheFrameOfItsValue)
{
    auto strip = owned(new CBitmap(40, 31 * 40));
    auto knob = owned(new CAnimKnob(CRect(0, 0, 40, 40), nullptr, 0, 31, 40, strip));
    CRecordingDrawContext ctx(CRect(0, 0, 100, 100));
    for (float v : {0.f, 0.5f, 1.f}) {
        knob->setValue(v);
        knob->draw(&ctx);
    }
    knob->setInverseBitmap(true);
    knob->setValue(1.f);
    knob->draw(&ctx);
    ASSERT_EQ(ctx.getOps().size(), 4u);
    EXPECT_EQ(ctx.getOps()[0].offset.y, 0);
    EXPECT_EQ(ctx.getOps()[1].offset.y, 600);
    EXPECT_EQ(ctx.getOps()[2].offset.y, 1200);
    EXPECT_EQ(ctx.getOps()[3].offset.y, 0);
}

// The knob mode comes from the frame's editor; in linear mode 200 pixels cover the whole range, so
// moving up 50 pixels from 0.25 adds 50 / 200 = 0.25, giving 0.5.
TEST(GuiKnob, LinearModeUsesTwoHundredPixelsAndTheFramesKnobMode)
{
    EditorLog editor;
    editor.knobMode = kLinearMode;
    auto frame = owned(new CFrame(CRect(0, 0, 300, 300), &editor));
    auto* knob = new CKnob(CRect(100, 100, 140, 140), nullptr, 1, nullptr, nullptr);
    frame->addView(knob);
    knob->setValue(0.25f);
    CPoint p(120, 120);
    frame->onMouseDown(p, CButtonState(kLButton));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f); // linear: a press alone changes nothing
    CPoint up(120, 70);
    frame->onMouseMoved(up, CButtonState(kLButton));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    frame->onMouseUp(up, CButtonState(kLButton));
    EXPECT_FALSE(knob->isEditing());
    EXPECT_EQ(frame->getKnobMode(), kLinearMode);
}

// Ten LEDs give a decrease step of 1 / 10; after showing 1 and being set to 0, each draw lowers
// the shown level, kept as the old value, by one step: 0.9, 0.8, 0.7.
TEST(GuiVuMeter, FallsByTheDecreaseStepPerRedraw)
{
    auto on = owned(new CBitmap(10, 100));
    auto meter = owned(new CVuMeter(CRect(0, 0, 10, 100), on, nullptr, 10, kVertical));
    EXPECT_FLOAT_EQ(meter->getDecreaseStepValue(), 0.1f);
    CRecordingDrawContext ctx(CRect(0, 0, 100, 100));
    meter->setValue(1.f);
    meter->draw(&ctx);
    meter->setValue(0.f);
    std::vector<float> shown;
    for (int i = 0; i < 3; ++i) {
        meter->draw(&ctx);
        shown.push_back(meter->getOldValue());
    }
    EXPECT_NEAR(shown[0], 0.9f, 1e-6);
    EXPECT_NEAR(shown[1], 0.8f, 1e-6);
    EXPECT_NEAR(shown[2], 0.7f, 1e-6);
    // setDirty(false) leaves the shown level alone; idle keeps invalidating while it falls.
    meter->setDirty(false);
    EXPECT_NEAR(meter->getOldValue(), 0.7f, 1e-6);
}

// The old value is set to 0 first so the draw shows the new level of 0.4; the off bitmap fills 0
// to 60, then the on bitmap fills 60 to 100 drawn from its own offset 60, so each bitmap shows the
// rows that belong there.
TEST(GuiVuMeter, CutsTheOnBitmapAtTheLevel)
{
    // Vertical, 10 LEDs, 100 pixels, level 0.4: the top 60 pixels show the off bitmap.
    auto on = owned(new CBitmap(10, 100));
    auto off = owned(new CBitmap(10, 100));
    auto meter = owned(new CVuMeter(CRect(0, 0, 10, 100), on, off, 10, kVertical));
    meter->setOldValue(0.f);
    meter->setValue(0.4f);
    CRecordingDrawContext ctx(CRect(0, 0, 100, 100));
    meter->draw(&ctx);
    ASSERT_EQ(ctx.getOps().size(), 2u);
    EXPECT_EQ(ctx.getOps()[0].bitmap, off.get());
    EXPECT_EQ(ctx.getOps()[0].rect, CRect(0, 0, 10, 60));
    EXPECT_EQ(ctx.getOps()[1].bitmap, on.get());
    EXPECT_EQ(ctx.getOps()[1].rect, CRect(0, 60, 10, 100));
    EXPECT_EQ(ctx.getOps()[1].offset, CPoint(0, 60));
}

// The button sits at 10, 10 inside a container at 50, 50, so in the frame it covers 60 to 80 and
// the press at 65 hits it; later moves and the release go to that button wherever the mouse is.
TEST(GuiFrame, CapturesTheMouseForThePressedView)
{
    Recorder rec;
    auto frame = owned(new CFrame(CRect(0, 0, 200, 200), nullptr));
    auto* container = new CViewContainer(CRect(50, 50, 150, 150));
    frame->addView(container);
    auto* button = new CKickButton(CRect(10, 10, 30, 30), &rec, 9, nullptr);
    container->addView(button);
    CPoint p(65, 65); // inside the button, in frame coordinates
    frame->onMouseDown(p, CButtonState(kLButton));
    EXPECT_EQ(button->getValue(), 1.f);
    CPoint far(0, 0); // outside everything: the pressed button still gets the move
    frame->onMouseMoved(far, CButtonState(kLButton));
    EXPECT_EQ(button->getValue(), 0.f);
    frame->onMouseUp(far, CButtonState(kLButton));
    EXPECT_FALSE(button->isEditing());
    CPoint nothing(5, 5);
    EXPECT_EQ(frame->onMouseDown(nothing, CButtonState(kLButton)), kMouseEventNotHandled);
}

// The first take clears what adding the views marked; the view's 10 to 20 then comes back shifted
// by the container's 50, and a second take is empty.
TEST(GuiFrame, CollectsInvalidAreasInFrameCoordinates)
{
    auto frame = owned(new CFrame(CRect(0, 0, 200, 200), nullptr));
    auto* container = new CViewContainer(CRect(50, 50, 150, 150));
    frame->addView(container);
    auto* view = new CView(CRect(10, 10, 20, 20));
    container->addView(view);
    frame->takeInvalidRect();
    view->invalid();
    EXPECT_EQ(frame->takeInvalidRect(), CRect(60, 60, 70, 70));
    EXPECT_TRUE(frame->takeInvalidRect().isEmpty());
    // A container marks its own rectangle, in its parent's coordinates.
    container->invalid();
    EXPECT_EQ(frame->takeInvalidRect(), CRect(50, 50, 150, 150));
}

// What a window that keeps its picture draws again: only views whose look or place changed
// since the last take, whatever the whole-frame invalid() asked for; each case starts from a
// frame whose views were all shown.
TEST(GuiFrame, RedrawsOnlyTheViewsWhoseLookChanged)
{
    // The comments give each view's place in its parent's coordinates, as it is before the change.
    struct Views {
        CViewContainer* box;   // at 100, 100 in the frame
        CTextLabel* label;     // 10, 10 .. 60, 30 in the box
        CAnimKnob* knob;       // 0, 0 .. 40, 40 in the frame
        CView* plain;          // 200, 0 .. 220, 20
        CTextLabel* wide;      // -40, 0 .. 90, 100 in a container at 300, 100 .. 350, 200
        CTextLabel* edge;      // -30, 250 .. 30, 280, partly outside the frame
    };
    struct Case {
        const char* name;
        std::function<void(CFrame&, Views&)> change;
        std::vector<CRect> redrawn;
    };
    // Each expected rectangle is in frame coordinates and clipped: the container moved from 100
    // down to 150 gives one rectangle, 100 to 250; the wide label shows only inside its
    // container's 300 to 350; the edge label only from x 0; the fractional marked area grows
    // outward to whole pixels, 5, 5 to 7, 9.
    const std::vector<Case> cases = {
        {"nothing, with a whole-frame invalid", [](CFrame& f, Views&) { f.invalid(); }, {}},
        {"a value written unchanged", [](CFrame&, Views& v) { v.knob->setValue(0.f); }, {}},
        {"a value", [](CFrame&, Views& v) { v.knob->setValue(0.5f); }, {CRect(0, 0, 40, 40)}},
        {"a text", [](CFrame&, Views& v) { v.label->setText("other"); },
         {CRect(110, 110, 160, 130)}},
        {"a colour", [](CFrame&, Views& v) { v.label->setFontColor(kRedCColor); },
         {CRect(110, 110, 160, 130)}},
        {"a look the view announces", [](CFrame&, Views& v) { v.plain->setDirty(); },
         {CRect(200, 0, 220, 20)}},
        {"a hidden view", [](CFrame&, Views& v) { v.knob->setVisible(false); },
         {CRect(0, 0, 40, 40)}},
        {"a view moved (old and new place)",
         [](CFrame&, Views& v) { v.plain->setViewSize(CRect(300, 0, 320, 20), false); },
         {CRect(200, 0, 220, 20), CRect(300, 0, 320, 20)}},
        {"a container moved with its views",
         [](CFrame&, Views& v) { v.box->setViewSize(CRect(100, 150, 200, 250), false); },
         {CRect(100, 100, 200, 250)}},
        {"a view that goes", [](CFrame&, Views& v) { v.box->removeView(v.label); },
         {CRect(110, 110, 160, 130)}},
        {"a view added",
         [](CFrame&, Views& v) { v.box->addView(new CView(CRect(50, 50, 60, 60))); },
         {CRect(150, 150, 160, 160)}},
        {"the frame's background", [](CFrame& f, Views&) { f.setBackgroundColor(kRedCColor); },
         {CRect(0, 0, 400, 300)}},
        {"a marked area", [](CFrame& f, Views&) { f.invalidRect(CRect(5.5, 5, 7, 8.25)); },
         {CRect(5, 5, 7, 9)}},
        {"a view wider than its container moved, its visible part the same",
         [](CFrame&, Views& v) { v.wide->setViewSize(CRect(-20, 0, 110, 100), false); },
         {CRect(300, 100, 350, 200)}},
        {"a view partly outside the frame resized, its visible part the same",
         [](CFrame&, Views& v) { v.edge->setViewSize(CRect(-50, 250, 30, 280), false); },
         {CRect(0, 250, 30, 280)}},
    };
    // Every case builds a new frame, so no change from one case reaches the next.
    for (const Case& c : cases) {
        auto frame = owned(new CFrame(CRect(0, 0, 400, 300), nullptr));
        Views v;
        v.box = new CViewContainer(CRect(100, 100, 200, 200));
        v.label = new CTextLabel(CRect(10, 10, 60, 30), "text");
        v.box->addView(v.label);
        v.knob = new CAnimKnob(CRect(0, 0, 40, 40), nullptr, 1, 4, 40, nullptr);
        v.plain = new CView(CRect(200, 0, 220, 20));
        frame->addView(v.box);
        frame->addView(v.knob);
        frame->addView(v.plain);
        auto* narrow = new CViewContainer(CRect(300, 100, 350, 200));
        v.wide = new CTextLabel(CRect(-40, 0, 90, 100), "wide text");
        narrow->addView(v.wide);
        frame->addView(narrow);
        v.edge = new CTextLabel(CRect(-30, 250, 30, 280), "edge");
        frame->addView(v.edge);
        // Straight after building, the whole frame is new and comes back as one rectangle; the
        // second take must be empty, so each case starts with everything shown.
        EXPECT_EQ(frame->takeRedrawRects(), std::vector<CRect>{CRect(0, 0, 400, 300)}) << c.name;
        EXPECT_TRUE(frame->takeRedrawRects().empty()) << c.name;
        c.change(*frame, v);
        std::vector<CRect> redrawn = frame->takeRedrawRects();
        // The order of the rectangles is not fixed, so they are sorted by left, then top, before
        // comparing.
        std::sort(redrawn.begin(), redrawn.end(), [](const CRect& a, const CRect& b) {
            return a.left != b.left ? a.left < b.left : a.top < b.top;
        });
        EXPECT_EQ(redrawn, c.redrawn) << c.name;
        EXPECT_TRUE(frame->takeRedrawRects().empty()) << c.name;
        // Taking the redraw rectangles also leaves no invalid area behind.
        EXPECT_TRUE(frame->getInvalidRect().isEmpty()) << c.name;
    }
}

// Keys change only the text being edited: after backspace and 5 the text is still "1.0", and
// return commits "1.5" and drops the focus; the listener hears one begin, one value and one end.
TEST(GuiTextEdit, TypingCommitsOneEdit)
{
    Recorder rec;
    auto frame = owned(new CFrame(CRect(0, 0, 200, 200), nullptr));
    auto* edit = new CTextEdit(CRect(0, 0, 100, 20), &rec, 4, "1.0");
    frame->addView(edit);
    CPoint p(5, 5);
    frame->onMouseDown(p, CButtonState(kLButton));
    EXPECT_EQ(frame->getFocusView(), edit);
    VstKeyCode back;
    back.virt = VKEY_BACK;
    frame->onKeyDown(back);
    VstKeyCode five;
    five.character = '5';
    frame->onKeyDown(five);
    EXPECT_STREQ(edit->getText(), "1.0");
    VstKeyCode ret;
    ret.virt = VKEY_RETURN;
    frame->onKeyDown(ret);
    EXPECT_STREQ(edit->getText(), "1.5");
    EXPECT_EQ(frame->getFocusView(), nullptr);
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0], "begin 4");
    EXPECT_EQ(rec.calls[2], "end 4");
}

// fire() reaches the target only between start and stop, so three of the four fires give two
// ticks; the fire time is the 50 given to the constructor.
TEST(GuiTimer, NotifiesOnlyWhileRunning)
{
    struct Target : CBaseObject {
        int ticks = 0;
        CMessageResult notify(CBaseObject*, IdStringPtr message) override
        {
            if (message == CVSTGUITimer::kMsgTimer)
                ++ticks;
            return kMessageNotified;
        }
    } target;
    auto timer = owned(new CVSTGUITimer(&target, 50));
    timer->fire();
    EXPECT_EQ(target.ticks, 0);
    timer->start();
    timer->fire();
    timer->fire();
    timer->stop();
    timer->fire();
    EXPECT_EQ(target.ticks, 2);
    EXPECT_EQ(timer->getFireTime(), 50u);
}

// owned() takes over the single reference of the new bitmap; a second pointer and a view's
// background each add one, and leaving the block releases both, which brings the count back to 1.
TEST(GuiSharedPointer, CountsReferences)
{
    auto bitmap = owned(new CBitmap(2, 2));
    EXPECT_EQ(bitmap->getNbReference(), 1);
    {
        SharedPointer<CBitmap> second(bitmap);
        EXPECT_EQ(bitmap->getNbReference(), 2);
        auto view = owned(new CView(CRect(0, 0, 1, 1)));
        view->setBackground(bitmap);
        EXPECT_EQ(bitmap->getNbReference(), 3);
    }
    EXPECT_EQ(bitmap->getNbReference(), 1);
}

// kNoTextStyle keeps each draw to the one background shape: the round-rect bit picks the shape,
// and kNoFrame turns filled-and-stroked into filled only.
TEST(GuiParamDisplay, DefaultsAndStyleBitsDecideTheBackground)
{
    auto display = owned(new CParamDisplay(CRect(0, 0, 40, 20)));
    EXPECT_EQ(display->getBackColor(), kBlackCColor);
    EXPECT_EQ(display->getFrameColor(), kBlackCColor);
    EXPECT_EQ(display->getFontColor(), kWhiteCColor);
    EXPECT_EQ(display->getRoundRectRadius(), 6);
    EXPECT_EQ(display->getFrameWidth(), 1);
    EXPECT_EQ(kRoundRectStyle, 0x8000);
    EXPECT_EQ(kNoFrame, 0x4000);
    struct Case {
        int32_t style;
        const char* kind;
        CDrawStyle drawStyle;
    };
    for (const Case& c : {Case{0, "rect", kDrawFilledAndStroked},
                          Case{kRoundRectStyle, "roundrect", kDrawFilledAndStroked},
                          Case{kNoFrame, "rect", kDrawFilled},
                          Case{kRoundRectStyle | kNoFrame, "roundrect", kDrawFilled}}) {
        display->setStyle(c.style | kNoTextStyle);
        CRecordingDrawContext ctx(CRect(0, 0, 100, 100));
        display->draw(&ctx);
        ASSERT_EQ(ctx.getOps().size(), 1u) << c.style;
        EXPECT_EQ(ctx.getOps()[0].kind, c.kind) << c.style;
        EXPECT_EQ(ctx.getOps()[0].style, c.drawStyle) << c.style;
    }
    // With kNoDrawStyle only the text is drawn, and the value 0.5 shows with two decimals.
    display->setStyle(kNoDrawStyle);
    display->setValue(0.5f);
    CRecordingDrawContext ctx(CRect(0, 0, 100, 100));
    display->draw(&ctx);
    ASSERT_EQ(ctx.getOps().size(), 1u);
    EXPECT_EQ(ctx.getOps()[0].kind, "string");
    EXPECT_EQ(ctx.getOps()[0].text, "0.50");
}

// Radius 10 on 110 leaves 5 to 105 for the centre, so (0.5, 0.25) puts it at 55, 30, and the
// 10-pixel puck spans 50 to 60 and 25 to 35; drawing also leaves the pad clean.
TEST(GuiXYPad, DrawsThePuckAtItsPoint)
{
    // Radius 10 on 110 x 110: the puck's centre runs from 5 to 105.
    auto pad = owned(new CXYPad(CRect(0, 0, 110, 110)));
    pad->setRoundRectRadius(10);
    pad->setFontColor(kRedCColor);
    pad->setValue(CXYPad::calculateValue(0.5f, 0.25f));
    CRecordingDrawContext ctx(CRect(0, 0, 200, 200));
    pad->draw(&ctx);
    ASSERT_FALSE(ctx.getOps().empty());
    const auto& puck = ctx.getOps().back();
    EXPECT_EQ(puck.kind, "ellipse");
    EXPECT_EQ(puck.fillColor, kRedCColor);
    EXPECT_NEAR(puck.rect.left, 50, 1e-3);
    EXPECT_NEAR(puck.rect.right, 60, 1e-3);
    EXPECT_NEAR(puck.rect.top, 25, 1e-3);
    EXPECT_NEAR(puck.rect.bottom, 35, 1e-3);
    EXPECT_FALSE(pad->isDirty());
}

// The press returns a result that asks for no moves or release, and each press is a whole edit of
// its own: begin, the toggled value, end.
TEST(GuiOnOffButton, TogglesAsOneEdit)
{
    Recorder rec;
    auto frame = owned(new CFrame(CRect(0, 0, 100, 100), nullptr));
    auto* button = new COnOffButton(CRect(0, 0, 20, 20), &rec, 6);
    frame->addView(button);
    CPoint p(5, 5);
    EXPECT_EQ(frame->onMouseDown(p, CButtonState(kLButton)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(button->getValue(), 1.f);
    frame->onMouseDown(p, CButtonState(kLButton));
    EXPECT_EQ(button->getValue(), 0.f);
    const std::vector<std::string> want = {"begin 6", "value 6 " + val(1.f), "end 6",
                                           "begin 6", "value 6 " + val(0.f), "end 6"};
    EXPECT_EQ(rec.calls, want);
}

// With no editor the knob works by angle; its range starts at 135 degrees and spans 270, so
// straight up is 135 of 270, 0.5, and the right side is 225 of 270.
TEST(GuiKnob, CircularModeFollowsTheAngleAndControlClickResets)
{
    auto frame = owned(new CFrame(CRect(0, 0, 100, 100), nullptr)); // no editor: circular
    auto* knob = new CKnob(CRect(0, 0, 40, 40), nullptr, 1, nullptr, nullptr);
    frame->addView(knob);
    // Default range: from 135 degrees over 270, so straight up is the middle.
    CPoint top(20, 2);
    frame->onMouseDown(top, CButtonState(kLButton));
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-4);
    CPoint right(38, 20); // 0 degrees = 225 of 270 from the start
    frame->onMouseMoved(right, CButtonState(kLButton));
    EXPECT_NEAR(knob->getValue(), 225.f / 270.f, 1e-4);
    frame->onMouseUp(right, CButtonState(kLButton));
    CPoint any(20, 20);
    // A press with control held sets the knob to its default value.
    frame->onMouseDown(any, CButtonState(kLButton | kControl));
    EXPECT_EQ(knob->getValue(), knob->getDefaultValue());
}

// The caret counts bytes of UTF-8 but moves and deletes whole characters: e acute is two bytes, so
// the start text is 4 bytes long, one backspace before z removes both bytes leaving "az" with the
// caret at 1, and typing U+20AC adds three bytes, putting the caret at 7.
TEST(GuiTextEdit, TheCaretMovesAndEditsByCharacter)
{
    struct Case {
        const char* name;
        std::vector<VstKeyCode> keys;
        const char* text;
        size_t caret;
    };
    const auto virt = [](uint8_t v) {
        VstKeyCode k;
        k.virt = v;
        return k;
    };
    const auto chr = [](int32_t c) {
        VstKeyCode k;
        k.character = c;
        return k;
    };
    // The edit starts as "a\xC3\xA9z" (a, e acute, z) with the caret at the end.
    const std::vector<Case> cases = {
        {"typing appends", {chr('1')}, "a\xC3\xA9z1", 5},
        {"left then type inserts", {virt(VKEY_LEFT), chr('-')}, "a\xC3\xA9-z", 4},
        {"backspace takes a whole character", {virt(VKEY_LEFT), virt(VKEY_BACK)}, "az", 1},
        {"home then delete", {virt(VKEY_HOME), virt(VKEY_DELETE)}, "\xC3\xA9z", 0},
        {"right at the end stays", {virt(VKEY_RIGHT)}, "a\xC3\xA9z", 4},
        {"end after home", {virt(VKEY_HOME), virt(VKEY_END), chr(0x20AC)}, "a\xC3\xA9z\xE2\x82\xAC", 7},
        {"left at the start stays", {virt(VKEY_HOME), virt(VKEY_LEFT), virt(VKEY_BACK)}, "a\xC3\xA9z", 0},
        {"control characters are not typed", {chr(0x07)}, "a\xC3\xA9z", 4},
    };
    for (const Case& c : cases) {
        auto frame = owned(new CFrame(CRect(0, 0, 200, 200), nullptr));
        auto* edit = new CTextEdit(CRect(0, 0, 100, 20), nullptr, 4, "a\xC3\xA9z");
        frame->addView(edit);
        CPoint p(5, 5);
        frame->onMouseDown(p, CButtonState(kLButton));
        EXPECT_TRUE(edit->wantsKeyboardInput()) << c.name;
        for (VstKeyCode k : c.keys)
            frame->onKeyDown(k);
        // getEditText is the text being edited, while getText stays the committed text, which
        // drawing during the edit must leave as it was.
        EXPECT_STREQ(edit->getEditText(), c.text) << c.name;
        EXPECT_EQ(edit->getCaretPosition(), c.caret) << c.name;
        // Drawing while editing shows the caret without touching the text.
        CCairoDrawContext context(200, 200);
        frame->drawFrame(&context);
        EXPECT_STREQ(edit->getText(), "a\xC3\xA9z") << c.name;
    }
}

// Each wheel event is a whole edit; one notch moves the knob by 0.1, and with shift two notches
// down move it by only 0.02, from 0.6 to 0.58.
TEST(GuiKnob, AWheelNotchIsOneFramedEdit)
{
    Recorder rec;
    EditorLog editor;
    auto frame = owned(new CFrame(CRect(0, 0, 100, 100), &editor));
    auto* knob = new CKnob(CRect(10, 10, 50, 50), &rec, 2, nullptr, nullptr);
    knob->setValue(0.5f);
    frame->addView(knob);
    CPoint over(30, 30);
    EXPECT_TRUE(frame->onWheel(over, kMouseWheelAxisY, 1.f, CButtonState()));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    EXPECT_TRUE(frame->onWheel(over, kMouseWheelAxisY, -2.f, CButtonState(kShift)));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.58f);
    const std::vector<std::string> want = {"begin 2", "value 2 " + val(0.6f), "end 2",
                                           "begin 2", "value 2 " + val(0.58f), "end 2"};
    EXPECT_EQ(rec.calls, want);
    // The editor hears begin and end for each of the two wheel edits.
    EXPECT_EQ(editor.calls.size(), 4u);
    // Nowhere near a control: nobody takes the wheel.
    CPoint away(80, 80);
    EXPECT_FALSE(frame->onWheel(away, kMouseWheelAxisY, 1.f, CButtonState()));
}
