/*
 * Provides the base view and the container that holds child views. A CView keeps its rect in its
 * parent's coordinates, a reference to its background bitmap, an attached controller it disposes
 * of, and parent and frame pointers that attached sets and removed clears. Invalidation climbs the
 * parent chain through invalidRect, with each container shifting the rect into its parent's
 * coordinates and clipping it. Containers draw children in order under a translation and clip,
 * capture the mouse-down child for later moves and the up, and attach, detach and idle their
 * children recursively.
 */
#include "vstgui/lib/cview.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/uidescription/icontroller.h"

#include <algorithm>

namespace VSTGUI {

// Each byte is XORed in and then multiplied by a fixed constant, so byte order affects the result.
CLookHash& CLookHash::add(const void* data, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return *this;
}

CView::CView(const CRect& r) : size(r), mouseableArea(r) {}

// Parent links, the controller and the dirty count are not copied.
CView::CView(const CView& other)
    : CBaseObject(other),
      size(other.size),
      mouseableArea(other.mouseableArea),
      background(other.background),
      visible(other.visible),
      mouseEnabled(other.mouseEnabled),
      transparent(other.transparent),
      wantsFocusFlag(other.wantsFocusFlag),
      wantsIdleFlag(other.wantsIdleFlag)
{
    // The copy takes its own reference to the shared background.
    if (background)
        background->remember();
}

CView::~CView()
{
    if (background)
        background->forget();
    // A controller that is also an IReference is released with forget; any other controller is
    // deleted.
    if (attachedController) {
        if (auto* ref = dynamic_cast<IReference*>(attachedController))
            ref->forget();
        else
            delete attachedController;
    }
}

void CView::setAttachedController(IController* controller)
{
    // Setting the same controller again does nothing, so it is not disposed of.
    if (controller == attachedController)
        return;
    if (attachedController) {
        if (auto* ref = dynamic_cast<IReference*>(attachedController))
            ref->forget();
        else
            delete attachedController;
    }
    attachedController = controller;
}

void CView::draw(CDrawContext* context)
{
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, size);
    setDirty(false);
}

// The update rect is ignored and the whole view is drawn.
void CView::drawRect(CDrawContext* context, const CRect& /*updateRect*/) { draw(context); }

void CView::setDirty(bool val)
{
    dirty = val;
    // dirtyCount rises each time the view is marked dirty and feeds hashLook, so marking dirty
    // changes the hash.
    if (val)
        ++dirtyCount;
}

void CView::hashLook(CLookHash& hash) const
{
    hash << getDrawBackground() << transparent << dirtyCount;
}

// The defaults report not implemented, so a container offers the event to the next child.
CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
int32_t CView::onKeyDown(VstKeyCode&) { return -1; }
bool CView::onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&) { return false; }
CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseCancel() { return kMouseEventNotImplemented; }

// Hit testing uses mouseableArea, which setViewSize resets to the new rect.
bool CView::hitTest(const CPoint& where, const CButtonState&) { return mouseableArea.pointInside(where); }

void CView::setViewSize(const CRect& rect, bool doInvalid)
{
    // Invalidating before and after the change repaints both the old area and the new one.
    if (doInvalid)
        invalid();
    size = rect;
    mouseableArea = rect;
    if (doInvalid)
        invalid();
}

void CView::invalid()
{
    // Clears the dirty flag, then asks the parent chain to redraw size.
    setDirty(false);
    invalidRect(size);
}

void CView::invalidRect(const CRect& rect)
{
    // Hidden or unparented views send nothing upward.
    if (parentView && visible)
        parentView->invalidRect(rect);
}

void CView::setVisible(bool state)
{
    if (visible == state)
        return;
    // Hiding invalidates while still visible, since invalidRect does nothing once hidden; showing
    // invalidates after.
    if (!state)
        invalid();
    visible = state;
    if (state)
        invalid();
}

void CView::setBackground(CBitmap* bitmap)
{
    // The same bitmap returns early, leaving the references untouched.
    if (bitmap == background)
        return;
    exchangeReference(background, bitmap);
    setDirty(true);
}

bool CView::attached(CView* parent)
{
    // A second attach is refused and returns false.
    if (attachedFlag)
        return false;
    parentView = parent;
    parentFrame = parent ? parent->getFrame() : nullptr;
    attachedFlag = true;
    return true;
}

bool CView::removed(CView* /*parent*/)
{
    if (!attachedFlag)
        return false;
    if (parentFrame) {
        // What the window showed of the view goes with it.
        if (!shownRect.isEmpty())
            parentFrame->invalidRect(shownRect);
        parentFrame->onViewRemoved(this);
    }
    shownRect = CRect();
    parentView = nullptr;
    parentFrame = nullptr;
    attachedFlag = false;
    return true;
}

CViewContainer* CView::getParentContainer() const { return dynamic_cast<CViewContainer*>(parentView); }

CFrame* CView::getFrame() const
{
    // An unattached frame returns itself; other unattached views get nullptr.
    if (parentFrame)
        return parentFrame;
    return dynamic_cast<CFrame*>(const_cast<CView*>(this));
}

VSTGUIEditorInterface* CView::getEditor() const
{
    CFrame* frame = getFrame();
    return frame ? frame->getEditor() : nullptr;
}

CPoint& CView::localToFrame(CPoint& point) const
{
    // Adds each ancestor's origin: (5,5) inside a container at (10,20) in a frame at (0,0) becomes
    // (15,25).
    for (const CView* p = parentView; p; p = p->getParentView())
        point.offset(p->getViewSize().left, p->getViewSize().top);
    return point;
}

CPoint& CView::frameToLocal(CPoint& point) const
{
    for (const CView* p = parentView; p; p = p->getParentView())
        point.offset(-p->getViewSize().left, -p->getViewSize().top);
    return point;
}

// ---------------------------------------------------------------------------------------------
CViewContainer::CViewContainer(const CRect& r) : CView(r) {}

CViewContainer::~CViewContainer() { removeAll(true); }

bool CViewContainer::addView(CView* view) { return addView(view, nullptr); }

bool CViewContainer::addView(CView* view, CView* before)
{
    // Refuses null, a view already among the children, or one with another parent.
    if (!view || isChild(view) || view->getParentView())
        return false;
    // A before that is not found leaves find at end, so the view is appended.
    auto pos = before ? std::find(children.begin(), children.end(), before) : children.end();
    children.insert(pos, view);
    // In an unattached container, the container's own attached call attaches the child later.
    if (isAttached())
        view->attached(this);
    view->invalid();
    return true;
}

bool CViewContainer::removeView(CView* view, bool withForget)
{
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return false;
    // Invalidated while its parent link still lets the request climb.
    view->invalid();
    children.erase(it);
    // The mouse capture is dropped so no later event reaches the removed view.
    if (mouseDownView == view)
        mouseDownView = nullptr;
    if (view->isAttached())
        view->removed(this);
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(bool withForget)
{
    mouseDownView = nullptr;
    while (!children.empty()) {
        CView* view = children.back();
        children.pop_back();
        if (view->isAttached())
            view->removed(this);
        if (withForget)
            view->forget();
    }
    return true;
}

bool CViewContainer::isChild(CView* view) const
{
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(int32_t index) const
{
    if (index < 0 || index >= getNbViews())
        return nullptr;
    return children[static_cast<size_t>(index)];
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    // The last child is topmost, so the search runs backwards.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* v = *it;
        if (!v->isVisible() || !v->getViewSize().pointInside(where))
            continue;
        if (deep) {
            if (auto* c = dynamic_cast<CViewContainer*>(v)) {
                CPoint local(where);
                local.offset(-c->getViewSize().left, -c->getViewSize().top);
                // Without an inner hit, the container itself is returned.
                if (CView* inner = c->getViewAt(local, true))
                    return inner;
            }
        }
        return v;
    }
    return nullptr;
}

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& updateRect)
{
    // A transparent container paints nothing of its own.
    if (getTransparency())
        return;
    const CRect local(0, 0, getWidth(), getHeight());
    context->setFillColor(backgroundColor);
    context->setDrawMode(kAliasing);
    CRect r(updateRect);
    // Only the update area within local bounds is filled.
    r.bound(local);
    context->drawRect(r, kDrawFilled);
    if (CBitmap* bitmap = getDrawBackground())
        bitmap->draw(context, local);
}

void CViewContainer::hashLook(CLookHash& hash) const
{
    CView::hashLook(hash);
    hash << backgroundColor;
}

void CViewContainer::draw(CDrawContext* context) { drawRect(context, size); }

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    // updateRect is in the parent's coordinates; children live in ours.
    CRect local(updateRect);
    local.bound(size);
    // If nothing of this container is in the update, it returns without clearing dirty.
    if (local.isEmpty())
        return;
    local.offset(-size.left, -size.top);

    context->saveGlobalState();
    // The translation lets children draw in container coordinates.
    context->pushTranslation(size.getTopLeft());
    CRect oldClip;
    context->getClipRect(oldClip);
    CRect clip(local);
    // The clip is narrowed, never widened, beyond the caller's clip.
    clip.bound(oldClip);
    context->setClipRect(clip);
    drawBackgroundRect(context, clip);
    // Children draw in vector order, so later ones paint over earlier ones, matching getViewAt.
    for (CView* v : children) {
        if (!v->isVisible() || !v->getViewSize().rectOverlap(clip))
            continue;
        context->saveGlobalState();
        // Each child is clipped to its own rect and gets the container-space clip as its update
        // rect.
        CRect childClip(v->getViewSize());
        childClip.bound(clip);
        context->setClipRect(childClip);
        v->drawRect(context, clip);
        context->restoreGlobalState();
    }
    context->popTranslation();
    context->restoreGlobalState();
    setDirty(false);
}

namespace {

// Offers a mouse event to the children under a point (container coordinates) that take the
// mouse, topmost first, until one handles it (`offer` answers true).
template <class Offer>
void offerToChildrenUnder(const std::vector<CView*>& children, const CPoint& local,
                          const CButtonState& buttons, Offer offer)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CView* v = *it;
        // Hidden views, views with the mouse disabled, and misses are skipped.
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, buttons) && offer(v))
            return;
    }
}

} // namespace

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    CPoint local(where);
    // The point is moved into container coordinates, where children's rects live.
    local.offset(-size.left, -size.top);
    CMouseEventResult result = kMouseEventNotHandled;
    offerToChildrenUnder(children, local, buttons, [&](CView* v) {
        CPoint p(local);
        const CMouseEventResult r = v->onMouseDown(p, buttons);
        // Not implemented or not handled moves on to the next child.
        if (r == kMouseEventNotImplemented || r == kMouseEventNotHandled)
            return false;
        // Only kMouseEventHandled captures the child for moves and the up; other handled results
        // stop the search without capture.
        if (r == kMouseEventHandled)
            mouseDownView = v;
        result = r;
        return true;
    });
    return result;
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CPoint p(where);
    p.offset(-size.left, -size.top);
    const CMouseEventResult result = mouseDownView->onMouseMoved(p, buttons);
    // The child can end the capture early with this result.
    if (result == kMouseMoveEventHandledButDontNeedMoreEvents)
        mouseDownView = nullptr;
    return result;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (!mouseDownView)
        return kMouseEventNotHandled;
    CView* v = mouseDownView;
    // The capture is cleared before the call. The reference keeps the child alive even if its
    // handler removes it.
    mouseDownView = nullptr;
    CPoint p(where);
    p.offset(-size.left, -size.top);
    v->remember();
    const CMouseEventResult result = v->onMouseUp(p, buttons);
    v->forget();
    return result;
}

void CViewContainer::clearMouseDownView() { mouseDownView = nullptr; }

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis,
                             const float& distance, const CButtonState& buttons)
{
    CPoint local(where);
    local.offset(-size.left, -size.top);
    bool handled = false;
    offerToChildrenUnder(children, local, buttons, [&](CView* v) {
        v->remember();
        // The first child that takes the wheel ends the search.
        handled = v->onWheel(local, axis, distance, buttons);
        v->forget();
        return handled;
    });
    return handled;
}

CMouseEventResult CViewContainer::onMouseCancel()
{
    CView* v = mouseDownView;
    if (!v)
        return kMouseEventNotHandled;
    mouseDownView = nullptr;
    v->remember();
    const CMouseEventResult result = v->onMouseCancel();
    v->forget();
    return result;
}

void CViewContainer::invalid()
{
    setDirty(false);
    // size is already in the parent's coordinates, so the base version is used to skip this
    // class's shift and clip.
    CView::invalidRect(size);
}

void CViewContainer::invalidRect(const CRect& rect)
{
    if (!parentView || !isVisible())
        return;
    // A child rect (0,0,50,50) in a container at (100,100,130,130) shifts to (100,100,150,150) and
    // is clipped to (100,100,130,130).
    CRect r(rect);
    r.offset(size.left, size.top);
    r.bound(size);
    if (!r.isEmpty())
        parentView->invalidRect(r);
}

bool CViewContainer::attached(CView* parent)
{
    if (!CView::attached(parent))
        return false;
    // Children attach after the container, so they can take the frame from it.
    for (CView* v : children)
        v->attached(this);
    return true;
}

bool CViewContainer::removed(CView* parent)
{
    if (!isAttached())
        return false;
    // Children detach first, then this view.
    for (CView* v : children)
        v->removed(this);
    mouseDownView = nullptr;
    return CView::removed(parent);
}

void CViewContainer::idleChildren()
{
    // Copy: an idle handler may change the tree.
    const std::vector<CView*> copy(children);
    for (CView* v : copy) {
        // Views removed by an earlier handler are skipped.
        if (!isChild(v))
            continue;
        v->remember();
        if (v->wantsIdle())
            v->onIdle();
        // The recursion into containers happens whether or not the container itself wants idle.
        if (auto* c = dynamic_cast<CViewContainer*>(v))
            c->idleChildren();
        v->forget();
    }
}

} // namespace VSTGUI
