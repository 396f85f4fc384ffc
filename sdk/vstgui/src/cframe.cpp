/*
 * Manages the root container of the view tree. open() either gives it an X11 window inside a
 * parent or leaves it with no platform window. Views mark areas with invalidRect, which keeps the
 * rects and asks the platform frame to repaint. takeRedrawRects then gives back those rects
 * together with any changes collectChanges finds, which it does by comparing each view's visible
 * rect and look hash with what was last shown. idle() runs the same comparison for changes that
 * were never marked. The frame also routes mouse, wheel and key events while tracking the focus,
 * hover and capture views, and passes edit gestures on to the editor. remember/forget pairs keep
 * the frame or a view alive through callbacks that may release it.
 */
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/ccontrol.h"
#include "vstgui/lib/platform/x11platform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace VSTGUI {

namespace {

// Rectangles marked one by one stay apart up to this count; beyond it they are united.
constexpr size_t kMaxInvalidRects = 64;

// The smallest rectangle of whole pixels that holds r.
CRect pixelBounds(const CRect& r)
{
    // Rounds outward: (1.2, 2.5, 3.1, 4) becomes (1, 2, 4, 4).
    return CRect(std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom));
}

// Unites rectangles that overlap until none overlaps another.
void uniteOverlapping(std::vector<CRect>& rects)
{
    // The scan restarts after each merge, because a union can now overlap a rect earlier in the
    // list: A joined with B may reach C.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].rectOverlap(rects[j])) {
                    rects[i].unite(rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
}

} // namespace

CFrame::CFrame(const CRect& r, VSTGUIEditorInterface* ed) : CViewContainer(r), editor(ed)
{
    // The frame is the root, so it attaches with no parent view.
    CViewContainer::attached(nullptr);
}

CFrame::~CFrame()
{
    // The platform window goes first, so it stops calling back while the views are removed.
    dropPlatformFrame();
    focusView = nullptr;
    mouseOverView = nullptr;
    removeAll(true);
}

void CFrame::dropPlatformFrame()
{
    if (IPlatformFrame* p = platformFrame) {
        // The member is cleared before close(), so any call made during the close sees no platform
        // frame.
        platformFrame = nullptr;
        p->close();
        p->forget();
    }
}

bool CFrame::open(void* parent, PlatformType platformType, IPlatformFrameConfig* config)
{
    if (openFlag)
        return false;
    if (parent) {
        // A parent window: the frame shows in a window of its own there, or does not open.
        auto* x11 = dynamic_cast<X11::FrameConfig*>(config);
        // Only an X11 embed or default native type with an X11 config and a run loop is accepted;
        // X11 window ids fit in 32 bits, so larger values are refused.
        if ((platformType != kX11EmbedWindowID && platformType != kDefaultNative) || !x11 ||
            !x11->runLoop)
            return false;
        const auto id = reinterpret_cast<uintptr_t>(parent);
        if (id == 0 || id > UINT32_MAX)
            return false;
        platformFrame = X11::createX11Frame(this, static_cast<uint32_t>(id), x11->runLoop);
        if (!platformFrame)
            return false;
    }
    // Without a parent the frame opens with no platform window; drawing then happens only through
    // drawFrame calls.
    platformParent = parent;
    openFlag = true;
    invalid();
    return true;
}

void CFrame::close()
{
    // Still whole: the gesture's end reaches the control's listener and the editor.
    onMouseCancel();
    dropPlatformFrame();
    focusView = nullptr;
    mouseOverView = nullptr;
    removeAll(true);
    openFlag = false;
    platformParent = nullptr;
    // Releases the frame's own reference, so a caller that holds no other must not use the frame
    // afterwards.
    forget();
}

void CFrame::onPlatformWindowLost()
{
    // Keeps the frame alive while the editor's callback may close it.
    remember();
    onMouseCancel();
    dropPlatformFrame();
    mouseOverView = nullptr;
    if (editor)
        editor->onFrameWindowLost();
    forget();
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    // Negative sizes are refused; zero is allowed and leaves nothing to invalidate.
    if (width < 0 || height < 0)
        return false;
    CRect r(size);
    r.setWidth(width);
    r.setHeight(height);
    setViewSize(r, false);
    if (platformFrame)
        platformFrame->setSize(CRect(0, 0, width, height));
    invalid();
    return true;
}

void CFrame::invalid()
{
    const CRect whole(0, 0, getWidth(), getHeight());
    // An empty frame has nothing to mark, and the platform frame is not disturbed.
    if (whole.isEmpty())
        return;
    invalidArea.unite(whole);
    if (platformFrame)
        platformFrame->invalidate();
}

void CFrame::invalidRect(const CRect& rect)
{
    CRect r(rect);
    r.normalize();
    r.bound(CRect(0, 0, getWidth(), getHeight()));
    if (r.isEmpty())
        return;
    invalidArea.unite(r);
    // Up to 64 rects stay apart; the 65th unites all of them into one rect.
    if (invalidRects.size() < kMaxInvalidRects) {
        invalidRects.push_back(r);
    } else {
        CRect all(r);
        for (const CRect& each : invalidRects)
            all.unite(each);
        invalidRects.assign(1, all);
    }
    if (platformFrame)
        platformFrame->invalidate();
}

CRect CFrame::takeInvalidRect()
{
    // Returns the union and empties both the union and the list.
    const CRect r = invalidArea;
    invalidArea = CRect();
    invalidRects.clear();
    return r;
}

std::vector<CRect> CFrame::takeRedrawRects()
{
    std::vector<CRect> rects;
    // The swap leaves the list empty for the next round of marking.
    rects.swap(invalidRects);
    invalidArea = CRect();
    collectChanges(rects);
    const CRect whole(0, 0, getWidth(), getHeight());
    for (CRect& r : rects) {
        // Rects are widened to whole pixels and bounded to the frame, empty ones are dropped and
        // overlapping ones merged.
        r = pixelBounds(r);
        r.bound(whole);
    }
    rects.erase(std::remove_if(rects.begin(), rects.end(),
                               [](const CRect& r) { return r.isEmpty(); }),
                rects.end());
    uniteOverlapping(rects);
    return rects;
}

void CFrame::collectChanges(std::vector<CRect>& out)
{
    const CRect whole(0, 0, getWidth(), getHeight());
    CLookHash hash;
    hashLook(hash);
    // A change in the frame's size or look repaints the whole frame, so the list becomes that
    // single rect.
    if (shownRect != whole || shownLook != hash.get()) {
        // The frame's own background lies under everything.
        shownRect = whole;
        shownLook = hash.get();
        out.assign(1, whole);
    }
    collectChangedViews(this, CPoint(0, 0), whole, true, out);
}

void CFrame::collectChangedViews(const CViewContainer* container, const CPoint& origin,
                                 const CRect& clip, bool shown, std::vector<CRect>& out)
{
    for (int32_t i = 0; i < container->getNbViews(); ++i) {
        CView* view = container->getView(i);
        CRect placed(view->getViewSize());
        placed.normalize();
        placed.offset(origin);
        CRect visible;
        uint64_t look = 0;
        // A view counts as shown only if all its ancestors are shown, it is visible itself and it
        // overlaps its container's visible part.
        if (shown && view->isVisible() && placed.rectOverlap(clip)) {
            visible = placed;
            visible.bound(clip);
            // The whole place too: a view cut by its container or the frame draws differently
            // when it moves or resizes under the same visible rectangle.
            CLookHash hash;
            hash << placed;
            view->hashLook(hash);
            look = hash.get();
        }
        // On any change both the old area, to erase it, and the new one, to draw it, are queued: a
        // view moved from (0, 0, 10, 10) to (20, 0, 30, 10) adds both.
        if (visible != view->shownRect || look != view->shownLook) {
            if (!view->shownRect.isEmpty())
                out.push_back(view->shownRect);
            if (!visible.isEmpty())
                out.push_back(visible);
            view->shownRect = visible;
            view->shownLook = look;
        }
        // Hidden children are walked too: what was shown of them is gone.
        if (auto* child = dynamic_cast<const CViewContainer*>(view))
            collectChangedViews(child, placed.getTopLeft(), visible, !visible.isEmpty(), out);
    }
}

void CFrame::idle()
{
    remember();
    idleChildren();
    // Looks that changed without marking their views (setDirty, a colour set) reach the window
    // now. A paint already due compares the views itself.
    if (platformFrame && invalidArea.isEmpty()) {
        std::vector<CRect> changed;
        collectChanges(changed);
        for (const CRect& r : changed)
            invalidRect(r);
    }
    forget();
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (mouseDownView) {
        // A press while another is captured (a second button): the captured view gets it.
        CPoint p(where);
        // The view gets its own copy of the point, because onMouseDown may change it.
        return mouseDownView->onMouseDown(p, buttons);
    }
    CView* target = getViewAt(where, true);
    // Focus is dropped before the press is handled and is given to the target only if it wants
    // focus and handled the press.
    if (focusView && target != focusView)
        setFocusView(nullptr);
    const CMouseEventResult result = CViewContainer::onMouseDown(where, buttons);
    if (target && target->wantsFocus() && result != kMouseEventNotHandled)
        setFocusView(target);
    return result;
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // While a view holds the capture, moves go to it and hover does not change; hover is tracked
    // only with no button held.
    if (mouseDownView)
        return CViewContainer::onMouseMoved(where, buttons);
    if (buttons.getButtonState() == 0) {
        CView* over = getViewAt(where, true);
        setMouseOverView(over && over->getMouseEnabled() ? over : nullptr, where, buttons);
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CFrame::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    setMouseOverView(nullptr, where, buttons);
    return kMouseEventHandled;
}

void CFrame::setMouseOverView(CView* view, CPoint where, const CButtonState& buttons)
{
    if (view == mouseOverView)
        return;
    // The views get the point in their parents' coordinates.
    if (CView* old = mouseOverView) {
        // The pointer is cleared before onMouseExited, and remember/forget keep the view alive
        // during the callback.
        mouseOverView = nullptr;
        CPoint p(where);
        old->frameToLocal(p);
        old->remember();
        old->onMouseExited(p, buttons);
        old->forget();
    }
    mouseOverView = view;
    if (view) {
        CPoint p(where);
        view->frameToLocal(p);
        view->remember();
        view->onMouseEntered(p, buttons);
        view->forget();
    }
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                     const CButtonState& buttons)
{
    remember();
    const bool handled = CViewContainer::onWheel(where, axis, distance, buttons);
    forget();
    return handled;
}

CMouseEventResult CFrame::onMouseCancel()
{
    CView* captured = mouseDownView;
    // The leaf of the capture chain, so that a control inside containers ends its edit.
    while (auto* container = dynamic_cast<CViewContainer*>(captured)) {
        if (!container->getMouseDownView())
            break;
        captured = container->getMouseDownView();
    }
    if (!captured)
        return kMouseEventNotHandled;
    captured->remember();
    const CMouseEventResult result = CViewContainer::onMouseCancel();
    // Whatever the gesture's view did with the cancel, the control at its end edits no more.
    if (auto* control = dynamic_cast<CControl*>(captured))
        while (control->isEditing())
            control->endEdit();
    captured->forget();
    return result;
}

int32_t CFrame::onKeyDown(VstKeyCode& keyCode)
{
    // Returns -1 when no view has focus.
    if (!focusView)
        return -1;
    CView* v = focusView;
    v->remember();
    const int32_t result = v->onKeyDown(keyCode);
    v->forget();
    return result;
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView)
        return;
    CView* old = focusView;
    // focusView is set before looseFocus(), and takeFocus() runs only if that callback did not
    // move the focus elsewhere.
    focusView = view;
    if (old)
        old->looseFocus();
    if (focusView == view && view)
        view->takeFocus();
    if (platformFrame)
        platformFrame->setKeyboardFocus(focusView && focusView->wantsKeyboardInput());
}

void CFrame::onViewRemoved(CView* view)
{
    // Clears pointers to a removed view, so none is left dangling.
    if (focusView == view) {
        focusView = nullptr;
        if (platformFrame)
            platformFrame->setKeyboardFocus(false);
    }
    if (mouseOverView == view)
        mouseOverView = nullptr;
}

int32_t CFrame::getKnobMode() const
{
    const int32_t mode = editor ? editor->getKnobMode() : -1;
    // A missing editor or a negative mode gives the circular mode.
    return mode < 0 ? kCircularMode : mode;
}

void CFrame::beginEdit(int32_t index)
{
    if (editor)
        editor->beginEdit(index);
}

void CFrame::endEdit(int32_t index)
{
    if (editor)
        editor->endEdit(index);
}

void CFrame::drawFrame(CDrawContext* context)
{
    drawFrame(context, CRect(0, 0, getWidth(), getHeight()));
}

void CFrame::drawFrame(CDrawContext* context, const CRect& updateRect)
{
    if (!context)
        return;
    // The frame's children live in frame coordinates; the frame itself sits at (0, 0).
    const CRect whole(0, 0, getWidth(), getHeight());
    CRect r(updateRect);
    r.normalize();
    r.bound(whole);
    if (r.isEmpty())
        return;
    const CRect saved = size;
    // The frame is drawn as if at (0, 0), because its children are in frame coordinates; its real
    // size is put back afterwards.
    size = whole;
    // The clip is set inside a saved state, so it does not outlast this call.
    context->saveGlobalState();
    context->setClipRect(r);
    drawRect(context, r);
    context->restoreGlobalState();
    size = saved;
}

} // namespace VSTGUI
