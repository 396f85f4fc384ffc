#include "vstgui/plugin-bindings/vstguieditor.h"

#include "pluginterfaces/gui/iplugview.h"

#include <cstring>

namespace Steinberg {
namespace Vst {

// Ticks the editor timer from the host's run loop.
class VSTGUIEditor::RunLoopTimer : public Linux::ITimerHandler {
public:
    explicit RunLoopTimer(VSTGUI::CVSTGUITimer* t) : timer(t) {}

    void PLUGIN_API onTimer() override
    {
        if (timer)
            timer->fire();
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*>(this);
            return kResultTrue;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refCount; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --refCount;
        if (left == 0)
            delete this;
        return left;
    }

    // Registers with the run loop (again, when already registered) at the timer's period.
    void registerWith(Linux::IRunLoop* loop)
    {
        unregister();
        runLoop = loop;
        if (runLoop && timer)
            runLoop->registerTimer(this, timer->getFireTime());
    }
    void unregister()
    {
        if (runLoop)
            runLoop->unregisterTimer(this);
        runLoop = nullptr;
    }
    bool isRegistered() const { return runLoop != nullptr; }
    // The host may hold this handler longer than the editor lives.
    void detach() { timer = nullptr; }

private:
    virtual ~RunLoopTimer() = default;
    IPtr<Linux::IRunLoop> runLoop;
    VSTGUI::CVSTGUITimer* timer;
    uint32 refCount = 1;
};

VSTGUIEditor::VSTGUIEditor(void* controller, ViewRect* size)
    : EditorView(static_cast<EditController*>(controller), size)
{
    timer = new VSTGUI::CVSTGUITimer(static_cast<VSTGUI::CBaseObject*>(this), 100, false);
}

VSTGUIEditor::~VSTGUIEditor()
{
    if (runLoopTimer) {
        runLoopTimer->unregister();
        runLoopTimer->detach();
        runLoopTimer->release();
    }
    timer->stop();
    timer->forget();
}

void VSTGUIEditor::setIdleRate(int32 millisec)
{
    timer->setFireTime(millisec > 0 ? static_cast<VSTGUI::uint32_t>(millisec) : 1);
    if (runLoopTimer && runLoopTimer->isRegistered()) {
        IPtr<Linux::IRunLoop> loop;
        if (plugFrame)
            loop = FUnknownPtr<Linux::IRunLoop>(plugFrame);
        runLoopTimer->registerWith(loop);
    }
}

int32 VSTGUIEditor::getIdleRate() const { return static_cast<int32>(timer->getFireTime()); }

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
    switch (EditController::getHostKnobMode()) {
        case kRelativCircularMode:
            return VSTGUI::kRelativCircularMode;
        case kLinearMode:
            return VSTGUI::kLinearMode;
        default:
            return VSTGUI::kCircularMode;
    }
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

tresult PLUGIN_API VSTGUIEditor::isPlatformTypeSupported(FIDString type)
{
    return (type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VSTGUIEditor::attached(void* parent, FIDString type)
{
    if (isPlatformTypeSupported(type) != kResultTrue || isAttached())
        return kResultFalse;
    if (!open(parent, VSTGUI::kX11EmbedWindowID))
        return kResultFalse;
    EditorView::attached(parent, type);
    timer->start();
    if (plugFrame) {
        FUnknownPtr<Linux::IRunLoop> runLoop(plugFrame);
        if (runLoop) {
            if (!runLoopTimer)
                runLoopTimer = new RunLoopTimer(timer);
            runLoopTimer->registerWith(runLoop);
        }
        if (frame) {
            ViewRect r(0, 0, static_cast<int32>(frame->getWidth()), static_cast<int32>(frame->getHeight()));
            if (r.getWidth() != rect.getWidth() || r.getHeight() != rect.getHeight())
                plugFrame->resizeView(this, &r);
        }
    }
    if (frame)
        rect = ViewRect(0, 0, static_cast<int32>(frame->getWidth()), static_cast<int32>(frame->getHeight()));
    return kResultTrue;
}

tresult PLUGIN_API VSTGUIEditor::removed()
{
    timer->stop();
    if (runLoopTimer)
        runLoopTimer->unregister();
    close();
    return EditorView::removed();
}

tresult PLUGIN_API VSTGUIEditor::onSize(ViewRect* newSize)
{
    if (!newSize)
        return kInvalidArgument;
    if (frame) {
        const VSTGUI::CRect wanted(0, 0, newSize->getWidth(), newSize->getHeight());
        const VSTGUI::CRect old(0, 0, frame->getWidth(), frame->getHeight());
        if (!beforeSizeChange(wanted, old))
            return kResultFalse;
        frame->setSize(wanted.getWidth(), wanted.getHeight());
    }
    return EditorView::onSize(newSize);
}

} // namespace Vst
} // namespace Steinberg
