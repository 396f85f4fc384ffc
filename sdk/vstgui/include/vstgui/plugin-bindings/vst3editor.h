// The description-file editor: builds a template of a description file into its frame, binds
// every control to the host parameter whose id is its tag (ParameterChangeListener) and lets the
// controller, as VST3EditorDelegate, add custom views and sub-controllers.
#pragma once

#include "vstgui/plugin-bindings/vst3editordelegate.h"
#include "vstgui/plugin-bindings/vstguieditor.h"
#include "vstgui/uidescription/uidescription.h"

#include "public.sdk/source/vst/vstparameters.h"

#include <map>
#include <string>
#include <vector>

namespace VSTGUI {

// Keeps the controls of one tag and the host parameter of that id in step: edits go out as
// beginEdit/performEdit/endEdit, parameter changes come back as control values, labels show the
// parameter's display text and step-count parameters are shown in plain units. Without a
// parameter it only keeps its controls equal.
class ParameterChangeListener : public Steinberg::FObject {
public:
    ParameterChangeListener(Steinberg::Vst::EditController* editController,
                            Steinberg::Vst::Parameter* parameter, CControl* control);
    ~ParameterChangeListener() override;

    void addControl(CControl* control);
    void removeControl(CControl* control);
    bool containsControl(CControl* control) const;
    const std::vector<CControl*>& getControls() const { return controls; }

    Steinberg::Vst::Parameter* getParameter() const { return parameter; }
    Steinberg::Vst::ParamID getParameterID() const;

    // The controller's beginEdit and endEdit; an end without a begin is dropped, and a listener
    // that goes while edits are open ends them.
    void beginEdit();
    // The controller's setParamNormalized, then its performEdit.
    void performEdit(Steinberg::Vst::ParamValue value);
    void endEdit();
    // Shows a normalized value in every control.
    void updateControlValue(Steinberg::Vst::ParamValue value);

    // FObject: a change of the parameter (kChanged) is shown in the controls.
    void PLUGIN_API update(Steinberg::FUnknown* changedUnknown, Steinberg::int32 message) override;
    OBJ_METHODS(ParameterChangeListener, Steinberg::FObject)

private:
    Steinberg::Vst::EditController* editController;
    Steinberg::Vst::Parameter* parameter;
    std::vector<CControl*> controls;
    int32_t openEdits = 0;
};

class VST3Editor : public Steinberg::Vst::VSTGUIEditor, public IController {
public:
    // Reads the description file (a name in the bundle's resources) and takes the template's
    // size (and, with "minSize" and "maxSize", the range it may be resized in); a file that
    // cannot be read leaves the editor without a description, and attaching it then fails.
    VST3Editor(Steinberg::Vst::EditController* controller, UTF8StringPtr templateName,
               UTF8StringPtr xmlFile);
    // Uses a description that is already parsed; the editor takes a reference to it.
    VST3Editor(UIDescription* description, Steinberg::Vst::EditController* controller,
               UTF8StringPtr templateName);
    ~VST3Editor() override;

    // Shows another template; the view is rebuilt on the next timer tick.
    bool exchangeView(UTF8StringPtr templateName);
    // Asks for the view to be built again from the description on the next timer tick.
    bool requestRecreateView();
    UIDescription* getUIDescription() const { return description; }
    // Why the description file could not be read (empty when it was).
    const std::string& getDescriptionError() const { return descriptionError; }
    VST3EditorDelegate* getDelegate() const { return delegate; }
    const std::string& getTemplateName() const { return templateName; }
    ParameterChangeListener* getParameterChangeListener(int32_t tag) const;

    // VSTGUIEditor. Called on: main thread.
    bool PLUGIN_API open(void* parent, const PlatformType& platformType = kDefaultNative) override;
    void PLUGIN_API close() override;
    CMessageResult notify(CBaseObject* sender, IdStringPtr message) override;
    bool beforeSizeChange(const CRect& newSize, const CRect& oldSize) override;
    // Edits reach the host through the parameter listeners, not through the frame.
    void beginEdit(int32_t /*index*/) override {}
    void endEdit(int32_t /*index*/) override {}

    // IController
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;
    void controlTagWillChange(CControl* control) override;
    void controlTagDidChange(CControl* control) override;
    CView* createView(const UIAttributes& attributes, const IUIDescription* description) override;
    CView* verifyView(CView* view, const UIAttributes& attributes,
                      const IUIDescription* description) override;
    IController* createSubController(UTF8StringPtr name, const IUIDescription* description) override;

protected:
    void frameResized(const CRect& newSize) override;
    // The sizes the host may give: the template's range, or the template's size.
    void limitSizeToTemplate(const CPoint& size);
    // The value a control's edit sends: its normalized value, or for a text edit bound to a
    // parameter the controller's parse of its text. False when the text does not parse; the
    // control then shows the parameter's value again.
    bool editValue(CControl* control, ParameterChangeListener* listener,
                   Steinberg::Vst::ParamValue& value);
    void init();
    // Builds the template's views into the frame, replacing what it showed.
    bool buildView();
    void releaseParameterListeners();
    void bindControl(CControl* control);

    UIDescription* description = nullptr;
    VST3EditorDelegate* delegate = nullptr;
    std::string templateName;
    std::string descriptionError;
    std::map<int32_t, ParameterChangeListener*> paramChangeListeners;
    // The pending rebuild request, honoured on the next timer tick.
    bool doCreateView = false;
};

} // namespace VSTGUI
