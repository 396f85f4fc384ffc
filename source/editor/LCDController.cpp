/*
 * Runs the panel that shows one parameter of a container. selectedParameter turns the selector's
 * plain value into an index. The controller registers as a dependent of the shown parameter, so
 * update refreshes every bound view whenever it changes. alphaWheelValueChanged moves that
 * registration and rebuilds the index text. The three knob callbacks record in knobEdit whether a
 * gesture went to editController or the parent, so each end reaches the same place as its begin.
 */
#include "LCDController.h"

#include "base/source/fstring.h"
#include "base/source/updatehandler.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

namespace {

constexpr const char* kNameLabelText = "LCD Control Name";
constexpr const char* kIndexLabelText = "1/N";

// A parameter's title as UTF-8; the title need not be terminated within its 128 characters.
std::string titleOf(Parameter* parameter)
{
    // The zeroed 129th entry terminates a title that fills all 128 characters.
    TChar title[129] = {0};
    std::memcpy(title, parameter->getInfo().title, 128 * sizeof(TChar));
    String s(title);
    s.toMultiByte(kCP_Utf8);
    // A failed conversion yields an empty string.
    return s.text8() ? s.text8() : "";
}

} // namespace

char* intToString(long n)
{
    char* text = new char[33];
    // 33 characters hold the decimal text of any 64-bit long with its sign and terminator.
    std::snprintf(text, 33, "%ld", n);
    return text;
}

char* addStrings(const char* a, const char* b)
{
    a = a ? a : "";
    b = b ? b : "";
    const size_t la = std::strlen(a);
    const size_t lb = std::strlen(b);
    char* text = new char[la + lb + 1];
    std::memcpy(text, a, la);
    // Copying lb + 1 bytes brings b's terminator along; "1/" and "8" give "1/8" in 4 bytes.
    std::memcpy(text + la, b, lb + 1);
    return text;
}

LCDController::LCDController(VSTGUI::IController* parent, ParameterContainer* pLCDparameters,
                             Parameter* selectorParameter, Parameter* /*second*/,
                             EditController* controller)
    : DelegationController(parent),
      selector(selectorParameter),
      editController(controller),
      container(pLCDparameters)
{
    SMTG_ASSERT(pLCDparameters);
    // Parameters tell their dependents through the SDK's update handler.
    UpdateHandler::instance();
    // For a container of 8 parameters, countText is "8" and indexText starts as "1/8".
    countText.reset(intToString(container ? container->getParameterCount() : 0));
    indexText.reset(addStrings("1/", countText.get()));
    int32 index = 0;
    shownParameter = selectedParameter(index);
    // Follow the shown parameter from the start, so that the panel shows its changes.
    if (shownParameter)
        shownParameter->addDependent(this);
}

LCDController::~LCDController()
{
    // A knob gesture still open ends with the panel.
    if (knobEdit == KnobEdit::Own && editController) {
        // endEdit comes before finishGroupEdit, the reverse of the opening order.
        editController->endEdit(knobEditId);
        editController->finishGroupEdit();
    }
    if (shownParameter)
        shownParameter->removeDependent(this);
}

Parameter* LCDController::selectedParameter(int32& index) const
{
    index = -1;
    if (!selector || !container)
        return nullptr;
    const double plain = selector->toPlain(selector->getNormalized());
    const int32 count = container->getParameterCount();
    // Cut toward zero: plain values from just above -1 to just below count select.
    if (!std::isfinite(plain) || plain <= -1.0 || plain >= count)
        return nullptr;
    // Cut toward zero: -0.5 gives 0 and 7.9 gives 7; with 8 parameters, 8.0 was already rejected.
    index = static_cast<int32>(plain);
    return container->getParameterByIndex(index);
}

void LCDController::showTagAndRange(VSTGUI::CTextEdit* edit) const
{
    const ParameterInfo& info = shownParameter->getInfo();
    edit->setTag(static_cast<int32_t>(info.id));
    // A stepped parameter with stepCount 7 gets a maximum of 7, so update writes its plain value;
    // any other gets 1 and shows the normalized value.
    edit->setMax(info.stepCount > 0 ? static_cast<float>(info.stepCount) : 1.f);
}

VSTGUI::CView* LCDController::verifyView(VSTGUI::CView* view,
                                         const VSTGUI::UIAttributes& /*attributes*/,
                                         const VSTGUI::IUIDescription* /*description*/)
{
    FUnknown* shown = shownParameter ? shownParameter->unknownCast() : nullptr;
    if (auto* k = dynamic_cast<VSTGUI::CAnimKnob*>(view)) {
        knob = k;
        knob->setListener(this);
        // Each newly bound view is filled at once with the shown parameter's state.
        update(shown, kChanged);
    }
    if (auto* edit = dynamic_cast<VSTGUI::CTextEdit*>(view)) {
        valueEdit = edit;
        if (shownParameter)
            showTagAndRange(valueEdit);
        update(shown, kChanged);
    }
    if (auto* label = dynamic_cast<VSTGUI::CTextLabel*>(view)) {
        const char* text = label->getText();
        // Labels are recognised only by the text they were built with.
        if (std::strcmp(text, kNameLabelText) == 0) {
            nameLabel = label;
            update(shown, kChanged);
        } else if (std::strcmp(text, kIndexLabelText) == 0) {
            indexLabel = label;
            update(shown, kChanged);
        }
    }
    return view;
}

void PLUGIN_API LCDController::update(FUnknown* changedUnknown, int32 /*message*/)
{
    auto* p = FCast<Parameter>(changedUnknown);
    if (!p)
        return;
    const ParamValue n = p->getNormalized();
    if (knob) {
        knob->setValue(static_cast<float>(n));
        knob->invalid();
    }
    if (valueEdit) {
        // Matches showTagAndRange: a maximum above 1 means a stepped parameter shown in plain
        // units.
        valueEdit->setValue(static_cast<float>(valueEdit->getMax() > 1.f ? p->toPlain(n) : n));
        valueEdit->invalid();
    }
    if (nameLabel && shownParameter) {
        // The name comes from shownParameter, even when update was called for another parameter.
        nameLabel->setText(titleOf(shownParameter).c_str());
        nameLabel->invalid();
    }
    if (indexLabel) {
        indexLabel->setText(indexText.get());
        indexLabel->invalid();
    }
}

void LCDController::alphaWheelValueChanged()
{
    if (getRefCount() < 0 || !selector)
        return;
    int32 index = -1;
    Parameter* p = selectedParameter(index);
    // This also covers both being null.
    if (p == shownParameter)
        return;
    if (shownParameter)
        shownParameter->removeDependent(this);
    shownParameter = p;
    if (!shownParameter)
        return; // a selector outside the container selects nothing
    shownParameter->addDependent(this);

    // The label gets other text before the string it last received is released.
    if (indexText && indexText[0] != '\0') {
        if (indexLabel)
            indexLabel->setText(" ");
        indexText.reset();
    }
    // Index 2 builds "3", then "3/", then "3/8"; the unique_ptr holders release the pieces.
    std::unique_ptr<char[]> number(intToString(static_cast<long>(index) + 1));
    std::unique_ptr<char[]> prefix(addStrings(number.get(), "/"));
    indexText.reset(addStrings(prefix.get(), countText.get()));
    if (valueEdit)
        showTagAndRange(valueEdit);
    update(shownParameter->unknownCast(), kChanged);
}

void LCDController::controlBeginEdit(VSTGUI::CControl* control)
{
    if (control && control == knob.get()) {
        if (shownParameter && editController) {
            // The id is stored so the end of the gesture reaches the same parameter even if the
            // selector moves meanwhile.
            knobEdit = KnobEdit::Own;
            knobEditId = shownParameter->getInfo().id;
            editController->startGroupEdit();
            editController->beginEdit(knobEditId);
            return;
        }
        // Without a shown parameter or an edit controller, the whole gesture belongs to the
        // parent.
        knobEdit = KnobEdit::Parent;
    }
    DelegationController::controlBeginEdit(control);
}

void LCDController::valueChanged(VSTGUI::CControl* control)
{
    if (control && control == knob.get() && editController) {
        ParamID id = knobEditId;
        bool own = knobEdit == KnobEdit::Own;
        // A knob change outside any gesture still edits the shown parameter, without begin or end.
        if (knobEdit == KnobEdit::None && shownParameter) {
            id = shownParameter->getInfo().id;
            own = true;
        }
        if (own) {
            const float value = knob->getValue();
            // performEdit tells the host; setParamNormalized keeps the controller's own parameter
            // in step.
            editController->performEdit(id, value);
            editController->setParamNormalized(id, value);
            return;
        }
    }
    DelegationController::valueChanged(control);
}

void LCDController::controlEndEdit(VSTGUI::CControl* control)
{
    if (control && control == knob.get()) {
        const KnobEdit edit = knobEdit;
        // Cleared first, so a repeated end finds None and stops.
        knobEdit = KnobEdit::None;
        if (edit == KnobEdit::Own) {
            if (editController) {
                editController->endEdit(knobEditId);
                editController->finishGroupEdit();
            }
            return;
        }
        // Not passed on, so the parent never sees an end it did not begin.
        if (edit == KnobEdit::None)
            return; // an end without a begin
    }
    DelegationController::controlEndEdit(control);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
