// Views and view containers. A view's size is given in the coordinates of its parent container;
// a container draws and routes the mouse to its children in its own coordinates.
#pragma once

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace VSTGUI {

class CFrame;
class CViewContainer;
class IController;
class VSTGUIEditorInterface;

// A fingerprint of what a view's picture depends on: each view adds every value its drawing
// reads (64-bit FNV-1a over their bytes). Equal fingerprints stand for equal pictures; a
// collision (odds about 2^-64 per change) would leave one change undrawn until the next one.
class CLookHash {
public:
    template <class T> CLookHash& operator<<(const T& v)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_pointer<T>::value ||
                          std::is_enum<T>::value,
                      "plain values only: structures may hold padding bytes");
        return add(&v, sizeof(v));
    }
    CLookHash& operator<<(const CPoint& p) { return *this << p.x << p.y; }
    CLookHash& operator<<(const CRect& r)
    {
        return *this << r.left << r.top << r.right << r.bottom;
    }
    CLookHash& operator<<(const CColor& c)
    {
        return *this << c.red << c.green << c.blue << c.alpha;
    }
    CLookHash& operator<<(const std::string& s) { return text(s.data(), s.size()); }
    // A text by its characters (operator<< takes a pointer by its address).
    CLookHash& text(UTF8StringPtr s) { return s ? text(s, std::strlen(s)) : (*this << s); }
    uint64_t get() const { return hash; }

private:
    CLookHash& text(const char* s, size_t length) { return (*this << length).add(s, length); }
    CLookHash& add(const void* data, size_t bytes);
    uint64_t hash = 14695981039346656037ull;
};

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

    // setDirty(true) also marks the view's look as changed: its frame's window draws it again.
    virtual void setDirty(bool val = true);
    virtual bool isDirty() const { return dirty; }
    // Adds to the hash every value the view's drawing reads, its size and place aside (the frame
    // follows those itself). A view whose picture depends on more than its class adds knows
    // overrides this, or calls invalid() or setDirty() when that changes.
    virtual void hashLook(CLookHash& hash) const;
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
    friend class CFrame;

    IController* attachedController = nullptr;
    // What the frame's window last showed of the view: its visible rectangle in frame
    // coordinates (empty when not shown) and the fingerprint of its look and its whole place
    // (frame coordinates, unclipped) then.
    CRect shownRect;
    uint64_t shownLook = 0;
    // Counts setDirty(true) calls: a look change the view announced.
    uint32_t dirtyCount = 0;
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
    // The container's own look (background colour and bitmap); the frame follows each child.
    void hashLook(CLookHash& hash) const override;
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& updateRect);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // Goes to the topmost child under the point that handles it.
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    // Goes to the child receiving the gesture, which is then released.
    CMouseEventResult onMouseCancel() override;

    // Marks the container's rectangle in its parent (invalidRect takes the container's own
    // coordinates).
    void invalid() override;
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
