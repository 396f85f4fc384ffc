/*
 * Customises the description-file editor. The constructor sets the idle rate that drives notify's
 * timer ticks. setPlugIn copies the plug-in's control descriptors into m_controls, and
 * getGUI_UICtrlIndexByControlID searches that copy. checkSendUpdateGUI hands this lookup to
 * Processor::sendLinkedControls. valueChanged first sends the edit, routing the preset parameter
 * to choosePreset, then converts the control's value to plain and runs the linked-control check.
 */
#include "VST3EditorSb.h"

#include "binding/VSTProcessor.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

VST3EditorSb::VST3EditorSb(EditController* controller, VSTGUI::UTF8StringPtr templateName,
                           VSTGUI::UTF8StringPtr descriptionFile)
    : VST3Editor(controller, templateName, descriptionFile)
{
    // The meters' rate of 20 steps per second relies on this interval.
    setIdleRate(50);
}

VSTGUI::int32_t VST3EditorSb::getKnobMode() const
{
    // Selector 2 and any value outside 0..3 fall to the default, so 7 also gives linear.
    switch (m_knobMode) {
    case 0:
        return VSTGUI::kCircularMode;
    case 1:
        return VSTGUI::kRelativCircularMode;
    case 3:
        // A host mode other than the two circular ones gives linear.
        switch (EditController::getHostKnobMode()) {
        case Vst::kCircularMode:
            return VSTGUI::kCircularMode;
        case Vst::kRelativCircularMode:
            return VSTGUI::kRelativCircularMode;
        default:
            return VSTGUI::kLinearMode;
        }
    default:
        return VSTGUI::kLinearMode;
    }
}

void VST3EditorSb::setPlugIn(CPlugIn* plugIn)
{
    m_plugIn = plugIn;
    if (!m_plugIn)
        return;
    const int count = m_plugIn->getControlCount();
    for (int i = 0; i < count; ++i)
        if (const CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i)))
            m_controls.append(*ctrl);
}

VSTGUI::CMessageResult VST3EditorSb::notify(VSTGUI::CBaseObject* sender,
                                            VSTGUI::IdStringPtr message)
{
    // The timer message is known by its address.
    const bool tick = message == VSTGUI::CVSTGUITimer::kMsgTimer;
    if (tick && getController()) {
        getController()->receiveText("VSTGUITimerPing");
        if (frame)
            frame->invalid();
    }
    // VST3Editor rebuilds the view on this tick when a rebuild is pending.
    const bool rebuild = tick && doCreateView;
    const VSTGUI::CMessageResult result = VST3Editor::notify(sender, message);
    if (rebuild && getController())
        getController()->receiveText("RecreateView");
    return result;
}

void VST3EditorSb::valueChanged(VSTGUI::CControl* control)
{
    if (!control)
        return;
    const VSTGUI::int32_t tag = control->getTag();
    // A tag without a parameter listener makes no edit, but the linked-control check below still
    // runs.
    if (VSTGUI::ParameterChangeListener* listener = getParameterChangeListener(tag)) {
        ParamValue value = 0.;
        if (!editValue(control, listener, value))
            return;
        // A preset chosen here is the musician's own choice: it loads even the entry the
        // parameter shows, which a host's write of the same value does not.
        auto* processor = FCast<Processor>(getController());
        // When the controller is not a Processor the cast gives null and the edit goes through
        // performEdit.
        if (processor && static_cast<ParamID>(tag) == kParamPresets)
            processor->choosePreset(value);
        else
            listener->performEdit(value);
    }
    if (!m_plugIn || !getController())
        return;
    // A tag is a control's list position; the fixed parameters and other tags name none.
    const CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(tag));
    if (!ctrl)
        return;
    // The controller maps the value to plain units; for a parameter spanning 0..100, 0.25 gives
    // 25.
    const ParamValue plain = getController()->normalizedParamToPlain(
        static_cast<ParamID>(tag), control->getValueNormalized());
    // This is a user edit, not a preset load, so loadingPreset is false.
    checkSendUpdateGUI(ctrl->ctrlId, static_cast<float>(plain), false);
}

bool VST3EditorSb::beforeSizeChange(const VSTGUI::CRect& newSize, const VSTGUI::CRect& oldSize)
{
    // Sizing rules are entirely those of VST3Editor.
    return VST3Editor::beforeSizeChange(newSize, oldSize);
}

void VST3EditorSb::checkSendUpdateGUI(uint32 controlId, float plainValue, bool loadingPreset)
{
    if (!m_plugIn || !getController())
        return;
    // The lambda gives sendLinkedControls this editor's position lookup for control ids.
    Processor::sendLinkedControls(*getController(), *m_plugIn, static_cast<int>(controlId),
                                  plainValue, loadingPreset,
                                  [this](uint32 id) { return getGUI_UICtrlIndexByControlID(id); });
}

int32 VST3EditorSb::getGUI_UICtrlIndexByControlID(uint32 controlId) const
{
    // With no plug-in bound the answer is -1, even if descriptors were copied earlier.
    if (!m_plugIn)
        return -1;
    const int count = m_controls.count();
    // A linear scan, so with duplicate ids the first match wins.
    for (int i = 0; i < count; ++i) {
        const CUICtrl* ctrl = m_controls.getAt(i);
        if (ctrl && ctrl->ctrlId == controlId)
            return i;
    }
    return -1;
}

VSTGUI::CBitmap* VST3EditorSb::getBitmap(VSTGUI::UTF8StringPtr name) const
{
    // Without a loaded description there is no bitmap to find, so the answer is null.
    return description ? description->getBitmap(name) : nullptr;
}

VSTGUI::UTF8StringPtr VST3EditorSb::lookupBitmapName(const VSTGUI::CBitmap* bitmap) const
{
    return description ? description->lookupBitmapName(bitmap) : nullptr;
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
