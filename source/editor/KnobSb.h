// The framework's filmstrip knob, and the press-and-release handling it shares with the sliders.
//
// Called on: main thread (mouse events and drawing).
#pragma once

#include "vstgui/lib/cknob.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// A control of the framework on a VSTGUI control: every press and release is reported as handled,
// so that VSTGUI keeps sending the moves and the release to the control, and an edit begun by a
// press always ends: a release without a press of this control ends nothing, a second press
// during a drag starts no second edit, and a control taken out of its view tree mid-drag ends
// the edit before it goes.
template <class Base>
class CDragControlSb : public Base {
public:
    using Base::Base;
    // A copy carries the switch settings; it is not being dragged.
    CDragControlSb(const CDragControlSb& other)
        : Base(other), switchMode(other.switchMode), switchScale(other.switchScale)
    {
    }

    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override
    {
        if (!dragActive) {
            Base::onMouseDown(where, buttons);
            dragActive = true;
        }
        return VSTGUI::kMouseEventHandled;
    }
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where,
                                        const VSTGUI::CButtonState& buttons) override
    {
        if (dragActive)
            Base::onMouseUp(where, buttons);
        dragActive = false;
        return VSTGUI::kMouseEventHandled;
    }
    bool removed(VSTGUI::CView* parent) override
    {
        // Ended while the frame and the listener are still reachable.
        if (dragActive) {
            while (Base::isEditing())
                Base::endEdit();
            dragActive = false;
        }
        return Base::removed(parent);
    }

    bool isDragActive() const { return dragActive; }
    bool getSwitchMode() const { return switchMode; }
    float getSwitchScale() const { return switchScale; }

protected:
    // True between a press on the control and its release.
    bool dragActive = false;
    // Draw the value rounded to a whole number (divided by switchScale).
    bool switchMode = false;
    float switchScale = 1.f;
};

// A CAnimKnob (one background bitmap holding a vertical strip of frames) with an optional switch
// mode: the frame is drawn for the value rounded to the nearest whole number, so that a two-frame
// strip acts as an on/off switch while the control keeps its unrounded value. Mouse editing is
// CKnob's, in the editor's knob mode. A VSTGUI copy (newCopy) is a plain CAnimKnob.
class CKnobSb : public CDragControlSb<VSTGUI::CAnimKnob> {
public:
    CKnobSb(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int tag,
            int subPixmaps, double heightOfOneImage, VSTGUI::CBitmap* background,
            const VSTGUI::CPoint& offset, bool switchMode);

    // The frame of the value (of the rounded value in switch mode): the top of frame
    // floor(v * h * (frames - 1)) snapped down to a whole frame of height h, v being the value or,
    // with the inverse-bitmap flag, 1 - value. A negative value, fewer than one frame or a frame
    // height below one pixel draw the top of the strip.
    void draw(VSTGUI::CDrawContext* context) override;
    void hashLook(VSTGUI::CLookHash& hash) const override;
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
