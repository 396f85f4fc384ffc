/*
 * Constructs the switch-capable filmstrip knob and draws it. Drawing briefly swaps the control
 * value for its rounded form, picks the strip frame from it, and then restores the value. Switch
 * settings also feed the look hash.
 */
#include "KnobSb.h"

#include <cmath>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

CKnobSb::CKnobSb(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int tag,
                 int subPixmaps, double heightOfOneImage, VSTGUI::CBitmap* background,
                 const VSTGUI::CPoint& offset, bool switchModeOn)
    : CDragControlSb<VSTGUI::CAnimKnob>(size, listener, tag, subPixmaps, heightOfOneImage,
                                        background, offset)
{
    // The field belongs to CDragControlSb; switchScale keeps its default of 1.
    switchMode = switchModeOn;
}

void CKnobSb::hashLook(VSTGUI::CLookHash& hash) const
{
    CAnimKnob::hashLook(hash);
    // Knobs that differ only in their switch settings hash differently.
    hash << switchMode << switchScale;
}

void CKnobSb::draw(VSTGUI::CDrawContext* context)
{
    if (VSTGUI::CBitmap* bitmap = getDrawBackground()) {
        VSTGUI::CPoint where(0, 0);
        const float saved = value;
        // With switchScale 1, a value of 0.6 draws frame floor(1.1) = 1, and 0.4 draws frame 0.
        if (switchMode)
            value = static_cast<float>(std::floor(static_cast<double>(value + 0.5f)) / switchScale);
        // The frame follows the control value itself (equal to the normalized value over the
        // usual range 0..1).
        if (value >= 0.f) {
            // With the inverse-bitmap flag, 0.25 selects the frame of 0.75.
            const float v = bInverseBitmap ? 1.f - value : value;
            where.y = VSTGUI::filmstripOffset(v, getHeightOfOneImage(), getNumSubPixmaps());
        }
        bitmap->draw(context, size, where, 1.f);
        // Restoring the value means listeners and edits never see the rounded one.
        value = saved;
    }
    // Cleared even when there is no bitmap, so the knob is not asked to redraw again.
    setDirty(false);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
