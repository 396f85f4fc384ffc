/*
 * Base of value controls: keeps a value clamped to its minimum and maximum, converts it to and
 * from a normalized 0 to 1 form, and reports changes to its listener. Edits nest through a
 * counter: only the outermost beginEdit and endEdit reach the listener and the frame with the tag,
 * and endAllEdits closes any open edit on mouse cancel or removal. Dirtiness compares value with
 * oldValue, the value at the last setDirty(false). filmstripOffset picks the offset of one frame
 * in a strip of stacked images.
 */
#include "vstgui/lib/ccontrol.h"
#include "vstgui/lib/cframe.h"

#include <cmath>
#include <cstdint>

namespace VSTGUI {

CControl::CControl(const CRect& r, IControlListener* l, int32_t t, CBitmap* bg)
    : CView(r), listener(l), tag(t)
{
    setBackground(bg);
    setDirty(false);
    // Set after setDirty(false) had copied value into oldValue, so a control whose value is not 1
    // starts out dirty.
    oldValue = 1.f;
    setWantsFocus(true);
}

CControl::CControl(const CControl& other)
    : CView(other),
      listener(other.listener),
      tag(other.tag),
      oldValue(other.oldValue),
      defaultValue(other.defaultValue),
      value(other.value),
      vmin(other.vmin),
      vmax(other.vmax)
{
}

void CControl::setValue(float val)
{
    // NaN fails both comparisons and passes the clamp, so it is caught below and becomes the
    // minimum.
    if (val < getMin())
        val = getMin();
    else if (val > getMax())
        val = getMax();
    if (std::isnan(val))
        val = getMin();
    value = val;
}

void CControl::setValueNormalized(float val)
{
    // NaN becomes 0; e.g. in a 0 to 10 range, 0.25 gives setValue(2.5).
    if (val > 1.f)
        val = 1.f;
    else if (val < 0.f || std::isnan(val))
        val = 0.f;
    setValue(getMin() + getRange() * val);
}

float CControl::getValueNormalized() const
{
    const float range = getRange();
    // A zero range returns 0 instead of dividing by zero.
    if (range == 0.f)
        return 0.f;
    return (getValue() - getMin()) / range;
}

void CControl::bounceValue()
{
    if (value > getMax())
        value = getMax();
    else if (value < getMin())
        value = getMin();
}

void CControl::setTag(int32_t val)
{
    // The listener is told before and after, seeing both the old and the new tag on the control.
    if (listener)
        listener->controlTagWillChange(this);
    tag = val;
    if (listener)
        listener->controlTagDidChange(this);
}

void CControl::beginEdit()
{
    // Only the step from 0 to 1 reaches the listener and then the frame; endEdit calls them in
    // reverse order.
    if (++editing != 1)
        return;
    if (listener)
        listener->controlBeginEdit(this);
    if (CFrame* frame = getFrame())
        frame->beginEdit(tag);
}

void CControl::endEdit()
{
    // An unmatched endEdit is ignored, so the counter never goes below zero.
    if (editing == 0)
        return;
    if (--editing != 0)
        return;
    if (CFrame* frame = getFrame())
        frame->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
}

void CControl::endAllEdits()
{
    if (editing == 0)
        return;
    // The held reference keeps the control alive through the listener's controlEndEdit.
    remember();
    // With the count forced to 1, the single endEdit is the outermost one whatever the depth:
    // three open begins end in one listener call.
    editing = 1;
    endEdit();
    forget();
}

CMouseEventResult CControl::onMouseCancel()
{
    endAllEdits();
    return kMouseEventHandled;
}

bool CControl::removed(CView* parent)
{
    // Still attached: the frame and its editor are reachable for the end of the edit.
    endAllEdits();
    return CView::removed(parent);
}

bool CControl::wheelEdit(float distance, const CButtonState& buttons)
{
    if (!getMouseEnabled() || !std::isfinite(distance))
        return false;
    // Shift gives a tenth of the step: with a wheelInc of 0.1 and distance 1, the normalized value
    // moves by 0.01.
    const float step = (buttons & kShift) ? wheelInc * 0.1f : wheelInc;
    remember();
    beginEdit();
    setValueNormalized(getValueNormalized() + distance * step);
    // Only a value that actually moved is reported and redrawn.
    if (isDirty()) {
        valueChanged();
        invalid();
    }
    endEdit();
    forget();
    return true;
}

void CControl::valueChanged()
{
    if (listener)
        listener->valueChanged(this);
}

bool CControl::checkDefaultValue(CButtonState button)
{
    // Only a left click with exactly the control modifier resets to the default.
    if (!button.isLeftButton() || button.getModifierState() != kControl)
        return false;
    beginEdit();
    setValue(getDefaultValue());
    valueChanged();
    endEdit();
    invalid();
    return true;
}

void CControl::setDirty(bool val)
{
    CView::setDirty(val);
    if (!val)
        oldValue = value;
}

// Dirty when the value moved since the last clear or when the view itself is marked dirty.
bool CControl::isDirty() const { return oldValue != value || CView::isDirty(); }

void CControl::hashLook(CLookHash& hash) const
{
    CView::hashLook(hash);
    hash << getValue() << getMin() << getMax();
}

CCoord filmstripOffset(float normalized, CCoord heightOfOneImage, int32_t count)
{
    // Below one pixel there is no whole frame to snap to; beyond int32 the strip cannot exist.
    if (!(normalized >= 0.f) || !(heightOfOneImage >= 1.) || heightOfOneImage > INT32_MAX ||
        count < 1)
        return 0;
    const int64_t whole = static_cast<int64_t>(heightOfOneImage);
    if (normalized > 1.f)
        normalized = 1.f;
    // The last frame sits at (count - 1) image heights; e.g. 0.5, height 20, count 5 gives
    // floor(40) = 40.
    CCoord y = std::floor(normalized * heightOfOneImage * (count - 1));
    // Rounds down to a multiple of the whole image height: with height 20.5 the same input gives
    // 41, and 41 % 20 = 1 leaves 40.
    y -= static_cast<CCoord>(static_cast<int64_t>(y) % whole);
    return y;
}

} // namespace VSTGUI
