// Controls: a view with a value in a range, a tag and a listener.
//
// Value semantics the editor code relies on: a new control holds value 0, old value 1, default
// value 0.5 and range 0..1; setValue clamps into the range; setDirty(false) copies the value into
// the old value and isDirty is true while they differ (or the view is dirty); beginEdit/endEdit
// nest, the outermost pair reaching the listener and the editor, and never count below zero.
#pragma once

#include "vstgui/lib/cview.h"

namespace VSTGUI {

class CControl;

enum CControlEnum {
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kShadowText = 1 << 2,
    kLeft = 1 << 3,
    kRight = 1 << 4,
    kTop = 1 << 5,
    kBottom = 1 << 6,
    k3DIn = 1 << 7,
    k3DOut = 1 << 8,
    kPopupStyle = 1 << 9,
    kCheckStyle = 1 << 10,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kDoubleClickStyle = 1 << 13,
    kNoFrame = 1 << 14,
    kRoundRectStyle = 1 << 15,
};

class IControlListener {
public:
    virtual ~IControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    virtual int32_t controlModifierClicked(CControl* /*control*/, CButtonState /*button*/) { return 0; }
    virtual void controlBeginEdit(CControl* /*control*/) {}
    virtual void controlEndEdit(CControl* /*control*/) {}
    virtual void controlTagWillChange(CControl* /*control*/) {}
    virtual void controlTagDidChange(CControl* /*control*/) {}
};

class CControl : public CView {
public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);
    CControl(const CControl& other);

    virtual void setValue(float val);
    virtual float getValue() const { return value; }
    virtual void setValueNormalized(float val);
    virtual float getValueNormalized() const;
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    float getRange() const { return getMax() - getMin(); }
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Clamps the value into the range.
    virtual void bounceValue();

    virtual void setTag(int32_t val);
    virtual int32_t getTag() const { return tag; }
    IControlListener* getListener() const { return listener; }
    void setListener(IControlListener* l) { listener = l; }

    virtual void beginEdit();
    virtual void endEdit();
    bool isEditing() const { return editing > 0; }
    // Passes the current value to the listener.
    virtual void valueChanged();
    // Control-click with the left button: sets the default value as one edit; true when done.
    virtual bool checkDefaultValue(CButtonState button);

    void setDirty(bool val = true) override;
    bool isDirty() const override;
    void hashLook(CLookHash& hash) const override;

    // A gesture cut short (the frame closes mid-drag) ends the control's edit: the value it
    // reached stays, and the listener and the editor hear the end of the edit.
    CMouseEventResult onMouseCancel() override;
    // A control taken down while it is being edited ends the edit first.
    bool removed(CView* parent) override;

    // The mouse wheel's increment of the normalized value per notch (a tenth of it with shift).
    void setWheelInc(float val) { wheelInc = val; }
    float getWheelInc() const { return wheelInc; }

protected:
    // Ends every open beginEdit.
    void endAllEdits();
    // A wheel turn as one edit: the normalized value moves by the notches times the increment.
    // For controls that answer the wheel; true when the control took it.
    bool wheelEdit(float distance, const CButtonState& buttons);

    IControlListener* listener;
    int32_t tag;
    float oldValue = 1.f;
    float defaultValue = 0.5f;
    float value = 0.f;
    float vmin = 0.f;
    float vmax = 1.f;
    int32_t editing = 0;
    float wheelInc = 0.1f;
};

// Controls drawn from a filmstrip: one bitmap holding a vertical strip of images.
class IMultiBitmapControl {
public:
    virtual ~IMultiBitmapControl() = default;
    virtual void setHeightOfOneImage(const CCoord& height) { heightOfOneImage = height; }
    virtual CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    virtual void setNumSubPixmaps(int32_t numSubPixmaps) { subPixmaps = numSubPixmaps; }
    virtual int32_t getNumSubPixmaps() const { return subPixmaps; }

protected:
    CCoord heightOfOneImage = 0;
    int32_t subPixmaps = 0;
};

// Offset of the strip image for a normalized value (0..1) in a strip of count images of height
// h: the top of image floor(v * h * (count - 1)) snapped down to a whole image.
CCoord filmstripOffset(float normalized, CCoord heightOfOneImage, int32_t count);

} // namespace VSTGUI
