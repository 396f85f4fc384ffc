// The framework's sliders: VSTGUI's vertical and horizontal sliders with their own drawing (the
// value bar drawn anti-aliased and at every size), press and release always reported as handled,
// and a copy that carries their own fields.
//
// Called on: main thread (mouse events and drawing).
#pragma once

#include "KnobSb.h"

#include "vstgui/lib/cslider.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// The code both sliders share, on either VSTGUI slider. Nothing sets the switch mode, so a slider
// never rounds its value.
template <class Base>
class CSliderSb : public CDragControlSb<Base> {
public:
    using CDragControlSb<Base>::CDragControlSb;

    // Background bitmap; with a draw style, the frame and back (aliased), then the value bar
    // (anti-aliased, filled whatever its size); the handle bitmap at the value's position.
    void draw(VSTGUI::CDrawContext* context) override
    {
        this->drawBackgroundBitmap(context);
        if (this->getDrawStyle() != 0) {
            this->drawFrameAndBack(context);
            context->setDrawMode(VSTGUI::kAntiAliasing);
            if (this->getDrawStyle() & VSTGUI::CSlider::kDrawValue) {
                context->setFillColor(this->getValueColor());
                context->drawRect(this->calcValueBarRect(), VSTGUI::kDrawFilled);
            }
        }
        this->drawHandle(context);
        this->setDirty(false);
    }
};

class CVerticalSliderSb : public CSliderSb<VSTGUI::CVerticalSlider> {
public:
    // The arguments of CVerticalSlider: view size, listener, tag, first and last handle position,
    // handle bitmap, background bitmap, background offset, style.
    CVerticalSliderSb(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int tag,
                      int iMinPos, int iMaxPos, VSTGUI::CBitmap* handle,
                      VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset, int style);
    CVerticalSliderSb(const CVerticalSliderSb& other) = default;
    CLASS_METHOD(CVerticalSliderSb, CVerticalSlider)
};

class CHorizontalSliderSb : public CSliderSb<VSTGUI::CHorizontalSlider> {
public:
    // The arguments of CHorizontalSlider, as for the vertical slider.
    CHorizontalSliderSb(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int tag,
                        int iMinPos, int iMaxPos, VSTGUI::CBitmap* handle,
                        VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset, int style);
    CHorizontalSliderSb(const CHorizontalSliderSb& other) = default;
    CLASS_METHOD(CHorizontalSliderSb, CHorizontalSlider)
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
