// Two-dimensional pad: one value packs a point (x, y) of the unit square.
#pragma once

#include "vstgui/lib/cparamdisplay.h"

namespace VSTGUI {

// Packing: x' = floor(x * 1000 + 0.5) * 0.001, y' = floor(y * 1000 + 0.5) * 1e-7, value = x' + y'
// (in float); the range is 0..2 and setMin/setMax change nothing. The puck is a circle of the
// round-rect radius r in diameter; point (x, y) puts its centre at
// (left + r/2 + x * (width - r), top + r/2 + y * (height - r)).
class CXYPad : public CParamDisplay {
public:
    explicit CXYPad(const CRect& size = CRect(0, 0, 0, 0));
    CXYPad(const CXYPad& other) = default;

    void setStopTrackingOnMouseExit(bool state) { stopTrackingOnMouseExit = state; }
    bool getStopTrackingOnMouseExit() const { return stopTrackingOnMouseExit; }

    static float calculateValue(float x, float y);
    static void calculateXY(float value, float& x, float& y);

    void setMin(float) override {}
    void setMax(float) override {}

    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CLASS_METHOD(CXYPad, CParamDisplay)

protected:
    // Clamps both coordinates to 0..1.
    void boundValues(float& x, float& y);
    // The puck for the current value: a filled circle in the font colour.
    void drawPuck(CDrawContext* context);

    bool stopTrackingOnMouseExit = false;
};

} // namespace VSTGUI
