/*
 * Extends the framework's XY pad with a joystick mode that keeps the point inside a diamond drawn
 * with a centre cross. A drag runs onMouseDown, which sets dragActive and begins an edit, then
 * onMouseMoved for each position, then onMouseUp, which clears the flag. Outside a drag, setValue
 * flips incoming y-upward values and, in joystick mode, drops points outside the diamond.
 */
#include "XYPadSb.h"

namespace VSTGUI {

CXYPadSb::CXYPadSb(const CRect& size) : CXYPad(size) {}

int32_t CXYPadSb::pointInPolygon(int32_t count, const float* xs, const float* ys, float x, float y)
{
    bool inside = false;
    // j trails i, so the first pass takes the closing edge from the last vertex; each edge
    // straddling y that lies right of the point flips inside.
    for (int32_t i = 0, j = count - 1; i < count; j = i++) {
        if ((ys[i] > y) != (ys[j] > y) &&
            x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i])
            inside = !inside;
    }
    return inside ? 1 : 0;
}

bool CXYPadSb::isInsideDiamond(float x, float y) const
{
    return pointInPolygon(4, diamondX, diamondY, x, y) == 1;
}

void CXYPadSb::setValue(float value)
{
    if (dragActive) {
        CControl::setValue(value);
        return;
    }
    float x = 0.f, y = 0.f;
    calculateXY(value, x, y);
    // calculateXY gives y upward; the flip puts it in screen orientation for the diamond test,
    // boundValues and the stored value.
    y = 1.f - y;
    if (joystickMode) {
        if (isInsideDiamond(x, y))
            CControl::setValue(calculateValue(x, y));
        return;
    }
    boundValues(x, y);
    CControl::setValue(calculateValue(x, y));
}

CMouseEventResult CXYPadSb::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    dragActive = true;
    if (!isEditing())
        beginEdit();
    onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CXYPadSb::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton()) {
        dragActive = false;
        return kMouseEventNotHandled;
    }
    if (stopTrackingOnMouseExit && !hitTest(where, buttons)) {
        endEdit();
        return kMouseMoveEventHandledButDontNeedMoreEvents;
    }
    // The puck's centre keeps r/2 from the edges; a radius that leaves no room maps to 0.
    const CCoord r = getRoundRectRadius();
    where.offset(-size.left - r / 2, -size.top - r / 2);
    const CCoord w = getWidth() - r;
    const CCoord h = getHeight() - r;
    // Example: a 100-pixel-wide pad with radius 20 and a click 60 px from its left edge gives (60
    // - 10) / 80 = 0.625.
    float x = w > 0 ? static_cast<float>(where.x / w) : 0.f;
    float y = h > 0 ? static_cast<float>(where.y / h) : 0.f;
    if (!joystickMode) {
        boundValues(x, y);
    } else if (isInsideDiamond(x, y)) {
        boundValues(x, y);
        lastInsideX = x;
        lastInsideY = y;
    } else {
        // Outside the diamond the puck stays at the last accepted point instead of following the
        // mouse.
        x = lastInsideX;
        y = lastInsideY;
    }
    if (dragActive) {
        // The listener sees y counting upward; the pad keeps the screen orientation.
        setValue(calculateValue(x, 1.f - y));
        // The listener is told only when the y-upward value changed; the next setValue then stores
        // the screen-oriented value that the pad draws.
        if (listener && isDirty())
            listener->valueChanged(this);
        setValue(calculateValue(x, y));
    }
    invalid();
    // Set after the move, so the next move with the button held sends values even when this one
    // did not.
    dragActive = true;
    return kMouseEventHandled;
}

CMouseEventResult CXYPadSb::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    CXYPad::onMouseUp(where, buttons);
    dragActive = false;
    return kMouseEventHandled;
}

void CXYPadSb::hashLook(CLookHash& hash) const
{
    CXYPad::hashLook(hash);
    hash << joystickMode;
}

void CXYPadSb::draw(CDrawContext* context)
{
    if (!joystickMode) {
        CXYPad::draw(context);
        return;
    }
    // No background: outside the diamond the parent shows through.
    const CCoord cx = size.left + getWidth() / 2;
    const CCoord cy = size.top + getHeight() / 2;
    const CDrawContext::PointList diamond = {CPoint(size.left, cy), CPoint(cx, size.top),
                                             CPoint(size.right, cy), CPoint(cx, size.bottom),
                                             CPoint(size.left, cy)};
    context->setLineWidth(2);
    context->setFillColor(getBackColor());
    context->setFrameColor(getFrameColor());
    context->drawPolygon(diamond, kDrawFilledAndStroked);
    context->setLineWidth(1);
    context->drawLine(CPoint(cx, size.top), CPoint(cx, size.bottom));
    context->drawLine(CPoint(size.left, cy), CPoint(size.right, cy));
    drawPuck(context);
    setDirty(false);
}

} // namespace VSTGUI
