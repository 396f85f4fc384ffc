/*
 * Overrides the pad controller's value handling. A pad change becomes two edits, x then y, each
 * sent to the host and then to the controller's parameter. Any other control, or a pad without its
 * controller or parameters, goes straight to DelegationController.
 */
#include "PadControllerSb.h"

namespace VSTGUI {

CPadControllerSb::CPadControllerSb(IController* parent,
                                   Steinberg::Vst::EditController* editController,
                                   Steinberg::Vst::Parameter* xParameter,
                                   Steinberg::Vst::Parameter* yParameter)
    : PadController(parent, editController, xParameter, yParameter)
{
}

void CPadControllerSb::valueChanged(CControl* control)
{
    if (!control || control != padControl || !editController || !xParam || !yParam) {
        // This skips PadController's own valueChanged and calls the delegation base.
        DelegationController::valueChanged(control);
        return;
    }
    float x = 0.f, y = 0.f;
    // The pad's single value carries both coordinates; calculateXY separates them.
    CXYPad::calculateXY(control->getValue(), x, y);
    const Steinberg::Vst::ParamID xId = xParam->getInfo().id;
    const Steinberg::Vst::ParamID yId = yParam->getInfo().id;
    editController->performEdit(xId, x);
    editController->setParamNormalized(xId, x);
    editController->performEdit(yId, y);
    editController->setParamNormalized(yId, y);
}

} // namespace VSTGUI
