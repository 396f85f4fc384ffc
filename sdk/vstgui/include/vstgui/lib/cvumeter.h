// LED-bar meter: an "on" bitmap (the view's background) and an "off" bitmap cut at the level.
#pragma once

#include "vstgui/lib/ccontrol.h"

namespace VSTGUI {

// The shown level falls by at most the decrease step (0.1) per redraw. setDirty touches only the
// view's dirty flag, never the old value, which holds the shown level; while the shown level and
// the value differ the meter redraws itself on every idle call.
class CVuMeter : public CControl {
public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
             int32_t style = kVertical);
    CVuMeter(const CVuMeter& other);
    ~CVuMeter() override;

    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    void setDirty(bool val = true) override;
    void onIdle() override;
    void setViewSize(const CRect& rect, bool invalid = true) override;

    void setDecreaseStepValue(float value) { decreaseValue = value; }
    float getDecreaseStepValue() const { return decreaseValue; }
    CBitmap* getOnBitmap() const { return getBackground(); }
    CBitmap* getOffBitmap() const { return offBitmap; }
    void setOnBitmap(CBitmap* bitmap) { setBackground(bitmap); }
    void setOffBitmap(CBitmap* bitmap);
    void setNbLed(int32_t nb) { nbLed = nb; }
    int32_t getNbLed() const { return nbLed; }
    void setStyle(int32_t newStyle) { style = newStyle; }
    int32_t getStyle() const { return style; }
    CLASS_METHOD(CVuMeter, CControl)

protected:
    CBitmap* offBitmap = nullptr;
    int32_t nbLed;
    int32_t style;
    float decreaseValue = 0.1f;
    CRect rectOn;
    CRect rectOff;
};

} // namespace VSTGUI
