/*
 * Constructors of the vertical and horizontal sliders, which pass every argument unchanged to
 * CSliderSb over VSTGUI's CVerticalSlider or CHorizontalSlider. Drawing, handled press and
 * release, and edit ending on removal come from the header's templates. A new slider starts with
 * no drag active and the default switch fields.
 */
#include "SliderSb.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

CVerticalSliderSb::CVerticalSliderSb(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener,
                                     int tag, int iMinPos, int iMaxPos, VSTGUI::CBitmap* handle,
                                     VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset,
                                     int style)
    : CSliderSb<VSTGUI::CVerticalSlider>(size, listener, tag, iMinPos, iMaxPos, handle, background,
                                         offset, style)
{
}

// Same arguments, in the same order, as the vertical slider.
CHorizontalSliderSb::CHorizontalSliderSb(const VSTGUI::CRect& size,
                                         VSTGUI::IControlListener* listener, int tag, int iMinPos,
                                         int iMaxPos, VSTGUI::CBitmap* handle,
                                         VSTGUI::CBitmap* background,
                                         const VSTGUI::CPoint& offset, int style)
    : CSliderSb<VSTGUI::CHorizontalSlider>(size, listener, tag, iMinPos, iMaxPos, handle,
                                           background, offset, style)
{
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
