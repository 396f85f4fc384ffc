// Views and view containers. A view's size is given in the coordinates of its parent container;
// a container draws and routes the mouse to its children in its own coordinates.
#pragma once

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"

#include <vector>

namespace VSTGUI {

class CFrame;
class CViewContainer;
class IController;
class VSTGUIEditorInterface;

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    CView(const CView& other);
    ~CView() override;

    virtual void draw(CDrawContext* context);
    // Draws the view when it meets the update rectangle (given in the parent's coordinates).
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);

    // Mouse points are in the parent container's coordinates.
    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    // Key press for the focus view: 1 handled, -1 not handled.
    virtual int32_t onKeyDown(VstKeyCode& keyCode);
    // While true the view takes the window's keyboard (a text being typed).
    virtual bool wantsKeyboardInput() const { return false; }
    // A wheel turn over the view (point in the parent's coordinates): positive distances turn
    // up (Y) or right (X). True when handled.
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                         const CButtonState& buttons);
    // The mouse came over the view or left it while no button was held (parent coordinates).
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    // The gesture that the view is receiving ends without a release (its frame closes or loses
    // its window).
    virtual CMouseEventResult onMouseCancel();
    virtual bool hitTest(const CPoint& where, const CButtonState& buttons = -1);

    virtual void setViewSize(const CRect& rect, bool invalid = true);
    const CRect& getViewSize() const { return size; }
    CCoord getWidth() const { return size.getWidth(); }
    CCoord getHeight() const { return size.getHeight(); }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    const CRect& getMouseableArea() const { return mouseableArea; }

    virtual void setDirty(bool val = true) { dirty = val; }
    virtual bool isDirty() const { return dirty; }
    // Marks the whole view for redrawing and clears its dirty state.
    virtual void invalid();
    // Marks a rectangle (parent coordinates) for redrawing.
    virtual void invalidRect(const CRect& rect);

    virtual void setVisible(bool state);
    bool isVisible() const { return visible; }
    virtual void setMouseEnabled(bool enable) { mouseEnabled = enable; }
    bool getMouseEnabled() const { return mouseEnabled; }
    virtual void setTransparency(bool val) { transparent = val; }
    bool getTransparency() const { return transparent; }

    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return background; }
    virtual CBitmap* getDrawBackground() const { return background; }

    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return attachedFlag; }
    CView* getParentView() const { return parentView; }
    CViewContainer* getParentContainer() const;
    CFrame* getFrame() const;
    VSTGUIEditorInterface* getEditor() const;

    // Converts between this view's parent coordinates and the frame's.
    CPoint& localToFrame(CPoint& point) const;
    CPoint& frameToLocal(CPoint& point) const;

    virtual bool wantsFocus() const { return wantsFocusFlag; }
    void setWantsFocus(bool state) { wantsFocusFlag = state; }
    virtual void takeFocus() {}
    virtual void looseFocus() {}

    void setWantsIdle(bool state) { wantsIdleFlag = state; }
    bool wantsIdle() const { return wantsIdleFlag; }
    virtual void onIdle() {}

    // A sub-controller made for this view by the description; the view owns it and deletes it
    // (or gives up its reference) when it is destroyed.
    void setAttachedController(IController* controller);
    IController* getAttachedController() const { return attachedController; }

protected:
    CRect size;
    CRect mouseableArea;
    CView* parentView = nullptr;
    CFrame* parentFrame = nullptr;
    CBitmap* background = nullptr;

private:
    IController* attachedController = nullptr;
    bool dirty = false;
    bool visible = true;
    bool mouseEnabled = true;
    bool transparent = false;
    bool attachedFlag = false;
    bool wantsFocusFlag = false;
    bool wantsIdleFlag = false;
};

class CViewContainer : public CView {
public:
    explicit CViewContainer(const CRect& size);
    ~CViewContainer() override;

    virtual bool addView(CView* view);
    virtual bool addView(CView* view, CView* before);
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    bool isChild(CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(children.size()); }
    CView* getView(int32_t index) const;
    // The topmost visible child under a point (container coordinates); deep descends.
    CView* getViewAt(const CPoint& where, bool deep = false) const;

    virtual void setBackgroundColor(const CColor& color) { backgroundColor = color; }
    CColor getBackgroundColor() const { return backgroundColor; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& updateRect);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // Goes to the topmost child under the point that handles it.
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    // Goes to the child receiving the gesture, which is then released.
    CMouseEventResult onMouseCancel() override;

    void invalidRect(const CRect& rect) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    // Calls onIdle of every view below that wants idle calls.
    void idleChildren();

    // The child that received the last handled mouse-down and gets the moves and the release.
    CView* getMouseDownView() const { return mouseDownView; }
    void clearMouseDownView();

protected:
    std::vector<CView*> children;
    CColor backgroundColor = kBlackCColor;
    CView* mouseDownView = nullptr;
};

} // namespace VSTGUI
