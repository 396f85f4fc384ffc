// The framework's description-file editor: the template "Editor" of "Sorbel.uidesc", with
//   - a 50 ms timer whose every tick sends "VSTGUITimerPing" to the controller and redraws the
//     whole editor, and "RecreateView" after a tick that rebuilt the view;
//   - the knob mode the plug-in asks for (or the host's);
//   - after every edit made in it, the plug-in's linked-control check, whose answers go to the
//     host as further edits.
#pragma once

#include "core/plugin.h"

#include "vstgui/plugin-bindings/vst3editor.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

class VST3EditorSb : public VSTGUI::VST3Editor
{
public:
    VST3EditorSb(EditController* controller, VSTGUI::UTF8StringPtr templateName,
                 VSTGUI::UTF8StringPtr descriptionFile);

    // Knob-mode selector: 0 circular, 1 relative circular, 2 linear, 3 the host's choice.
    void setKnobMode(int32 selector) { m_knobMode = selector; }
    // The knob mode for the editor's knobs: the selector's, the host's for 3, linear otherwise.
    VSTGUI::int32_t getKnobMode() const override;

    // Binds the plug-in (not owned) and copies its control descriptors, whose positions are
    // their parameter ids. Called once, right after construction.
    void setPlugIn(CPlugIn* plugIn);
    CPlugIn* getPlugIn() const { return m_plugIn; }

    // Called on: main thread, like everything here.
    VSTGUI::CMessageResult notify(VSTGUI::CBaseObject* sender,
                                  VSTGUI::IdStringPtr message) override;
    // The edit goes to the host as VST3Editor sends it; then the plug-in's linked-control check
    // runs for a control of its list. A text that does not parse makes no edit and no check.
    void valueChanged(VSTGUI::CControl* control) override;
    bool beforeSizeChange(const VSTGUI::CRect& newSize, const VSTGUI::CRect& oldSize) override;

    // The controls the plug-in links to a changed one, sent to the host as edits.
    void checkSendUpdateGUI(uint32 controlId, float plainValue, bool loadingPreset);
    // Position of the first copied descriptor with this control id; -1 for none.
    int32 getGUI_UICtrlIndexByControlID(uint32 controlId) const;

    // The description's bitmap of that name, and the name of a bitmap of the description.
    VSTGUI::CBitmap* getBitmap(VSTGUI::UTF8StringPtr name) const;
    VSTGUI::UTF8StringPtr lookupBitmapName(const VSTGUI::CBitmap* bitmap) const;

private:
    CUIControlList m_controls;
    int32 m_knobMode = 3;
    CPlugIn* m_plugIn = nullptr;
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
