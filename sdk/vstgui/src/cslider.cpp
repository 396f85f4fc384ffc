/*
 * Implements a linear slider whose handle travels rangeHandle pixels along one axis, plus two
 * subclasses that force the axis. The constructor turns absolute iMinPos and iMaxPos into a
 * view-local start and a travel length. updateGeometry derives the clamp bounds minTmp and maxTmp
 * from those, the handle size and offsetHandle, and reruns whenever any of these is set.
 * calcHandleRect maps the value onto the travel, and valueAt maps a mouse position back through
 * delta, which onMouseDown sets. draw paints the background bitmap, the optional frame, the fill
 * and the value bar, then the handle.
 */
#include "vstgui/lib/cslider.h"

#include <cmath>

namespace VSTGUI {

CSlider::CSlider(const CRect& r, IControlListener* l, int32_t t, int32_t iMinPos, int32_t iMaxPos,
                 CBitmap* handle, CBitmap* bg, const CPoint& off, const int32_t st)
    : CControl(r, l, t, bg), offset(off), style(st)
{
    // Without an axis flag the slider is horizontal.
    if (!(style & (kHorizontal | kVertical)))
        style |= kHorizontal;
    setWantsFocus(false);
    // Called before the centring below, which needs the handle size.
    setHandle(handle);
    const bool horizontal = (style & kHorizontal) != 0;
    // With r.left 100 and iMinPos 110, minPos is 10. With iMaxPos 190, rangeHandle is 80.
    minPos = horizontal ? iMinPos - r.left : iMinPos - r.top;
    rangeHandle = static_cast<CCoord>(iMaxPos) - iMinPos;
    widthControl = r.getWidth();
    heightControl = r.getHeight();
    // Centres the handle across the travel: a height of 20 with an 8-pixel handle gives 6.
    if (horizontal)
        setOffsetHandle(CPoint(minPos, (heightControl - heightOfSlider) / 2));
    else
        setOffsetHandle(CPoint((widthControl - widthOfSlider) / 2, minPos));
    setDefaultValue(0.5f);
}

CSlider::CSlider(const CSlider& o)
    : CControl(o),
      offset(o.offset),
      offsetHandle(o.offsetHandle),
      style(o.style),
      drawStyle(o.drawStyle),
      frameColor(o.frameColor),
      backColor(o.backColor),
      valueColor(o.valueColor),
      widthOfSlider(o.widthOfSlider),
      heightOfSlider(o.heightOfSlider),
      rangeHandle(o.rangeHandle),
      minTmp(o.minTmp),
      maxTmp(o.maxTmp),
      minPos(o.minPos),
      widthControl(o.widthControl),
      heightControl(o.heightControl),
      zoomFactor(o.zoomFactor)
{
    // Shares the handle bitmap but takes its own reference, which the destructor forgets.
    pHandle = o.pHandle;
    if (pHandle)
        pHandle->remember();
}

CSlider::~CSlider()
{
    if (pHandle)
        pHandle->forget();
}

void CSlider::setHandle(CBitmap* handle)
{
    exchangeReference(pHandle, handle);
    // Without a bitmap the handle counts as 1x1, so the geometry stays defined.
    widthOfSlider = pHandle ? pHandle->getWidth() : 1;
    heightOfSlider = pHandle ? pHandle->getHeight() : 1;
    updateGeometry();
}

void CSlider::setStyle(int32_t val)
{
    style = val;
    updateGeometry();
}

void CSlider::setOffsetHandle(const CPoint& val)
{
    offsetHandle = val;
    updateGeometry();
}

void CSlider::updateGeometry()
{
    if (style & kHorizontal) {
        // The lower bound is the handle's start plus minPos. The upper bound adds the travel and
        // the handle length.
        minTmp = offsetHandle.x + minPos;
        maxTmp = minTmp + rangeHandle + widthOfSlider;
    } else {
        minTmp = offsetHandle.y + minPos;
        maxTmp = minTmp + rangeHandle + heightOfSlider;
    }
}

void CSlider::setViewSize(const CRect& rect, bool doInvalid)
{
    // Keeps the background bitmap's draw size matched to the view.
    CControl::setViewSize(rect, doInvalid);
    widthControl = rect.getWidth();
    heightControl = rect.getHeight();
}

void CSlider::hashLook(CLookHash& hash) const
{
    CControl::hashLook(hash);
    hash << offset << offsetHandle << pHandle << style << drawStyle << frameColor << backColor
         << valueColor << widthOfSlider << heightOfSlider << rangeHandle << minTmp << maxTmp
         << minPos << widthControl << heightControl;
}

void CSlider::draw(CDrawContext* context)
{
    drawBackgroundBitmap(context);
    // A drawStyle of 0 skips the frame, the back and the value bar.
    if (drawStyle != 0) {
        drawFrameAndBack(context);
        if (drawStyle & kDrawValue) {
            const CRect r = calcValueBarRect();
            // A bar narrower or lower than half a pixel is not drawn.
            if (r.getWidth() >= 0.5 && r.getHeight() >= 0.5) {
                context->setFillColor(valueColor);
                context->drawRect(r, kDrawFilled);
            }
        }
    }
    drawHandle(context);
    setDirty(false);
}

void CSlider::drawBackgroundBitmap(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, CRect(0, 0, widthControl, heightControl).offset(size.left, size.top),
                     offset);
}

void CSlider::drawFrameAndBack(CDrawContext* context)
{
    context->setDrawMode(kAliasing);
    context->setLineStyle(kLineSolid);
    context->setLineWidth(1.);
    if (drawStyle & (kDrawFrame | kDrawBack)) {
        context->setFrameColor(frameColor);
        context->setFillColor(backColor);
        // Back and frame give filled and stroked, back alone gives filled, and frame alone gives
        // stroked.
        const CDrawStyle d = (drawStyle & kDrawBack)
                                 ? ((drawStyle & kDrawFrame) ? kDrawFilledAndStroked : kDrawFilled)
                                 : kDrawStroked;
        context->drawRect(size, d);
    }
}

CRect CSlider::calcValueBarRect() const
{
    CRect r(size);
    // Inset by 1 so the bar stays inside the 1-pixel frame.
    if (drawStyle & kDrawFrame)
        r.inset(1, 1);
    float v = getValueNormalized();
    const bool horizontal = (style & kHorizontal) != 0;
    // The bar runs from the midpoint to the value. At width 100 and v 0.2, right becomes 20 and
    // left 50, and normalize swaps them to 20..50.
    if (drawStyle & kDrawValueFromCenter) {
        if (drawStyle & kDrawInverted)
            v = 1.f - v;
        if (horizontal) {
            const CCoord w = r.getWidth();
            r.right = r.left + w * v;
            r.left += w / 2;
        } else {
            const CCoord h = r.getHeight();
            r.bottom = r.top + h * v;
            r.top += h / 2;
        }
        r.normalize();
    } else if (horizontal) {
        const CCoord w = r.getWidth();
        if (drawStyle & kDrawInverted)
            r.left = r.right - w * v;
        else
            r.right = r.left + w * v;
    } else {
        const CCoord h = r.getHeight();
        // A vertical bar grows up from the bottom by default, and down from the top when inverted.
        if (drawStyle & kDrawInverted)
            r.bottom = r.top + h * v;
        else
            r.top = r.bottom - h * v;
    }
    return r;
}

CRect CSlider::calcHandleRect() const
{
    float f = getValueNormalized();
    // kRight or kBottom reverses the direction of travel.
    if (style & (kRight | kBottom))
        f = 1.f - f;
    const bool horizontal = (style & kHorizontal) != 0;
    // Along the travel: whole pixels from the handle offset, kept within the handle's bounds.
    CCoord start = (horizontal ? offsetHandle.x : offsetHandle.y) + std::floor(f * rangeHandle);
    if (start < minTmp)
        start = minTmp;
    CCoord end = start + (horizontal ? widthOfSlider : heightOfSlider);
    if (end > maxTmp)
        end = maxTmp;
    const CCoord across = horizontal ? offsetHandle.y : offsetHandle.x;
    const CCoord thickness = horizontal ? heightOfSlider : widthOfSlider;
    CRect h = horizontal ? CRect(start, across, end, across + thickness)
                         : CRect(across, start, across + thickness, end);
    // Moved into the view's coordinate space.
    h.offset(size.left, size.top);
    return h;
}

void CSlider::drawHandle(CDrawContext* context)
{
    if (pHandle)
        pHandle->draw(context, calcHandleRect(), CPoint(0, 0), 1.f);
}

float CSlider::valueAt(const CPoint& where) const
{
    // Zero travel keeps the current value instead of dividing by zero.
    if (rangeHandle <= 0)
        return getValueNormalized();
    const CCoord pos = (style & kHorizontal) ? where.x : where.y;
    // With delta 124 and travel 80, x 164 gives 0.5. The result is clamped to [0, 1].
    float f = static_cast<float>((pos - delta) / rangeHandle);
    if (style & (kRight | kBottom))
        f = 1.f - f;
    return f < 0.f ? 0.f : (f > 1.f ? 1.f : f);
}

CMouseEventResult CSlider::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    if (checkDefaultValue(buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Free click: the handle's centre goes under the mouse.
    if (style & kHorizontal)
        delta = size.left + offsetHandle.x + widthOfSlider / 2;
    else
        delta = size.top + offsetHandle.y + heightOfSlider / 2;
    // The immediate move lets the click itself set the value.
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CSlider::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!isEditing() || !buttons.isLeftButton())
        return kMouseEventNotHandled;
    // valueAt already clamps, and listeners hear only real changes.
    setValueNormalized(valueAt(where));
    if (isDirty()) {
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseUp(CPoint& /*where*/, const CButtonState& /*buttons*/)
{
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}

bool CSlider::onWheel(const CPoint& /*where*/, const CMouseWheelAxis& /*axis*/,
                      const float& distance, const CButtonState& buttons)
{
    return wheelEdit(distance, buttons);
}

// Clears kHorizontal and sets kVertical whatever st holds; CHorizontalSlider does the reverse.
CVerticalSlider::CVerticalSlider(const CRect& r, IControlListener* l, int32_t t, int32_t iMinPos,
                                 int32_t iMaxPos, CBitmap* handle, CBitmap* bg, const CPoint& off,
                                 const int32_t st)
    : CSlider(r, l, t, iMinPos, iMaxPos, handle, bg, off, (st & ~kHorizontal) | kVertical)
{
}

CHorizontalSlider::CHorizontalSlider(const CRect& r, IControlListener* l, int32_t t,
                                     int32_t iMinPos, int32_t iMaxPos, CBitmap* handle,
                                     CBitmap* bg, const CPoint& off, const int32_t st)
    : CSlider(r, l, t, iMinPos, iMaxPos, handle, bg, off, (st & ~kVertical) | kHorizontal)
{
}

} // namespace VSTGUI
