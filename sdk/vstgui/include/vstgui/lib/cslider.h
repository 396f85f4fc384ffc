// Sliders: a handle bitmap moving over a background, or a drawn value bar.
#pragma once

#include "vstgui/lib/ccontrol.h"

namespace VSTGUI {

// Geometry (all in view-relative pixels): the control is widthControl x heightControl; the
// handle is widthOfSlider x heightOfSlider and travels rangeHandle pixels; the handle rectangle
// stays within minTmp..maxTmp along the slider. A click puts the handle's centre under the mouse
// (free-click mode). Style: kHorizontal or kVertical, with kRight or kBottom the value's origin
// at the right or bottom end.
class CSlider : public CControl {
public:
    enum DrawStyle {
        kDrawFrame = 1 << 0,
        kDrawBack = 1 << 1,
        kDrawValue = 1 << 2,
        kDrawValueFromCenter = 1 << 3,
        kDrawInverted = 1 << 4,
    };

    // iMinPos/iMaxPos: first and last handle position along the slider, in parent coordinates.
    CSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
            int32_t iMaxPos, CBitmap* handle, CBitmap* background,
            const CPoint& offset = CPoint(0, 0), const int32_t style = kLeft | kHorizontal);
    CSlider(const CSlider& other);
    ~CSlider() override;

    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // Up or right moves the value up.
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    void setViewSize(const CRect& rect, bool invalid = true) override;

    virtual void setOffsetHandle(const CPoint& val);
    CPoint getOffsetHandle() const { return offsetHandle; }
    virtual void setOffset(const CPoint& val) { offset = val; }
    CPoint getOffset() const { return offset; }
    virtual void setHandle(CBitmap* handle);
    CBitmap* getHandle() const { return pHandle; }
    virtual void setStyle(int32_t val);
    int32_t getStyle() const { return style; }
    virtual void setDrawStyle(int32_t val) { drawStyle = val; }
    int32_t getDrawStyle() const { return drawStyle; }
    void setFrameColor(CColor c) { frameColor = c; }
    CColor getFrameColor() const { return frameColor; }
    void setBackColor(CColor c) { backColor = c; }
    CColor getBackColor() const { return backColor; }
    void setValueColor(CColor c) { valueColor = c; }
    CColor getValueColor() const { return valueColor; }
    void setZoomFactor(float val) { zoomFactor = val; }
    float getZoomFactor() const { return zoomFactor; }
    CLASS_METHOD(CSlider, CControl)

protected:
    // The parts of the drawing, in their order, for sliders that draw in a way of their own:
    // the background bitmap over the control's rectangle at the background offset; aliased solid
    // one-pixel lines, then the frame and back as the draw style asks; the value bar for the draw
    // style; the handle rectangle (parent coordinates, whole pixels along the travel, kept within
    // the handle's bounds) and the handle bitmap drawn into it.
    void drawBackgroundBitmap(CDrawContext* context);
    void drawFrameAndBack(CDrawContext* context);
    CRect calcValueBarRect() const;
    CRect calcHandleRect() const;
    void drawHandle(CDrawContext* context);

    void updateGeometry();
    // Normalized value for a mouse point, from the handle's travel.
    float valueAt(const CPoint& where) const;

    CPoint offset;
    CPoint offsetHandle;
    CBitmap* pHandle = nullptr;
    int32_t style;
    int32_t drawStyle = 0;
    CColor frameColor = kGreyCColor;
    CColor backColor = kBlackCColor;
    CColor valueColor = kWhiteCColor;
    CCoord widthOfSlider = 1;
    CCoord heightOfSlider = 1;
    CCoord rangeHandle = 0;
    CCoord minTmp = 0;
    CCoord maxTmp = 0;
    CCoord minPos = 0;
    CCoord widthControl = 0;
    CCoord heightControl = 0;
    float zoomFactor = 10.f;
    CCoord delta = 0;
};

class CVerticalSlider : public CSlider {
public:
    CVerticalSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
                    int32_t iMaxPos, CBitmap* handle, CBitmap* background,
                    const CPoint& offset = CPoint(0, 0), const int32_t style = kBottom);
    CVerticalSlider(const CVerticalSlider& other) = default;
    CLASS_METHOD(CVerticalSlider, CSlider)
};

class CHorizontalSlider : public CSlider {
public:
    CHorizontalSlider(const CRect& size, IControlListener* listener, int32_t tag, int32_t iMinPos,
                      int32_t iMaxPos, CBitmap* handle, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0), const int32_t style = kLeft);
    CHorizontalSlider(const CHorizontalSlider& other) = default;
    CLASS_METHOD(CHorizontalSlider, CSlider)
};

} // namespace VSTGUI
