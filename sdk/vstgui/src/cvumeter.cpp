/*
 * Draws a level meter as an "on" bitmap beside an "off" bitmap, split at a position derived from
 * the shown level. The shown level lives in the old value and falls by at most decreaseValue on
 * each draw, but jumps up to a higher value at once. onIdle invalidates while the shown level
 * differs from the value, so repeated idle draws animate the fall. The off bitmap's reference is
 * swapped by setOffBitmap and released in the destructor.
 */
#include "vstgui/lib/cvumeter.h"

#include <cmath>

namespace VSTGUI {

CVuMeter::CVuMeter(const CRect& r, CBitmap* on, CBitmap* off, int32_t nb, int32_t st)
    : CControl(r, nullptr, 0, on), nbLed(nb), style(st), rectOn(r), rectOff(r)
{
    setOffBitmap(off);
    setWantsIdle(true);
    setWantsFocus(false);
}

CVuMeter::CVuMeter(const CVuMeter& o)
    : CControl(o),
      nbLed(o.nbLed),
      style(o.style),
      decreaseValue(o.decreaseValue),
      rectOn(o.rectOn),
      rectOff(o.rectOff)
{
    setOffBitmap(o.offBitmap);
}

CVuMeter::~CVuMeter() { setOffBitmap(nullptr); }

void CVuMeter::setOffBitmap(CBitmap* bitmap)
{
    exchangeReference(offBitmap, bitmap);
}

void CVuMeter::setDirty(bool val) { CView::setDirty(val); }

void CVuMeter::onIdle()
{
    if (getOldValue() != getValue())
        invalid();
}

void CVuMeter::setViewSize(const CRect& rect, bool doInvalid)
{
    CControl::setViewSize(rect, doInvalid);
    rectOn = rect;
    rectOff = rect;
}

void CVuMeter::hashLook(CLookHash& hash) const
{
    // The old value, the level shown, is left out: each drawing moves it a step towards the
    // value, and onIdle asks for those drawings.
    CControl::hashLook(hash);
    hash << offBitmap << nbLed << style << rectOn << rectOff;
}

void CVuMeter::draw(CDrawContext* context)
{
    CBitmap* on = getOnBitmap();
    if (!on)
        return;
    bounceValue();
    // Example: old value 0.8, decreaseValue 0.1, value 0.5 gives 0.7; with value 0.9 the level
    // jumps to 0.9.
    float level = getOldValue() - decreaseValue;
    if (level < value)
        level = value;
    if (level > getMax())
        level = getMax();
    else if (!(level >= getMin()))
        level = getMin();
    setOldValue(level);

    const int32_t n = nbLed > 0 ? nbLed : 1;
    const bool horizontal = (style & kHorizontal) != 0;
    float a;
    if (horizontal)
        a = level - getMin();
    else
        a = getMax() - level;
    // Rounds to whole LEDs: n 10 and a 0.34 give trunc(3.9) = 3 and q 0.3; with a bitmap extent of
    // 200 this gives p = 60.
    const float q = static_cast<float>(std::trunc(n * a + 0.5f)) / static_cast<float>(n);
    const CCoord extent = horizontal ? on->getWidth() : on->getHeight();
    CCoord p = std::trunc(q * extent + 0.5);
    if (p < 1)
        p = 0;

    CRect onRect(rectOn);
    CRect offRect(rectOff);
    CPoint onOffset, offOffset;
    // Horizontal: the left p pixels show the on bitmap and the rest the off bitmap. Vertical: the
    // top p pixels show off and the on bitmap fills below, so a higher level gives a smaller p and
    // more of the on bitmap.
    if (horizontal) {
        offRect.left += p;
        onRect.right = onRect.left + p;
        offOffset(p, 0);
    } else {
        onRect.top += p;
        offRect.bottom = offRect.top + p;
        onOffset(0, p);
    }
    if (offBitmap)
        offBitmap->draw(context, offRect, offOffset, 1.f);
    on->draw(context, onRect, onOffset, 1.f);
    setDirty(false);
}

} // namespace VSTGUI
