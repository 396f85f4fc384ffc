/*
 * Implements a rotary knob that maps a normalized value onto an arc that starts at startAngle and
 * sweeps rangeAngle radians, plus a filmstrip variant that shows one frame of a tall background
 * bitmap per value. valueToPoint and valueFromPoint convert between a value and a view-local point
 * on that arc. draw uses the first to place the handle, and the mouse handlers use the second. A
 * drag runs onMouseDown (beginEdit, record the start points, read the frame's knob mode), then
 * onMouseMoved for each move, then onMouseUp (endEdit).
 */
#include "vstgui/lib/cknob.h"
#include "vstgui/lib/cframe.h"

#include <cmath>

namespace VSTGUI {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// The default arc starts at 3π/4, down-left with y pointing down, and sweeps 3π/2 to end at π/4,
// down-right, which leaves the gap at the bottom.
CKnob::CKnob(const CRect& r, IControlListener* l, int32_t t, CBitmap* bg, CBitmap* handle,
             const CPoint& off)
    : CControl(r, l, t, bg), offset(off), startAngle(3.f * kPi / 4.f), rangeAngle(3.f * kPi / 2.f)
{
    // The handle's reference is held through exchangeReference and released by forget in the
    // destructor.
    setHandleBitmap(handle);
    setWantsFocus(false);
}

CKnob::CKnob(const CKnob& o)
    : CControl(o),
      offset(o.offset),
      colorHandle(o.colorHandle),
      startAngle(o.startAngle),
      rangeAngle(o.rangeAngle),
      zoomFactor(o.zoomFactor),
      inset(o.inset)
{
    // The copy shares the same handle bitmap but takes its own reference, so each knob's
    // destructor forgets it once.
    setHandleBitmap(o.pHandle);
}

CKnob::~CKnob()
{
    if (pHandle)
        pHandle->forget();
}

void CKnob::setHandleBitmap(CBitmap* bitmap)
{
    exchangeReference(pHandle, bitmap);
}

void CKnob::valueToPoint(CPoint& point) const
{
    // With the default arc, value 0.5 gives 3π/4 + 0.75π = 3π/2, which points straight up on a
    // y-down screen.
    const float angle = startAngle + getValueNormalized() * rangeAngle;
    // Half the shorter side less inset, so a 40x30 view with inset 3 has radius 12.
    const CCoord radius = std::min(getWidth(), getHeight()) / 2. - inset;
    // The point is relative to the view's top-left, and callers add size.left and size.top.
    point.x = getWidth() / 2. + radius * std::cos(angle);
    point.y = getHeight() / 2. + radius * std::sin(angle);
}

float CKnob::valueFromPoint(const CPoint& point) const
{
    const double dx = point.x - getWidth() / 2.;
    const double dy = point.y - getHeight() / 2.;
    // The angle is measured from startAngle and then wrapped into [0, 2π).
    double angle = std::atan2(dy, dx) - startAngle;
    while (angle < 0)
        angle += 2 * M_PI;
    while (angle >= 2 * M_PI)
        angle -= 2 * M_PI;
    // A zero or negative sweep cannot be divided by, so the value is 0.
    if (rangeAngle <= 0)
        return 0.f;
    // With a sweep of 4.712, a point at 5.0 is 0.288 past the end and 1.283 from the wrap, so it
    // gives 1.
    if (angle > rangeAngle) {
        // In the gap: the nearer end.
        return (angle - rangeAngle < 2 * M_PI - angle) ? 1.f : 0.f;
    }
    // A point 3π/4 past the start of a 3π/2 sweep gives 0.5.
    return static_cast<float>(angle / rangeAngle);
}

void CKnob::hashLook(CLookHash& hash) const
{
    CControl::hashLook(hash);
    hash << offset << pHandle << colorHandle << startAngle << rangeAngle << inset;
}

void CKnob::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, size, offset);
    CPoint p;
    valueToPoint(p);
    // valueToPoint is view-local, so the point is shifted into the view's coordinate space.
    p.offset(size.left, size.top);
    if (pHandle) {
        const CCoord w = pHandle->getWidth();
        const CCoord h = pHandle->getHeight();
        // The handle bitmap is centred on the arc point.
        pHandle->draw(context, CRect(p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2));
    } else {
        // Without a handle bitmap, a 2-pixel line in colorHandle runs from the centre to the arc
        // point.
        const CPoint centre(size.left + getWidth() / 2., size.top + getHeight() / 2.);
        context->setDrawMode(kAntiAliasing);
        context->setLineWidth(2);
        context->setLineStyle(kLineSolid);
        context->setFrameColor(colorHandle);
        context->drawLine(centre, p);
    }
    setDirty(false);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    if (checkDefaultValue(buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // This beginEdit is paired with endEdit in onMouseUp.
    beginEdit();
    firstPoint = where;
    lastPoint = where;
    entryValue = getValueNormalized();
    startValue = entryValue;
    oldButton = buttons;
    CFrame* frame = getFrame();
    // modeLinear holds one of several knob modes, not a flag. Without a frame the knob uses
    // circular mode.
    modeLinear = frame ? frame->getKnobMode() : kCircularMode;
    // Only circular mode jumps to the clicked angle at once; the other modes wait for motion.
    if (modeLinear == kCircularMode) {
        CPoint local(where);
        local.offset(-size.left, -size.top);
        setValueNormalized(valueFromPoint(local));
        if (isDirty()) {
            valueChanged();
            invalid();
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!isEditing() || !buttons.isLeftButton())
        return kMouseEventNotHandled;
    float v = getValueNormalized();
    if (modeLinear == kLinearMode) {
        CCoord range = kKnobRange;
        // Shift scales the pixels-per-range by zoomFactor.
        if (buttons & kShift)
            range *= zoomFactor;
        if (buttons.getModifierState() != oldButton.getModifierState()) {
            // Modifier changed: continue from here with the new resolution.
            firstPoint = where;
            entryValue = v;
            oldButton = buttons;
        }
        // Moving 10 up and 5 right gives diff 15, so with a range of 200 the value rises by 0.075
        // from entryValue.
        const CCoord diff = (firstPoint.y - where.y) + (where.x - firstPoint.x);
        v = static_cast<float>(entryValue + diff / range);
    } else {
        CPoint local(where);
        local.offset(-size.left, -size.top);
        // Relative mode adds the angular change since lastPoint rather than using the absolute
        // angle.
        if (modeLinear == kRelativCircularMode) {
            CPoint lastLocal(lastPoint);
            lastLocal.offset(-size.left, -size.top);
            const CPoint c(getWidth() / 2., getHeight() / 2.);
            double a1 = std::atan2(lastLocal.y - c.y, lastLocal.x - c.x);
            double a2 = std::atan2(local.y - c.y, local.x - c.x);
            double d = a2 - a1;
            // Wraps the change into [-π, π] so crossing the atan2 seam does not jump a turn: going
            // from 3.1 to -3.1 gives -6.2, which becomes +0.083.
            if (d > M_PI)
                d -= 2 * M_PI;
            else if (d < -M_PI)
                d += 2 * M_PI;
            // A quarter turn with a 3π/2 sweep adds 1/6.
            v = static_cast<float>(v + (rangeAngle > 0 ? d / rangeAngle : 0));
        } else {
            v = valueFromPoint(local);
        }
    }
    // lastPoint advances on every move for relative mode.
    lastPoint = where;
    setValueNormalized(v < 0.f ? 0.f : (v > 1.f ? 1.f : v));
    if (isDirty()) {
        valueChanged();
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint& /*where*/, const CButtonState& /*buttons*/)
{
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}

bool CKnob::onWheel(const CPoint& /*where*/, const CMouseWheelAxis& /*axis*/,
                    const float& distance, const CButtonState& buttons)
{
    return wheelEdit(distance, buttons);
}

// ---------------------------------------------------------------------------------------------
CAnimKnob::CAnimKnob(const CRect& r, IControlListener* l, int32_t t, int32_t sub, CCoord height,
                     CBitmap* bg, const CPoint& off)
    : CKnob(r, l, t, bg, nullptr, off)
{
    subPixmaps = sub;
    heightOfOneImage = height;
}

CAnimKnob::CAnimKnob(const CRect& r, IControlListener* l, int32_t t, CBitmap* bg,
                     const CPoint& off)
    : CKnob(r, l, t, bg, nullptr, off)
{
    // Each frame is as tall as the view, so a 3000-pixel bitmap in a 50-pixel view gives 60
    // frames. The count truncates, and it is left unset without a bitmap or height.
    heightOfOneImage = r.getHeight();
    if (bg && heightOfOneImage > 0)
        subPixmaps = static_cast<int32_t>(bg->getHeight() / heightOfOneImage);
}

void CAnimKnob::hashLook(CLookHash& hash) const
{
    CKnob::hashLook(hash);
    hash << heightOfOneImage << subPixmaps << bInverseBitmap;
}

void CAnimKnob::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground()) {
        float v = getValueNormalized();
        // bInverseBitmap reverses the frame order.
        if (bInverseBitmap)
            v = 1.f - v;
        const CPoint where(0, filmstripOffset(v, heightOfOneImage, subPixmaps));
        bitmap->draw(context, size, where);
    }
    setDirty(false);
}

} // namespace VSTGUI
