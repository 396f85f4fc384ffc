// The frame: root of a view tree, with its editor, invalidation, mouse capture, focus and idle.
// Opened on a parent window it gets a platform window (see platform/), which draws it and feeds
// it events; opened without one it lives offscreen (drawn by drawFrame, driven by calls).
#pragma once

#include "vstgui/lib/cview.h"
#include "vstgui/lib/platform/iplatformframe.h"

#include <vector>

namespace VSTGUI {

enum PlatformType { kHWND, kWindowRef, kNSView, kUIView, kHWNDTopLevel, kX11EmbedWindowID, kDefaultNative };

// What a frame needs of the editor that owns it.
class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    virtual void doIdleStuff() {}
    // Knob mode for the knobs of the frame; negative when the editor has none.
    virtual int32_t getKnobMode() const { return -1; }
    virtual void beginEdit(int32_t /*index*/) {}
    virtual void endEdit(int32_t /*index*/) {}
    virtual CFrame* getFrame() const { return frame; }
    // The frame's window went away without the editor closing it (the parent window was
    // destroyed, the window server was lost); the frame stays until the editor closes it.
    virtual void onFrameWindowLost() {}

protected:
    CFrame* frame = nullptr;
};

class CFrame : public CViewContainer {
public:
    CFrame(const CRect& size, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    // With a parent (kX11EmbedWindowID: an X11 window id, with an X11::FrameConfig holding the
    // run loop) the frame opens a window of its own in the parent; false when that fails, and
    // the frame stays closed. Without a parent the frame opens offscreen.
    bool open(void* parent, PlatformType platformType = kDefaultNative,
              IPlatformFrameConfig* config = nullptr);
    // Ends a mouse gesture in progress, takes the views down, destroys the window and gives up
    // the frame's creation reference.
    void close();
    bool isOpen() const { return openFlag; }
    void* getPlatformParent() const { return platformParent; }
    // The frame's window; null offscreen and once the window is gone.
    IPlatformFrame* getPlatformFrame() const { return platformFrame; }

    VSTGUIEditorInterface* getEditor() const { return editor; }
    bool setSize(CCoord width, CCoord height);
    void enableTooltips(bool state) { tooltips = state; }
    bool tooltipsEnabled() const { return tooltips; }

    // Marks the whole frame for redrawing. A window that keeps its last picture (see
    // takeRedrawRects) draws again only what changed since: the frame's views are compared
    // with what the window showed of them.
    void invalid() override;
    void invalidRect(const CRect& rect) override;
    // Area marked for redrawing since the last takeInvalidRect or takeRedrawRects, in frame
    // coordinates.
    CRect getInvalidRect() const { return invalidArea; }
    CRect takeInvalidRect();
    // For a window that keeps what it showed: the rectangles to draw again, in frame
    // coordinates, on whole pixels, inside the frame, not overlapping one another. They hold
    // every rectangle marked by a view's invalidRect since the last call and, old place and
    // new, every view whose look (CView::hashLook), visibility or place changed since then. A
    // whole-frame invalid() adds nothing of its own. Empties the invalid area.
    // Called on: main thread (the window's paint).
    std::vector<CRect> takeRedrawRects();

    // Runs the idle work of the views; with a window and no paint due, marks the views whose
    // look changed since the window last showed them (see takeRedrawRects), so that they are
    // drawn whoever drives the idle.
    void idle();

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    // The mouse left the frame's window: the view under it is told.
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    // Ends the mouse gesture in progress: the captured view gets onMouseCancel, and a control
    // still editing afterwards ends its edit.
    CMouseEventResult onMouseCancel() override;
    // The view under the mouse while no button is held (the last one told onMouseEntered).
    CView* getMouseOverView() const { return mouseOverView; }

    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    // Called by a view that goes away.
    void onViewRemoved(CView* view);

    int32_t getKnobMode() const;
    void beginEdit(int32_t index);
    void endEdit(int32_t index);

    // Draws the whole frame into a context of the frame's size.
    void drawFrame(CDrawContext* context);
    // Draws the part of the frame inside updateRect (frame coordinates), clipped to it.
    void drawFrame(CDrawContext* context, const CRect& updateRect);

    // Called by the platform frame when its window is gone: ends a gesture in progress, drops
    // the window and tells the editor. The views stay until close.
    void onPlatformWindowLost();

private:
    // Destroys the window, if any; the frame stays.
    void dropPlatformFrame();
    void setMouseOverView(CView* view, CPoint where, const CButtonState& buttons);
    // Adds the rectangles of the frame and the views that changed since they were last
    // collected, and takes them as shown.
    void collectChanges(std::vector<CRect>& out);
    // Compares the views below `container` (whose origin lies at `origin` in frame coordinates
    // and whose visible part is `clip`) with what was last shown of them, and adds the
    // rectangles of those that changed.
    static void collectChangedViews(const CViewContainer* container, const CPoint& origin,
                                    const CRect& clip, bool shown, std::vector<CRect>& out);

    VSTGUIEditorInterface* editor;
    void* platformParent = nullptr;
    IPlatformFrame* platformFrame = nullptr;
    CView* focusView = nullptr;
    CView* mouseOverView = nullptr;
    CRect invalidArea;
    // The rectangles marked by invalidRect since the last take.
    std::vector<CRect> invalidRects;
    bool openFlag = false;
    bool tooltips = false;
};

} // namespace VSTGUI
