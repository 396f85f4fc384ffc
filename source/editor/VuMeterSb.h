// The editor's meter view: an LED bar (an "on" and an "off" bitmap cut at the level, lit from
// either end) or an analog needle taken from a vertical filmstrip.
//
// Ballistics: on every editor tick (onIdle) the shown level falls by at most the decrease step
// (0.1) toward the value and then passes the meter detector, so the meter moves at the same
// pace however often it is drawn. A two-LED bar is a plain on/off lamp: lit from a value of 0.5,
// without fall-off or detector.
#pragma once

#include "SorbelMeterDetector.h"

#include "vstgui/lib/cvumeter.h"

namespace VSTGUI {

class CVuMeterSb : public CVuMeter
{
public:
    // `style` bit kHorizontal lays the bar out horizontally; anything else is vertical.
    CVuMeterSb(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int nbLed, bool inverted,
               bool analog, int style);

    // Filmstrip geometry of a needle meter: frame height in pixels, frame count, and the frame
    // an inverted needle shows at level 0.
    void setHtOneImage(double height) { frameHeight = height; }
    void setImageCount(double count) { frameCount = count; }
    void setZero_dB_Frame(double frame) { zeroDbFrame = frame; }
    double getHtOneImage() const { return frameHeight; }
    double getImageCount() const { return frameCount; }
    double getZero_dB_Frame() const { return zeroDbFrame; }

    // The detector's init with these values, then its envelope back to 0.
    void initDetector(float rate, float attackMs, float releaseMs, bool analogTC,
                      unsigned int detectMode, bool logOutput);
    const CSorbelMeterDetector& getDetector() const { return detector; }
    bool isInverted() const { return inverted; }
    bool isAnalog() const { return analogMode; }
    // The level (0..1) that the next draw shows.
    float getShownLevel() const;

    // Called on: main thread (the editor's), like everything here.
    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    // One step of the ballistics per editor tick; redraws when the drawing of the shown level
    // moved (the bar's cut by a whole pixel, the needle by a frame).
    void onIdle() override;

private:
    bool isLamp() const { return !analogMode && getNbLed() == 2; }
    // Where the drawing of `level` puts the picture, in pixels: where the LED bar is cut, or the
    // top of the needle's frame in the filmstrip. Nothing else in the picture follows the level.
    CCoord picturePosition(float level) const;
    CCoord ledCut(const CBitmap& on, float level) const;
    CCoord needleOffset(const CBitmap& strip, float level) const;
    void drawLedBar(CDrawContext* context, CBitmap* on, float level);
    void drawNeedle(CDrawContext* context, CBitmap* strip, float level);

    bool inverted;
    bool analogMode;
    double zeroDbFrame = 52;
    double frameHeight = 65;
    double frameCount = 80;
    CSorbelMeterDetector detector;
    float shownLevel = 0.f;
};

} // namespace VSTGUI
