// Momentary and on/off buttons drawn from a two-image strip (released above, pressed below).
#pragma once

#include "vstgui/lib/ccontrol.h"

namespace VSTGUI {

// Momentary button: the height of one image is the view's height; the second image (one image
// lower) shows while the value equals the maximum. While a press lasts, mouse moves set the
// maximum inside the view (edges included) and the minimum outside; the release sends the
// maximum (when held inside) and then the minimum.
class CKickButton : public CControl, public IMultiBitmapControl {
public:
    CKickButton(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                const CPoint& offset = CPoint(0, 0));
    CKickButton(const CRect& size, IControlListener* listener, int32_t tag,
                CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CKickButton(const CKickButton& other) = default;

    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    void setOffset(const CPoint& val) { offset = val; }
    const CPoint& getOffset() const { return offset; }
    CLASS_METHOD(CKickButton, CControl)

protected:
    CPoint offset;
};

// Toggles between minimum and maximum on every left click, as one edit.
class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1,
                 CBitmap* background = nullptr, int32_t style = 0);
    COnOffButton(const COnOffButton& other) = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t getStyle() const { return style; }
    void setStyle(int32_t val) { style = val; }
    CLASS_METHOD(COnOffButton, CControl)

protected:
    int32_t style;
};

} // namespace VSTGUI
