#include "vstgui/lib/cframe.h"

namespace VSTGUI {

CFrame::CFrame(const CRect& r, VSTGUIEditorInterface* ed) : CViewContainer(r), editor(ed)
{
    CViewContainer::attached(nullptr);
}

CFrame::~CFrame()
{
    focusView = nullptr;
    removeAll(true);
}

bool CFrame::open(void* parent, PlatformType /*platformType*/)
{
    if (openFlag)
        return false;
    platformParent = parent;
    openFlag = true;
    invalid();
    return true;
}

void CFrame::close()
{
    focusView = nullptr;
    removeAll(true);
    openFlag = false;
    platformParent = nullptr;
    forget();
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    if (width < 0 || height < 0)
        return false;
    CRect r(size);
    r.setWidth(width);
    r.setHeight(height);
    setViewSize(r, false);
    invalid();
    return true;
}

void CFrame::invalid() { invalidRect(CRect(0, 0, getWidth(), getHeight())); }

void CFrame::invalidRect(const CRect& rect)
{
    CRect r(rect);
    r.normalize();
    r.bound(CRect(0, 0, getWidth(), getHeight()));
    invalidArea.unite(r);
}

CRect CFrame::takeInvalidRect()
{
    const CRect r = invalidArea;
    invalidArea = CRect();
    return r;
}

void CFrame::idle()
{
    remember();
    idleChildren();
    forget();
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (mouseDownView) {
        // A press while another is captured (a second button): the captured view gets it.
        CPoint p(where);
        return mouseDownView->onMouseDown(p, buttons);
    }
    CView* target = getViewAt(where, true);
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
    return CViewContainer::onMouseMoved(where, buttons);
}

int32_t CFrame::onKeyDown(VstKeyCode& keyCode)
{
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
    focusView = view;
    if (old)
        old->looseFocus();
    if (focusView == view && view)
        view->takeFocus();
}

void CFrame::onViewRemoved(CView* view)
{
    if (focusView == view)
        focusView = nullptr;
}

int32_t CFrame::getKnobMode() const
{
    const int32_t mode = editor ? editor->getKnobMode() : -1;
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
    if (!context)
        return;
    // The frame's children live in frame coordinates; the frame itself sits at (0, 0).
    const CRect whole(0, 0, getWidth(), getHeight());
    const CRect saved = size;
    size = whole;
    drawRect(context, whole);
    size = saved;
}

} // namespace VSTGUI
