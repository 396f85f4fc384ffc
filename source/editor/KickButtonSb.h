// A momentary button whose send mode decides which of its press and release reach the listener
// as value changes; the gesture (beginEdit at the press, endEdit at the release) always does.
//
//   mode 0: press sends 1.0, release sends the minimum
//   mode 1: release sends the minimum
//   mode 2: press sends 1.0 (the parameter keeps it; the button itself is drawn released again)
//   other:  the gesture only
#pragma once

#include "vstgui/lib/cbuttons.h"

namespace VSTGUI {

class CKickButtonSb : public CKickButton
{
public:
    enum : uint32_t { kSendPressAndRelease = 0, kSendRelease = 1, kSendPress = 2 };

    CKickButtonSb(const CRect& size, IControlListener* listener, int32_t tag, CBitmap* background,
                  const CPoint& offset = CPoint(0, 0));

    void setMouseMode(uint32_t mode) { mouseMode = mode; }
    uint32_t getMouseMode() const { return mouseMode; }

    // Called on: main thread (the editor's).
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // The release is sent wherever the mouse is released; a release without a press sends
    // nothing.
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

private:
    uint32_t mouseMode = kSendPressAndRelease;
};

} // namespace VSTGUI
