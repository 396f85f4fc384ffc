/*
 * Embeds a VSTGUI frame as an X11 child window in the host's window and drives it as a VST 3
 * plug-in view. attached gets the host's run loop from the plug frame, makes it the current loop
 * of the X11 layer and opens the frame with it. removed, onFrameWindowLost and the destructor stop
 * the timer and give the loop back. A timer sends notify messages that idle the frame.
 * setSizeConstraints sets the limits that checkSizeConstraint applies to host size requests, and
 * onSize clamps each request this way before it resizes the frame.
 */
#include "vstgui/plugin-bindings/vstguieditor.h"
#include "vstgui/plugin-bindings/hostrunloop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <cstring>

namespace Steinberg {
namespace Vst {

VSTGUIEditor::VSTGUIEditor(void* controller, ViewRect* size)
    : EditorView(static_cast<EditController*>(controller), size)
{
    // The timer notifies this editor every 100 ms once attached starts it. removed,
    // onFrameWindowLost and the destructor stop it.
    timer = new VSTGUI::CVSTGUITimer(static_cast<VSTGUI::CBaseObject*>(this), 100, false);
}

VSTGUIEditor::~VSTGUIEditor()
{
    timer->stop();
    timer->forget();
    releaseRunLoop();
}

void VSTGUIEditor::releaseRunLoop()
{
    if (!runLoop)
        return;
    // The member is cleared before exit and shutdown, so a second call (removed, then the
    // destructor) returns at once.
    VSTGUI::X11::HostRunLoop* loop = runLoop;
    runLoop = nullptr;
    VSTGUI::X11::RunLoop::exit(loop);
    loop->shutdown();
    loop->forget();
}

void VSTGUIEditor::setIdleRate(int32 millisec)
{
    // A zero or negative rate becomes 1 ms.
    timer->setFireTime(millisec > 0 ? static_cast<VSTGUI::uint32_t>(millisec) : 1);
}

int32 VSTGUIEditor::getIdleRate() const { return static_cast<int32>(timer->getFireTime()); }

void VSTGUIEditor::setSizeConstraints(const VSTGUI::CPoint& minimum, const VSTGUI::CPoint& maximum)
{
    // Each side is at least 1, and the maximum is never below the minimum. For example, min
    // (200,0) and max (100,300) give min (200,1) and max (200,300).
    minSize = VSTGUI::CPoint(std::max(1., minimum.x), std::max(1., minimum.y));
    maxSize = VSTGUI::CPoint(std::max(minSize.x, maximum.x), std::max(minSize.y, maximum.y));
    constrained = true;
}

// A view is resizable only when constraints are set and they allow more than one size.
bool VSTGUIEditor::isResizable() const { return constrained && minSize != maxSize; }

void VSTGUIEditor::beginEdit(VSTGUI::int32_t index)
{
    if (controller)
        controller->beginEdit(static_cast<ParamID>(index));
}

void VSTGUIEditor::endEdit(VSTGUI::int32_t index)
{
    if (controller)
        controller->endEdit(static_cast<ParamID>(index));
}

VSTGUI::int32_t VSTGUIEditor::getKnobMode() const
{
    // Any host mode other than the two named ones maps to circular.
    switch (EditController::getHostKnobMode()) {
        case kRelativCircularMode:
            return VSTGUI::kRelativCircularMode;
        case kLinearMode:
            return VSTGUI::kLinearMode;
        default:
            return VSTGUI::kCircularMode;
    }
}

void VSTGUIEditor::onFrameWindowLost()
{
    timer->stop();
    releaseRunLoop();
}

VSTGUI::CMessageResult VSTGUIEditor::notify(VSTGUI::CBaseObject* /*sender*/, VSTGUI::IdStringPtr message)
{
    if (message == VSTGUI::CVSTGUITimer::kMsgTimer) {
        if (frame)
            frame->idle();
        return VSTGUI::kMessageNotified;
    }
    return VSTGUI::kMessageUnknown;
}

bool VSTGUIEditor::openFrame(VSTGUI::CFrame* f, void* parent, const VSTGUI::PlatformType& platformType)
{
    // Without a parent the frame opens with no run loop config. An embedded window needs the
    // host's run loop and fails without one.
    if (!parent)
        return f->open(nullptr, platformType);
    if (!runLoop)
        return false;
    VSTGUI::X11::FrameConfig config;
    config.runLoop = runLoop;
    return f->open(parent, platformType, &config);
}

tresult PLUGIN_API VSTGUIEditor::isPlatformTypeSupported(FIDString type)
{
    return (type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VSTGUIEditor::attached(void* parent, FIDString type)
{
    // A null parent, a platform type other than X11 or a second attach is refused.
    if (!parent || isPlatformTypeSupported(type) != kResultTrue || isAttached())
        return kResultFalse;
    // The host's run loop, for the frame's window and the timer. A frame window cannot open
    // without one (openFrame), so a description-file editor then fails to attach.
    IPtr<Linux::IRunLoop> hostLoop;
    if (plugFrame)
        hostLoop = FUnknownPtr<Linux::IRunLoop>(plugFrame);
    if (hostLoop) {
        runLoop = new VSTGUI::X11::HostRunLoop(hostLoop);
        VSTGUI::X11::RunLoop::init(runLoop);
    }
    // On failure, the run loop registered above is given back before reporting it.
    if (!open(parent, VSTGUI::kX11EmbedWindowID)) {
        releaseRunLoop();
        return kResultFalse;
    }
    EditorView::attached(parent, type);
    timer->start();
    if (frame) {
        ViewRect r(0, 0, static_cast<int32>(frame->getWidth()), static_cast<int32>(frame->getHeight()));
        // The frame's own size wins: the host is asked to resize when it differs from rect, and
        // then rect takes the frame's size.
        if (plugFrame && (r.getWidth() != rect.getWidth() || r.getHeight() != rect.getHeight()))
            plugFrame->resizeView(this, &r);
        if (frame)
            rect = ViewRect(0, 0, static_cast<int32>(frame->getWidth()),
                            static_cast<int32>(frame->getHeight()));
    }
    return kResultTrue;
}

tresult PLUGIN_API VSTGUIEditor::removed()
{
    timer->stop();
    // The timer stops before close, so no idle reaches a closed frame.
    close();
    releaseRunLoop();
    return EditorView::removed();
}

tresult PLUGIN_API VSTGUIEditor::canResize() { return isResizable() ? kResultTrue : kResultFalse; }

tresult PLUGIN_API VSTGUIEditor::checkSizeConstraint(ViewRect* r)
{
    if (!r)
        return kInvalidArgument;
    if (!constrained)
        return kResultTrue;
    const auto clamp = [](int32 v, double lo, double hi) {
        return static_cast<int32>(std::clamp(static_cast<double>(v), lo, hi));
    };
    // Only width and height are clamped, and the top-left corner stays. For example, width 50 with
    // limits 100..400 gives right = left + 100.
    r->right = r->left + clamp(r->getWidth(), minSize.x, maxSize.x);
    r->bottom = r->top + clamp(r->getHeight(), minSize.y, maxSize.y);
    return kResultTrue;
}

tresult PLUGIN_API VSTGUIEditor::onSize(ViewRect* newSize)
{
    if (!newSize)
        return kInvalidArgument;
    ViewRect allowed(*newSize);
    // The result is not needed: allowed is clamped in place.
    checkSizeConstraint(&allowed);
    if (frame) {
        const VSTGUI::CRect wanted(0, 0, allowed.getWidth(), allowed.getHeight());
        const VSTGUI::CRect old(0, 0, frame->getWidth(), frame->getHeight());
        // The frame resizes only on a real change. If beforeSizeChange refuses, kResultFalse is
        // returned and the base view keeps its old rect.
        if (wanted != old) {
            if (!beforeSizeChange(wanted, old))
                return kResultFalse;
            frame->setSize(wanted.getWidth(), wanted.getHeight());
            frameResized(wanted);
        }
    }
    // The base view gets the clamped rect, not the host's request.
    return EditorView::onSize(&allowed);
}

} // namespace Vst
} // namespace Steinberg
