// Rotary knobs: a background with a drawn handle line, or a filmstrip.
#pragma once

#include "vstgui/lib/ccontrol.h"

namespace VSTGUI {

// Mouse editing follows the frame's knob mode: circular (the value follows the angle of the
// point around the centre), relative circular (angle changes add up) or linear (vertical and
// horizontal movement, 200 pixels for the whole range; shift for fine steps).
class CKnob : public CControl {
public:
    CKnob(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
          CBitmap* handle, const CPoint& offset = CPoint(0, 0));
    CKnob(const CKnob& other);
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // Up or right turns the knob up.
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;

    // Angles in radians on the screen (0 points right, angles grow clockwise); the value runs
    // from startAngle over rangeAngle.
    virtual void setStartAngle(float val) { startAngle = val; }
    float getStartAngle() const { return startAngle; }
    virtual void setRangeAngle(float val) { rangeAngle = val; }
    float getRangeAngle() const { return rangeAngle; }
    void setInsetValue(CCoord val) { inset = val; }
    CCoord getInsetValue() const { return inset; }
    void setHandleColor(CColor color) { colorHandle = color; }
    CColor getHandleColor() const { return colorHandle; }
    void setHandleBitmap(CBitmap* bitmap);
    CBitmap* getHandleBitmap() const { return pHandle; }
    void setZoomFactor(float val) { zoomFactor = val; }
    float getZoomFactor() const { return zoomFactor; }
    const CPoint& getOffset() const { return offset; }

    // Point on the handle circle (view-relative, origin at the view's top left) for a value, and
    // the normalized value for such a point.
    void valueToPoint(CPoint& point) const;
    float valueFromPoint(const CPoint& point) const;
    CLASS_METHOD(CKnob, CControl)

    static constexpr CCoord kKnobRange = 200;

protected:
    CPoint offset;
    CBitmap* pHandle = nullptr;
    CColor colorHandle = kWhiteCColor;
    float startAngle;
    float rangeAngle;
    float zoomFactor = 10.f;
    CCoord inset = 3;

    // Mouse-edit state.
    CPoint firstPoint;
    CPoint lastPoint;
    float entryValue = 0.f;
    float startValue = 0.f;
    int32_t modeLinear = 0;
    CButtonState oldButton;
};

// Filmstrip knob: draws the image of its normalized value (inverted when asked).
class CAnimKnob : public CKnob, public IMultiBitmapControl {
public:
    CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, int32_t subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CAnimKnob(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
              const CPoint& offset = CPoint(0, 0));
    CAnimKnob(const CAnimKnob& other) = default;

    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    void setInverseBitmap(bool val) { bInverseBitmap = val; }
    bool getInverseBitmap() const { return bInverseBitmap; }
    CLASS_METHOD(CAnimKnob, CKnob)

protected:
    bool bInverseBitmap = false;
};

} // namespace VSTGUI
