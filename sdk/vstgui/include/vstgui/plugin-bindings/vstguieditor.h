// The VST 3 plug-in view that hosts a GUI frame: attaches to the host's X11 parent window, runs
// the editor timer on the host's run loop (Steinberg::Linux::IRunLoop, found through the
// IPlugFrame), forwards edits to the controller and answers the host's knob mode.
#pragma once

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cvstguitimer.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace Steinberg {
namespace Vst {

class VSTGUIEditor : public EditorView, public VSTGUI::VSTGUIEditorInterface, public VSTGUI::CBaseObject {
public:
    VSTGUIEditor(void* controller, ViewRect* size = nullptr);
    ~VSTGUIEditor() override;

    // Creates and opens the frame on the parent window; false when there is no editor.
    virtual bool PLUGIN_API open(void* parent, const VSTGUI::PlatformType& platformType = VSTGUI::kDefaultNative) = 0;
    virtual void PLUGIN_API close() = 0;
    // Asked before the frame takes a new size; false keeps the old one.
    virtual bool beforeSizeChange(const VSTGUI::CRect& /*newSize*/, const VSTGUI::CRect& /*oldSize*/)
    {
        return true;
    }

    // Period of the editor timer in milliseconds.
    void setIdleRate(int32 millisec);
    int32 getIdleRate() const;
    VSTGUI::CVSTGUITimer* getTimer() const { return timer; }

    // VSTGUIEditorInterface
    void beginEdit(VSTGUI::int32_t index) override;
    void endEdit(VSTGUI::int32_t index) override;
    VSTGUI::int32_t getKnobMode() const override;

    // CBaseObject: the timer's tick lets the frame run its idle work.
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender, VSTGUI::IdStringPtr message) override;
    // One reference count for both object models.
    void remember() override { EditorView::addRef(); }
    void forget() override { EditorView::release(); }
    VSTGUI::int32_t getNbReference() const override
    {
        return const_cast<VSTGUIEditor*>(this)->getRefCount();
    }

    // IPlugView. Called on: main thread.
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onSize(ViewRect* newSize) override;

    OBJ_METHODS(VSTGUIEditor, EditorView)

protected:
    class RunLoopTimer;

    VSTGUI::CVSTGUITimer* timer = nullptr;
    RunLoopTimer* runLoopTimer = nullptr;
};

} // namespace Vst
} // namespace Steinberg
