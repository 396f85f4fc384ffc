/*
 * Implements an XY pad that packs two coordinates, each in 0 to 1, into the single control value.
 * x is rounded to thousandths and forms the main part of the value, while y is rounded to
 * thousandths and added as a fraction scaled by 1e-7; calculateXY splits the value back. A left
 * press begins an edit and feeds the point through onMouseMoved, which maps it into the pad inset
 * by half the round-rect radius, clamps it and stores the packed value. Drawing paints the back
 * and then a puck at the decoded position.
 */
#include "vstgui/lib/cxypad.h"

#include <cmath>

namespace VSTGUI {

CXYPad::CXYPad(const CRect& r) : CParamDisplay(r)
{
    // The maximum is 2 because x = 1 and y = 1 pack to 1.0001, above a 0 to 1 range.
    CControl::setMax(2.f);
    CControl::setMin(0.f);
    setWantsFocus(false);
}

float CXYPad::calculateValue(float x, float y)
{
    // Example: x 0.25 and y 0.5 pack to 0.25 + 500 * 1e-7 = 0.25005.
    x = std::floor(x * 1000.f + 0.5f) * 0.001f;
    y = std::floor(y * 1000.f + 0.5f) * 0.0000001f;
    return x + y;
}

void CXYPad::calculateXY(float value, float& x, float& y)
{
    // Unpacking 0.25005: floor(250.05) gives x = 0.25, and the remaining 0.00005 * 1e7 = 500 gives
    // y = 0.5.
    x = std::floor(value * 1000.f) * 0.001f;
    y = std::floor((value - x) * 10000000.f + 0.5f) * 0.001f;
}

void CXYPad::boundValues(float& x, float& y)
{
    x = x < 0.f ? 0.f : (x > 1.f ? 1.f : x);
    y = y < 0.f ? 0.f : (y > 1.f ? 1.f : y);
}

void CXYPad::hashLook(CLookHash& hash) const
{
    // The pad draws its back and the puck, never the value as text.
    hashDisplayLook(hash);
}

void CXYPad::draw(CDrawContext* context)
{
    drawBack(context);
    drawPuck(context);
    setDirty(false);
}

void CXYPad::drawPuck(CDrawContext* context)
{
    float x, y;
    calculateXY(getValue(), x, y);
    const CCoord r = getRoundRectRadius();
    // The centre travels from r/2 to width - r/2, so the whole puck stays inside the pad.
    const CCoord cx = size.left + r / 2 + x * (getWidth() - r);
    const CCoord cy = size.top + r / 2 + y * (getHeight() - r);
    context->setFillColor(getFontColor());
    context->setDrawMode(kAntiAliasing);
    context->drawEllipse(CRect(cx - r / 2, cy - r / 2, cx + r / 2, cy + r / 2), kDrawFilled);
}

CMouseEventResult CXYPad::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    beginEdit();
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CXYPad::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    // Leaving the pad ends the edit and asks for no more move events.
    if (stopTrackingOnMouseExit && !hitTest(where, buttons)) {
        endEdit();
        return kMouseMoveEventHandledButDontNeedMoreEvents;
    }
    const CCoord r = getRoundRectRadius();
    const CCoord w = getWidth() - r;
    const CCoord h = getHeight() - r;
    // A pad no larger than the radius maps every point to 0.
    float x = w > 0 ? static_cast<float>((where.x - size.left - r / 2) / w) : 0.f;
    float y = h > 0 ? static_cast<float>((where.y - size.top - r / 2) / h) : 0.f;
    boundValues(x, y);
    setValue(calculateValue(x, y));
    // The listener is told only when setValue marked the control dirty, which is when the packed
    // value changed.
    if (listener && isDirty())
        listener->valueChanged(this);
    invalid();
    return kMouseEventHandled;
}

CMouseEventResult CXYPad::onMouseUp(CPoint& /*where*/, const CButtonState& buttons)
{
    if (buttons.isLeftButton() && isEditing())
        endEdit();
    return kMouseEventHandled;
}

} // namespace VSTGUI
