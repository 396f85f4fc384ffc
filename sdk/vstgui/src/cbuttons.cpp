/*
 * Two bitmap buttons driven by the left mouse button, neither taking keyboard focus. CKickButton
 * is momentary: a press opens an edit, moves set the maximum while the pointer is inside and the
 * minimum outside, and the release reports the maximum (if held) and then the minimum before
 * closing the edit. COnOffButton toggles between minimum and maximum as one complete edit per
 * press. Both draw from a bitmap of stacked images, shifting down by one image height to show the
 * maximum.
 */
#include "vstgui/lib/cbuttons.h"

namespace VSTGUI {

// The view's height is the height of one image, so for a 20 px tall button the pressed image
// starts 20 px down the bitmap.
CKickButton::CKickButton(const CRect& r, IControlListener* l, int32_t t, CBitmap* bg,
                         const CPoint& off)
    : CKickButton(r, l, t, r.getHeight(), bg, off)
{
}

CKickButton::CKickButton(const CRect& r, IControlListener* l, int32_t t, CCoord height,
                         CBitmap* bg, const CPoint& off)
    : CControl(r, l, t, bg), offset(off)
{
    heightOfOneImage = height;
    setWantsFocus(false);
}

void CKickButton::hashLook(CLookHash& hash) const
{
    CControl::hashLook(hash);
    hash << offset << heightOfOneImage;
}

void CKickButton::draw(CDrawContext* context)
{
    CPoint where(offset);
    // Only exactly the maximum selects the pressed image; any other value draws the top one.
    if (value == getMax())
        where.y += heightOfOneImage;
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, size, where);
    // Clearing dirtiness also copies value into oldValue, so isDirty afterwards reports only later
    // changes.
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // The edit starts first because onMouseMoved ignores the mouse unless an edit is open; that
    // call then sets the value for the press point.
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& /*buttons*/)
{
    if (!isEditing())
        return kMouseEventNotHandled;
    // Edges count as inside.
    const bool inside = where.x >= size.left && where.y >= size.top && where.x <= size.right &&
                        where.y <= size.bottom;
    value = inside ? getMax() : getMin();
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint& /*where*/, const CButtonState& /*buttons*/)
{
    // A release with no open edit changes nothing but is still reported as handled.
    if (isEditing()) {
        // A release inside reports the maximum and then the minimum, so the listener sees a press
        // and a release; a release outside reports only the minimum.
        if (value == getMax())
            valueChanged();
        value = getMin();
        valueChanged();
        if (isDirty())
            invalid();
        // Closed last, so both value reports fall inside the edit.
        endEdit();
    }
    return kMouseEventHandled;
}

// ---------------------------------------------------------------------------------------------
COnOffButton::COnOffButton(const CRect& r, IControlListener* l, int32_t t, CBitmap* bg,
                           int32_t st)
    : CControl(r, l, t, bg), style(st)
{
    setWantsFocus(false);
}

void COnOffButton::draw(CDrawContext* context)
{
    const CPoint where(0, value == getMax() ? getHeight() : 0);
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, size, where);
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint& /*where*/, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    beginEdit();
    // Anything other than the maximum becomes the maximum, e.g. 0.5 in a 0 to 1 range becomes 1.
    value = (value == getMax()) ? getMin() : getMax();
    invalid();
    valueChanged();
    endEdit();
    // The whole edit is done on the press, so no move or up events are asked for.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

} // namespace VSTGUI
