#include "VuMeterSb.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI {

CVuMeterSb::CVuMeterSb(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int nbLed,
                       bool inv, bool analog, int style)
    : CVuMeter(size, onBitmap, offBitmap, nbLed, style), inverted(inv), analogMode(analog)
{
}

void CVuMeterSb::initDetector(float rate, float attackMs, float releaseMs, bool analogTC,
                              unsigned int detectMode, bool logOutput)
{
    detector.init(rate, attackMs, releaseMs, analogTC, detectMode, logOutput);
    detector.prepareForPlay();
}

float CVuMeterSb::getShownLevel() const
{
    if (isLamp())
        return std::min(std::max(getValue(), getMin()), getMax()) < 0.5f ? 0.f : 1.f;
    return shownLevel;
}

void CVuMeterSb::onIdle()
{
    float level = getShownLevel();
    if (!isLamp()) {
        bounceValue();
        // Fall-off: the old value holds the level before the detector.
        level = std::max(getOldValue() - getDecreaseStepValue(), getValue());
        setOldValue(level);
        level = detector.detect(level);
    }
    if (level == shownLevel)
        return;
    // A release's tail moves the level for hundreds of ticks after the last pixel or frame it
    // shows has settled: only a move the drawing shows is drawn again.
    const bool moved = picturePosition(level) != picturePosition(shownLevel);
    shownLevel = level;
    if (moved)
        invalid();
}

void CVuMeterSb::hashLook(CLookHash& hash) const
{
    CVuMeter::hashLook(hash);
    hash << picturePosition(getShownLevel()) << inverted << analogMode << zeroDbFrame
         << frameHeight << frameCount;
}

CCoord CVuMeterSb::picturePosition(float level) const
{
    const CBitmap* on = getOnBitmap();
    if (!on)
        return 0;
    return analogMode ? needleOffset(*on, level) : ledCut(*on, level);
}

void CVuMeterSb::draw(CDrawContext* context)
{
    CBitmap* on = getOnBitmap();
    if (!on)
        return;
    bounceValue();
    if (analogMode)
        drawNeedle(context, on, getShownLevel());
    else
        drawLedBar(context, on, getShownLevel());
    setDirty(false);
}

CCoord CVuMeterSb::ledCut(const CBitmap& on, float level) const
{
    const bool horizontal = (getStyle() & kHorizontal) != 0;
    // The fraction of the bar that is cut away, from the end the level grows from.
    float cut;
    if (horizontal)
        cut = inverted ? getMax() - level : getMin() + level;
    else
        cut = inverted ? level : getMax() - level;

    // Whole LEDs, then whole pixels of the bitmap. A count below one shows one LED.
    const int leds = std::max(1, getNbLed());
    const float lit = static_cast<float>(std::trunc(leds * cut + 0.5f)) / static_cast<float>(leds);
    const CCoord extent = horizontal ? on.getWidth() : on.getHeight();
    const CCoord p = std::trunc(lit * extent + 0.5);
    return p >= 1 ? p : 0;
}

void CVuMeterSb::drawLedBar(CDrawContext* context, CBitmap* on, float level)
{
    const bool horizontal = (getStyle() & kHorizontal) != 0;
    const CCoord p = ledCut(*on, level);
    CRect onRect(rectOn);
    CRect offRect(rectOff);
    CPoint onOffset, offOffset;
    if (horizontal && !inverted) {
        offRect.left += p;
        onRect.right = onRect.left + p;
        offOffset(p, 0);
    } else if (horizontal) {
        onRect.left += p;
        offRect.right = offRect.left + p;
        onOffset(p, 0);
    } else if (!inverted) {
        onRect.top += p;
        offRect.bottom = offRect.top + p;
        onOffset(0, p);
    } else {
        offRect.top += p;
        onRect.bottom = onRect.top + p;
        offOffset(0, p);
    }
    if (CBitmap* off = getOffBitmap())
        off->draw(context, offRect, offOffset, 1.f);
    on->draw(context, onRect, onOffset, 1.f);
}

CCoord CVuMeterSb::needleOffset(const CBitmap& strip, float level) const
{
    // The top of the frame for the level. Geometry that cannot name a frame (a frame under one
    // pixel, counts or frames that are not finite) shows the first one; a frame past the strip
    // is taken at the strip's end, so the offset always stays a small whole number.
    CCoord y = 0;
    const bool geometry = frameHeight >= 1 && std::isfinite(frameHeight) &&
                          std::isfinite(frameCount) && std::isfinite(zeroDbFrame);
    if (getValue() >= 0 && geometry) {
        const double span = frameHeight * (frameCount - 1);
        if (inverted) {
            const double z = zeroDbFrame / frameCount;
            y = std::floor((z - level * z) * span);
        } else {
            y = std::floor(level * span);
        }
        if (!(y >= 0))
            y = 0;
        y = std::min(y, strip.getHeight());
        y -= std::fmod(y, std::trunc(frameHeight));
    }
    return y;
}

void CVuMeterSb::drawNeedle(CDrawContext* context, CBitmap* strip, float level)
{
    strip->draw(context, getViewSize(), CPoint(0, needleOffset(*strip, level)), 1.f);
}

} // namespace VSTGUI
