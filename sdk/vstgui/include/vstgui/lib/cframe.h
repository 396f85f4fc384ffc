// The frame: root of a view tree, with its editor, invalidation, mouse capture, focus and idle.
// It has no window of its own here; a platform window draws it and feeds it events.
#pragma once

#include "vstgui/lib/cview.h"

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

protected:
    CFrame* frame = nullptr;
};

class CFrame : public CViewContainer {
public:
    CFrame(const CRect& size, VSTGUIEditorInterface* editor);
    ~CFrame() override;

    bool open(void* parent, PlatformType platformType = kDefaultNative);
    // Takes the views down and gives up the frame's creation reference.
    void close();
    bool isOpen() const { return openFlag; }
    void* getPlatformParent() const { return platformParent; }

    VSTGUIEditorInterface* getEditor() const { return editor; }
    bool setSize(CCoord width, CCoord height);
    void enableTooltips(bool state) { tooltips = state; }
    bool tooltipsEnabled() const { return tooltips; }

    void invalid() override;
    void invalidRect(const CRect& rect) override;
    // Area marked for redrawing since the last takeInvalidRect, in frame coordinates.
    CRect getInvalidRect() const { return invalidArea; }
    CRect takeInvalidRect();

    void idle();

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;

    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    // Called by a view that goes away.
    void onViewRemoved(CView* view);

    int32_t getKnobMode() const;
    void beginEdit(int32_t index);
    void endEdit(int32_t index);

    // Draws the whole frame into a context of the frame's size.
    void drawFrame(CDrawContext* context);

private:
    VSTGUIEditorInterface* editor;
    void* platformParent = nullptr;
    CView* focusView = nullptr;
    CRect invalidArea;
    bool openFlag = false;
    bool tooltips = false;
};

} // namespace VSTGUI
