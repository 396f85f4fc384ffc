// The framework's two-dimensional control: an XY pad that either tracks the mouse over its whole
// area or, in joystick mode, keeps its point inside a diamond (the unit square turned 45 degrees,
// corners at the middles of the view's edges) drawn with a centre cross.
//
// The value packs a point of the unit square (CXYPad::calculateValue). The pad keeps y in screen
// orientation (0 at the top); its listener sees y counting upward, and values set from outside
// arrive with y upward and are turned back.
#pragma once

#include "vstgui/lib/cxypad.h"

namespace VSTGUI {

class CXYPadSb : public CXYPad
{
public:
    explicit CXYPadSb(const CRect& size);

    // Crossing-number test of the point against a polygon: 1 inside, 0 outside. On the diamond
    // the left corner and the two left edges count as inside, the other corners and the right
    // edges as outside.
    static int32_t pointInPolygon(int32_t count, const float* xs, const float* ys, float x,
                                  float y);

    // A packed value with y counting upward. In joystick mode a point outside the diamond is
    // ignored. During a drag the value is taken as it comes.
    void setValue(float value) override;

    // Called on: main thread (the editor's).
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;

    bool isDragActive() const { return dragActive; }

    bool joystickMode = false;
    // The diamond's corners: left, top, right and bottom middle (screen orientation).
    float diamondX[4] = {0.f, 0.5f, 1.f, 0.5f};
    float diamondY[4] = {0.5f, 0.f, 0.5f, 1.f};
    // The last mouse point accepted inside the diamond (screen orientation).
    float lastInsideX = 0.f;
    float lastInsideY = 0.f;

private:
    bool isInsideDiamond(float x, float y) const;

    bool dragActive = false;
};

} // namespace VSTGUI
