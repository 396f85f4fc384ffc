// The Linux side of the platform: the run loop that a frame's window and the layer's timers run
// on (the host's, reached through the plug-in's window frame), and the X11 frame behind a CFrame.
// No X11 header is needed to use it.
#pragma once

#include "vstgui/lib/platform/iplatformframe.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VSTGUI {

class CFrame;

namespace X11 {

// Called when a registered file descriptor is readable.
class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual void onEvent() = 0;
};

// Called every period while registered.
class ITimerHandler {
public:
    virtual ~ITimerHandler() = default;
    virtual void onTimer() = 0;
};

// A run loop: calls handlers of readable descriptors and timers. It never blocks in a handler's
// stead; a handler may register or unregister handlers (itself included) while it is called.
class IRunLoop : public CBaseObject {
public:
    virtual bool registerEventHandler(int fd, IEventHandler* handler) = 0;
    virtual bool unregisterEventHandler(IEventHandler* handler) = 0;
    virtual bool registerTimer(uint64_t intervalMilliseconds, ITimerHandler* handler) = 0;
    virtual bool unregisterTimer(ITimerHandler* handler) = 0;
};

// The run loop that timers start on: the one of the frame opened last that is still open.
class RunLoop {
public:
    // Called on: main thread, by the editor around a frame's life.
    static void init(IRunLoop* runLoop);
    static void exit(IRunLoop* runLoop);
    static IRunLoop* get();
};

// The configuration CFrame::open takes on Linux.
struct FrameConfig : IPlatformFrameConfig {
    SharedPointer<IRunLoop> runLoop;
};

// Opens an X11 child window of `parent` (an X11 window id) sized to the frame, on an X
// connection of its own, with its events on the run loop; null when any of that fails (no
// server, no such parent, a run loop that refuses the handler), leaving nothing behind. The
// window is an XEmbed client: it carries its XEmbed information from its creation on.
IPlatformFrame* createX11Frame(CFrame* frame, uint32_t parent, IRunLoop* runLoop);

// What a frame's window drew again from its views and what it copied to the X server, for tests
// and measurements: counts, and the rectangles (frame coordinates, whole pixels) of the first
// kMaxRects of each kind. A window keeps none until enablePaintLog starts it.
struct PaintLog {
    static constexpr size_t kMaxRects = 4096;
    // Paint passes that drew or copied anything.
    uint64_t paints = 0;
    uint64_t drawnPixels = 0;
    uint64_t sentPixels = 0;
    uint64_t restoredPixels = 0;
    // Drawn again from the views.
    std::vector<CRect> drawn;
    // Copied because their pixels changed in the drawing.
    std::vector<CRect> sent;
    // Copied because the X server lost them (the window was uncovered).
    std::vector<CRect> restored;
};

// Starts the log of a window that createX11Frame opened, if not started yet, and answers it
// (null for any other platform frame); it holds what the window did from its start on. A test
// empties it by assigning PaintLog(). Called on: main thread.
PaintLog* enablePaintLog(IPlatformFrame* platformFrame);

} // namespace X11
} // namespace VSTGUI
