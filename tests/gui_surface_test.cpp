// The surface that the editor's own controls build on: each class below derives from the layer
// the way those controls do, overriding the same operations and reaching the same members, so a
// signature that drifts breaks this build rather than theirs.
#include "vstgui/vstgui.h"

#if VLK_HAVE_GUI_VST3
#include "vstgui/plugin-bindings/vst3editor.h"
#include "vstgui/plugin-bindings/vst3padcontroller.h"
#include "vst3/runloop.h"
#endif

#include <gtest/gtest.h>

using namespace VSTGUI;

namespace {

// Presses like the editor's kick controls: a press sets the value to 1 and opens an edit, and a
// release always answers handled, whatever the base class returns.
class Kick : public CKickButton {
public:
    Kick() : CKickButton(CRect(0, 0, 20, 10), nullptr, 1, nullptr, CPoint(0, 0)) {}
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        setValue(1.f);
        beginEdit();
        // The press point goes to the base class's move handling, not its press handling; the test
        // expects the frame to report this press as handled.
        return CKickButton::onMouseMoved(where, buttons);
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override
    {
        // The edit opened on press is closed only by this base release; the test checks that
        // isEditing is false afterwards.
        CKickButton::onMouseUp(where, buttons);
        return kMouseEventHandled;
    }
};

// An XY pad drawn by hand on a 110 x 110 square: a filled and stroked triangle, a vertical line at
// x 55, then a dot sized by the round-rect radius.
class Pad : public CXYPad {
public:
    Pad() : CXYPad(CRect(0, 0, 110, 110)) {}
    // Skips CXYPad's own setValue and stores the value through CControl directly.
    void setValue(float v) override { CControl::setValue(v); }
    void draw(CDrawContext* context) override
    {
        drawBack(context, nullptr);
        PointList points = {CPoint(0, 55), CPoint(55, 0), CPoint(110, 55)};
        context->setLineWidth(2);
        context->setDrawMode(kAntiAliasing);
        context->drawPolygon(points, kDrawFilledAndStroked);
        context->drawLine(CPoint(55, 0), CPoint(55, 110));
        context->setFillColor(getFontColor());
        // The ellipse must stay the last drawing call, because the test checks that the recorded
        // operation list ends with it.
        context->drawEllipse(CRect(0, 0, getRoundRectRadius(), getRoundRectRadius()), kDrawFilled);
        // Clearing the dirty flag marks the view as drawn, as a real draw would.
        setDirty(false);
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override
    {
        // When tracking stops at the edge and the point has left the pad, no further move events
        // are asked for.
        if (stopTrackingOnMouseExit && !hitTest(where, buttons))
            return kMouseMoveEventHandledButDontNeedMoreEvents;
        float x = 2.f, y = -1.f;
        // A pair with x above 1 and y below 0 goes through boundValues, so that member is reached
        // as the editor's pad reaches it.
        boundValues(x, y);
        return CXYPad::onMouseMoved(where, buttons);
    }
};

// A text label whose text accessors pass straight to CTextLabel; the test copies it and expects
// the copy to keep the text "1".
class Label : public CTextLabel {
public:
    Label() : CTextLabel(CRect(0, 0, 50, 10), "1", nullptr, 0) {}
    // The newCopy that the test calls on a Label comes from this macro.
    CLASS_METHOD(Label, CTextLabel)
    void setText(UTF8StringPtr txt) override { CTextLabel::setText(txt); }
    UTF8StringPtr getText() const override { return CTextLabel::getText(); }
};

class Edit : public CTextEdit {
public:
    Edit() : CTextEdit(CRect(0, 0, 50, 10), nullptr, 2, "1", nullptr, 0) {}
    // Copies through Edit's copy constructor; the test expects the copy to keep tag 2 from the
    // constructor.
    CView* newCopy() const override { return new Edit(*this); }
    void setText(UTF8StringPtr txt) override { CTextEdit::setText(txt); }
};

class Meter : public CVuMeter {
public:
    // A vertical meter of 10 LEDs over a 10 x 100 rect, with no bitmaps.
    Meter() : CVuMeter(CRect(0, 0, 10, 100), nullptr, nullptr, 10, kVertical) {}
    void setValue(float v) override { CControl::setValue(v); }
    void setViewSize(const CRect& r, bool doInvalid = true) override
    {
        CView::setViewSize(r, doInvalid);
        // The on and off areas follow the whole new rect, so after setViewSize(5, 5, 15, 105) both
        // equal that rect.
        rectOn = r;
        rectOff = r;
    }
    void draw(CDrawContext*) override
    {
        // Runs the meter's decay by hand: it bounces the value, then lowers the old value by one
        // decrease step.
        bounceValue();
        setOldValue(getOldValue() - getDecreaseStepValue());
        (void)getNbLed();
        (void)getStyle();
        (void)getOnBitmap();
        (void)getOffBitmap();
        (void)getDrawBackground();
        setDirty(false);
    }
};

class Knob : public CAnimKnob {
public:
    // A filmstrip knob of 31 images, each 40 high; its draw only works out the strip offset and
    // stores it in frameTop.
    Knob() : CAnimKnob(CRect(0, 0, 40, 40), nullptr, 3, 31, 40., nullptr, CPoint(0, 0)) {}
    void draw(CDrawContext*) override
    {
        // Worked: a value of 0.5 with 31 images picks image 15 (0.5 * 30), so the offset is 15 *
        // 40 = 600, as the test expects; an inverted bitmap counts from the other end.
        frameTop = filmstripOffset(bInverseBitmap ? 1.f - getValue() : getValue(),
                                   getHeightOfOneImage(), getNumSubPixmaps());
        setDirty(false);
    }
    // Presses and releases always answer handled, whatever CKnob returns; moves pass CKnob's
    // answer through.
    CMouseEventResult onMouseDown(CPoint& w, const CButtonState& b) override { CKnob::onMouseDown(w, b); return kMouseEventHandled; }
    CMouseEventResult onMouseUp(CPoint& w, const CButtonState& b) override { CKnob::onMouseUp(w, b); return kMouseEventHandled; }
    CMouseEventResult onMouseMoved(CPoint& w, const CButtonState& b) override { return CKnob::onMouseMoved(w, b); }
    // Value setting and the change notice skip the knob classes and go to CControl.
    void setValue(float v) override { CControl::setValue(v); }
    void valueChanged() override { CControl::valueChanged(); }
    // Stays -1 until the first draw sets it.
    CCoord frameTop = -1;
};

class Slider : public CVerticalSlider {
public:
    // A vertical slider anchored at the bottom whose handle may move from 0 to 90; its draw only
    // copies the travel and the bounds for the test to read.
    Slider(CBitmap* handle) : CVerticalSlider(CRect(0, 0, 20, 100), nullptr, 4, 0, 90, handle, nullptr, CPoint(0, 0), kBottom) {}
    // With this macro, newCopy yields a Slider; the test checks the copy with dynamic_cast.
    CLASS_METHOD(Slider, CVerticalSlider)
    void draw(CDrawContext*) override
    {
        // rangeHandle is the handle's travel: 90 - 0 = 90, from the constructor's positions.
        travel = rangeHandle;
        bounds = maxTmp - minTmp;
        (void)(widthControl + heightControl + widthOfSlider + heightOfSlider);
        (void)(getDrawStyle() & kDrawValueFromCenter);
        (void)getOffsetHandle();
        (void)getOffset();
        (void)getValueColor();
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& w, const CButtonState& b) override { CSlider::onMouseDown(w, b); return kMouseEventHandled; }
    CMouseEventResult onMouseUp(CPoint& w, const CButtonState& b) override { CSlider::onMouseUp(w, b); return kMouseEventHandled; }
    CCoord travel = 0;
    CCoord bounds = 0;
};

} // namespace

TEST(GuiSurface, DerivedControlsBuildAndRun)
{
    // The frame takes the kick it is given; every other view here is held by owned().
    auto frame = owned(new CFrame(CRect(0, 0, 200, 200), nullptr));
    auto* kick = new Kick;
    frame->addView(kick);
    CPoint p(5, 5);
    // The point (5, 5) lies inside the kick's 20 x 10 rect at the frame's origin, so the press
    // reaches it.
    EXPECT_EQ(frame->onMouseDown(p, CButtonState(kLButton)), kMouseEventHandled);
    frame->onMouseUp(p, CButtonState(kLButton));
    EXPECT_FALSE(kick->isEditing());

    // A recording context collects drawing calls instead of pixels; every later draw appends to
    // the same list.
    CRecordingDrawContext ctx(CRect(0, 0, 200, 200));
    auto pad = owned(new Pad);
    pad->draw(&ctx);
    ASSERT_FALSE(ctx.getOps().empty());
    EXPECT_EQ(ctx.getOps().back().kind, "ellipse");

    auto label = owned(new Label);
    // newCopy returns a CView; the cast is there only to reach getText.
    auto copy = owned(static_cast<CTextLabel*>(label->newCopy()));
    EXPECT_STREQ(copy->getText(), "1");
    auto edit = owned(new Edit);
    auto editCopy = owned(static_cast<CTextEdit*>(edit->newCopy()));
    EXPECT_EQ(editCopy->getTag(), 2);

    auto meter = owned(new Meter);
    meter->setViewSize(CRect(5, 5, 15, 105));
    meter->draw(&ctx);

    auto knob = owned(new Knob);
    knob->setValue(0.5f);
    knob->draw(&ctx);
    EXPECT_EQ(knob->frameTop, 600);

    // A 20 x 10 bitmap that the slider takes as its handle.
    auto handle = owned(new CBitmap(20, 10));
    auto slider = owned(new Slider(handle));
    auto sliderCopy = owned(static_cast<CSlider*>(slider->newCopy()));
    EXPECT_NE(dynamic_cast<Slider*>(sliderCopy.get()), nullptr);
    slider->draw(&ctx);
    EXPECT_EQ(slider->travel, 90);
    EXPECT_EQ(slider->bounds, 100);
}

#if VLK_HAVE_GUI_VST3

namespace {

using namespace Steinberg;

class Editor : public VST3Editor {
public:
    // An editor built from the "Editor" template in example.uidesc, with its idle timer at 50 ms.
    Editor(Vst::EditController* c) : VST3Editor(c, "Editor", "example.uidesc") { setIdleRate(50); }
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override
    {
        // Each timer message invalidates the whole frame so that it repaints, but only when a
        // frame exists.
        if (message == CVSTGUITimer::kMsgTimer && getFrame())
            getFrame()->invalid();
        // Latches once the recreate flag has been seen set; it is read before the base class
        // handles the message.
        rebuildSeen = rebuildSeen || doCreateView;
        return VST3Editor::notify(sender, message);
    }
    int32_t getKnobMode() const override { return kLinearMode; }
    bool beforeSizeChange(const CRect& n, const CRect& o) override { return VST3Editor::beforeSizeChange(n, o); }
    // Sends the control's normalized value as a parameter edit when a listener exists for its tag;
    // otherwise nothing happens.
    void valueChanged(CControl* control) override
    {
        if (ParameterChangeListener* pcl = getParameterChangeListener(control->getTag()))
            pcl->performEdit(control->getValueNormalized());
    }
    bool rebuildSeen = false;
};

// A plain editor view that builds its own frame on open and sizes it to 640 x 480, which the test
// reads back through getSize.
class OwnView : public Vst::VSTGUIEditor {
public:
    OwnView(void* c) : VSTGUIEditor(c, nullptr) {}
    bool PLUGIN_API open(void* parent, const PlatformType&) override
    {
        frame = new CFrame(CRect(0, 0, 0, 0), this);
        frame->setTransparency(true);
        frame->enableTooltips(true);
        systemWindow = parent;
        frame->setSize(640, 480);
        // Open succeeds only when a controller was given.
        return controller != nullptr;
    }
    void PLUGIN_API close() override
    {
        // A frame that nothing else holds is closed; a frame with other references only loses this
        // one.
        if (frame && frame->getNbReference() == 1)
            frame->close();
        else if (frame)
            frame->forget();
        frame = nullptr;
    }
};

class Pads : public PadController {
public:
    using PadController::PadController;
    // Changes of its own pad, when the controller and both parameters exist, are split into x and
    // y and not forwarded; every other control goes down the delegation chain.
    void valueChanged(CControl* control) override
    {
        if (control == padControl && editController && xParam && yParam) {
            float x, y;
            CXYPad::calculateXY(control->getValue(), x, y);
            return;
        }
        DelegationController::valueChanged(control);
    }
};

// Serves as both the edit controller and the editor delegate, so the template's custom views and
// sub-controllers are made here.
class Delegate : public Vst::EditController, public VST3EditorDelegate {
public:
    CView* createCustomView(UTF8StringPtr, const UIAttributes& a, const IUIDescription* d, VST3Editor*) override
    {
        const std::string* tag = a.getAttributeValue("control-tag");
        CColor c = kWhiteCColor;
        d->getColor("#ff0000", c);
        // Returns a Kick only for views that carry a control-tag attribute, and none otherwise.
        return tag ? new Kick : nullptr;
    }
    IController* createSubController(UTF8StringPtr, const IUIDescription*, VST3Editor* editor) override
    {
        // Parameter objects 0 and 1 become the pad's x and y parameters.
        return new Pads(editor, this, getParameterObject(0), getParameterObject(1));
    }
    void didOpen(VST3Editor*) override {}
    void willClose(VST3Editor*) override {}
};

} // namespace

TEST(GuiSurface, EditorClassesDeriveAsTheEditorDoes)
{
    // The template and its bitmaps are looked up under the test data's gui folder.
    setResourcePath(std::string(VLK_TEST_DATA_DIR) + "/gui");
    auto* controller = new Delegate;
    auto* editor = new Editor(controller);
    ASSERT_TRUE(editor->open(nullptr));
    editor->requestRecreateView();
    // One timer message after the recreate request; the latch in notify has to catch the flag at
    // this point.
    editor->notify(editor->getTimer(), CVSTGUITimer::kMsgTimer);
    EXPECT_TRUE(editor->rebuildSeen);
    EXPECT_NE(editor->getUIDescription()->getBitmap("knob"), nullptr);
    editor->close();
    // The editor is reference counted, so it is released rather than deleted.
    editor->release();

    // The same controller serves the second view, and it is released last.
    auto* own = new OwnView(controller);
    Steinberg::PollPlugFrame host;
    own->setFrame(&host);
    // A made-up parent id with the X11 embed type; OwnView::open only stores it, so no real window
    // is needed.
    EXPECT_EQ(own->attached(reinterpret_cast<void*>(0x1234), kPlatformTypeX11EmbedWindowID), kResultTrue);
    ViewRect r;
    own->getSize(&r);
    EXPECT_EQ(r.getWidth(), 640);
    EXPECT_EQ(own->removed(), kResultOk);
    own->release();
    controller->release();
}

#endif
