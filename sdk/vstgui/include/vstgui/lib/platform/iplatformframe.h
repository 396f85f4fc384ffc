// What a frame asks of the window system: the window that shows it. The frame draws and routes
// events itself; the platform frame owns the window, turns the window system's events into the
// frame's mouse, wheel and key calls and draws the frame's invalid areas.
#pragma once

#include "vstgui/lib/vstguibase.h"

namespace VSTGUI {

// Settings a platform needs to open a frame (on Linux: the run loop, see x11platform.h).
class IPlatformFrameConfig {
public:
    virtual ~IPlatformFrameConfig() = default;
};

class IPlatformFrame : public CBaseObject {
public:
    // Asks for the frame's invalid area to be drawn soon (from the run loop, never right away).
    virtual void invalidate() = 0;
    // The window takes the frame's new size (frame coordinates, origin at 0, 0).
    virtual bool setSize(const CRect& size) = 0;
    // Takes the keyboard (a view edits text) or gives it back to the parent window.
    virtual void setKeyboardFocus(bool take) = 0;
    // The window system's id of the frame's own window; 0 once it is gone.
    virtual uint32_t getWindowId() const = 0;
    // Destroys the window and leaves the frame: no call reaches the frame afterwards.
    virtual void close() = 0;
};

} // namespace VSTGUI
