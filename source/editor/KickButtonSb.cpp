/*
 * Momentary press-and-release handling: a left press sets the value to 1.0 and opens an edit, and
 * the release sets the minimum and closes it. The send mode decides whether each of the two also
 * calls valueChanged.
 */
#include "KickButtonSb.h"

namespace VSTGUI {

CKickButtonSb::CKickButtonSb(const CRect& size, IControlListener* listener, int32_t tag,
                             CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, tag, background, offset)
{
}

CMouseEventResult CKickButtonSb::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Other buttons start no edit, so their release later finds no edit open.
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    setValue(1.f);
    // The value is set before the edit opens, so the listener's first value in the gesture is 1.0.
    beginEdit();
    if (mouseMode == kSendPressAndRelease || mouseMode == kSendPress) {
        valueChanged();
        if (isDirty())
            invalid();
    }
    // Shows the button pressed while the mouse is inside it, released outside.
    return CKickButton::onMouseMoved(where, buttons);
}

CMouseEventResult CKickButtonSb::onMouseUp(CPoint& /*where*/, const CButtonState& /*buttons*/)
{
    // No edit open means no press of this button started one, so the release does nothing.
    if (!isEditing())
        return kMouseEventHandled;
    setValue(getMin());
    if (mouseMode == kSendPressAndRelease || mouseMode == kSendRelease)
        valueChanged();
    if (isDirty())
        invalid();
    // The edit closes after the release value is sent, which keeps that value inside the gesture.
    endEdit();
    return kMouseEventHandled;
}

} // namespace VSTGUI
