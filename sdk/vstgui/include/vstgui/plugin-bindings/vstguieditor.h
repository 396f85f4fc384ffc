// The VST 3 plug-in view that hosts a GUI frame: opens it as an X11 child window of the host's
// window, runs the frame's window events and the editor timer on the host's run loop
// (Steinberg::Linux::IRunLoop, found through the IPlugFrame), takes the sizes the editor allows,
// forwards edits to the controller and answers the host's knob mode.
#pragma once

#include "vstgui/lib/cframe.h"
#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/platform/x11platform.h"
#include "vstgui/plugin-bindings/hostrunloop.h"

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

    // The sizes the host may give the editor (width and height each from min to max); the
    // editor is resizable when they differ. Unset, any size the host gives is taken, but the
    // editor does not offer to be resized.
    void setSizeConstraints(const VSTGUI::CPoint& minSize, const VSTGUI::CPoint& maxSize);
    bool isResizable() const;

    // The run loop of the attached editor (the host's, with the editor's registrations); null
    // while detached.
    VSTGUI::X11::HostRunLoop* getRunLoop() const { return runLoop; }

    // VSTGUIEditorInterface
    void beginEdit(VSTGUI::int32_t index) override;
    void endEdit(VSTGUI::int32_t index) override;
    VSTGUI::int32_t getKnobMode() const override;
    // The window went away under the editor: its timer and handlers leave the host's run loop.
    void onFrameWindowLost() override;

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
    // Fails, leaving nothing behind, when the host's frame offers no run loop or the window
    // cannot be made.
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onSize(ViewRect* newSize) override;
    tresult PLUGIN_API canResize() override;
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

    OBJ_METHODS(VSTGUIEditor, EditorView)

protected:
    // Opens a frame on the host's parent window with the editor's run loop (offscreen without a
    // parent); for the open of subclasses.
    bool openFrame(VSTGUI::CFrame* frame, void* parent, const VSTGUI::PlatformType& platformType);
    // The frame took a new size from the host.
    virtual void frameResized(const VSTGUI::CRect& /*size*/) {}

    VSTGUI::CVSTGUITimer* timer = nullptr;

private:
    void releaseRunLoop();

    VSTGUI::X11::HostRunLoop* runLoop = nullptr;
    VSTGUI::CPoint minSize;
    VSTGUI::CPoint maxSize;
    bool constrained = false;
};

} // namespace Vst
} // namespace Steinberg
