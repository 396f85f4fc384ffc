// A sub-controller for a small "LCD" panel that shows and edits one parameter at a time out of a
// container of parameters. A selector parameter chooses which one: its plain value, cut toward
// zero, is the index in the container. The panel's views are bound as VSTGUI builds them: a
// filmstrip knob that edits the shown parameter, a text edit that shows its value, a label with
// its name (built with the text "LCD Control Name") and a label with its position (built with
// "1/N", then showing index/count such as 3/8). Everything else goes to the parent controller.
//
// Called on: main thread (view creation, control callbacks, parameter change notifications).
#pragma once

#include "vstgui/lib/cknob.h"
#include "vstgui/lib/cparamdisplay.h"
#include "vstgui/uidescription/delegationcontroller.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

#include <memory>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

class LCDController : public FObject, public VSTGUI::DelegationController {
public:
    // pLCDparameters: the parameters the panel can show (required); selector: chooses among them;
    // second: not used; editController: receives the knob's edits. None is owned. A missing
    // container or selector, or a selector value outside the container, shows nothing.
    LCDController(VSTGUI::IController* parent, ParameterContainer* pLCDparameters,
                  Parameter* selector, Parameter* second, EditController* editController);
    ~LCDController() override;

    // Shows parameter `changedUnknown` in the bound views (the message is not used); an object
    // that is not a parameter changes nothing.
    void PLUGIN_API update(FUnknown* changedUnknown, int32 message) override;
    // Follows the selector after it changed: shows the parameter it selects, or nothing when it
    // selects none; a selection of the parameter already shown changes nothing.
    void alphaWheelValueChanged();

    // Binds the knob, the value edit and the two labels; returns the view, not passed on.
    VSTGUI::CView* verifyView(VSTGUI::CView* view, const VSTGUI::UIAttributes& attributes,
                              const VSTGUI::IUIDescription* description) override;
    // The knob's gestures edit the shown parameter as one group edit: startGroupEdit and
    // beginEdit, performEdit then setParamNormalized for each value, endEdit and finishGroupEdit.
    // A gesture begun without a parameter shown goes to the parent, and every gesture ends where
    // it began, whatever the selector does meanwhile.
    void valueChanged(VSTGUI::CControl* control) override;
    void controlBeginEdit(VSTGUI::CControl* control) override;
    void controlEndEdit(VSTGUI::CControl* control) override;

    Parameter* getShownParameter() const { return shownParameter; }
    const char* getIndexText() const { return indexText.get(); }

    OBJ_METHODS(LCDController, FObject)

private:
    // The container's parameter at the selector's index, or null.
    Parameter* selectedParameter(int32& index) const;
    void showTagAndRange(VSTGUI::CTextEdit* edit) const;

    Parameter* selector;
    EditController* editController;
    ParameterContainer* container;
    Parameter* shownParameter = nullptr;
    std::unique_ptr<char[]> indexText;
    std::unique_ptr<char[]> countText;
    // The bound views belong to the view tree; the references kept here only make sure that a
    // view taken out of the tree is not used after it is gone.
    VSTGUI::SharedPointer<VSTGUI::CAnimKnob> knob;
    VSTGUI::SharedPointer<VSTGUI::CTextLabel> nameLabel;
    VSTGUI::SharedPointer<VSTGUI::CTextLabel> indexLabel;
    VSTGUI::SharedPointer<VSTGUI::CTextEdit> valueEdit;

    // Where the knob's gesture in progress went.
    enum class KnobEdit { None, Own, Parent };
    KnobEdit knobEdit = KnobEdit::None;
    ParamID knobEditId = 0;
};

// n in decimal ("%ld") in a new array of 33 characters; the caller releases it with delete[].
char* intToString(long n);
// a followed by b in a new array of strlen(a) + strlen(b) + 1 characters (null reads as empty);
// the caller releases it with delete[].
char* addStrings(const char* a, const char* b);

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
