// The host view for a plug-in that draws its editor itself. The view holds an empty, transparent
// frame; on opening it hands the host's parent window to the plug-in (GUI message 6), takes the
// size the plug-in answers and sends it every parameter's value (message 13); on closing it sends
// message 7. The plug-in's GUI reports its edits back through the view's CVSTParameterConnector
// side, which passes them to the controller and the host as beginEdit, setParamNormalized plus
// performEdit, and endEdit.
//
// Called on: main thread (the host's view calls and the plug-in GUI's callbacks).
#pragma once

#include "core/plugin.h"

#include "vstgui/plugin-bindings/vstguieditor.h"

#include <map>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

class CSorbelCustomView : public CVSTParameterConnector, public VSTGUIEditor
{
public:
    // controller: the Processor; size: the view's size until the plug-in answers.
    CSorbelCustomView(EditController* controller, ViewRect* size);
    ~CSorbelCustomView() override;

    // The plug-in whose GUI the view hosts; not owned.
    void setPlugIn(CPlugIn* plugIn) { m_plugIn = plugIn; }
    CPlugIn* getPlugIn() const { return m_plugIn; }

    // CVSTParameterConnector. Only ids the controller has reach the host; a value that is not a
    // finite number is dropped, others are clamped to 0..1. Each parameter's begin and end reach
    // the host once per gesture however the GUI nests them; an end without a begin is dropped.
    void beginValueChange(int index) override;
    void endValueChange(int index) override;
    void guiControlValueChanged(int index, float normalizedValue) override;

    // VSTGUIEditor. open: true when the plug-in opened its GUI in the parent window.
    bool PLUGIN_API open(void* parent,
                         const VSTGUI::PlatformType& platformType = VSTGUI::kDefaultNative) override;
    // Tells the plug-in (message 7), ends the gestures still open and lets go of the frame.
    void PLUGIN_API close() override;
    // Any size is accepted.
    bool beforeSizeChange(const VSTGUI::CRect& newSize, const VSTGUI::CRect& oldSize) override;

    // Message 13 for every parameter index from 0 to the controller's count - 1, the index
    // taken as the parameter id.
    void syncGUIToParams();

private:
    // True when the controller has a parameter of this id.
    bool knownParameter(int index) const;
    void releaseFrame();
    VSTGUI_VIEW_INFO ownGuiMessage(uint32_t message, void* window) const;

    CPlugIn* m_plugIn = nullptr;
    // Between a successful open and close: the plug-in's GUI may call the connector.
    bool m_guiOpen = false;
    // Gestures begun by the plug-in's GUI and not yet ended, with their nesting depth.
    std::map<ParamID, int> m_openEdits;
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
