/*
 * Binds one XY pad control to up to two edit-controller parameters, one per axis, in both
 * directions. The constructor takes a reference on each parameter and registers as its dependent,
 * so update can push parameter changes into the pad. The destructor undoes both steps. verifyView
 * claims the first CXYPad it sees and becomes its listener. That pad's gestures become begin,
 * perform and end edits on both parameters inside one group edit, while every other control goes
 * to the base delegate.
 */
#include "vstgui/plugin-bindings/vst3padcontroller.h"

namespace VSTGUI {

PadController::PadController(IController* baseController, Steinberg::Vst::EditController* ec,
                             Steinberg::Vst::Parameter* x, Steinberg::Vst::Parameter* y)
    : DelegationController(baseController), editController(ec), xParam(x), yParam(y)
{
    // The list holds both pointers even when one is null. Null ones are skipped, so a pad with
    // only one axis parameter still works.
    for (Steinberg::Vst::Parameter* p : {xParam, yParam}) {
        if (p) {
            p->addRef();
            p->addDependent(this);
        }
    }
}

PadController::~PadController()
{
    for (Steinberg::Vst::Parameter* p : {xParam, yParam}) {
        if (p) {
            p->removeDependent(this);
            p->release();
        }
    }
}

void PLUGIN_API PadController::update(Steinberg::FUnknown* changedUnknown, Steinberg::int32 message)
{
    // Nothing is shown until a pad is bound, and messages other than kChanged are ignored.
    if (!padControl || message != IDependent::kChanged)
        return;
    Steinberg::FObject* changed = Steinberg::FObject::unknownToObject(changedUnknown);
    // Only the two bound parameters move the pad; other objects this controller depends on are
    // passed over.
    if (!changed || (changed != xParam && changed != yParam))
        return;
    // A missing axis reads as 0. For example, with only xParam at 0.7, the pad gets the value for
    // (0.7, 0).
    const float x = xParam ? static_cast<float>(xParam->getNormalized()) : 0.f;
    const float y = yParam ? static_cast<float>(yParam->getNormalized()) : 0.f;
    padControl->setValue(CXYPad::calculateValue(x, y));
    padControl->invalid();
}

CView* PadController::verifyView(CView* view, const UIAttributes& attributes,
                                 const IUIDescription* description)
{
    auto* pad = dynamic_cast<CXYPad*>(view);
    // Only the first pad is bound. A later CXYPad falls through to the delegate like any other
    // view.
    if (pad && !padControl) {
        // Not counted: the pad lives in the views that own this controller.
        padControl = pad;
        padControl->setListener(this);
        const float x = xParam ? static_cast<float>(xParam->getNormalized()) : 0.f;
        const float y = yParam ? static_cast<float>(yParam->getNormalized()) : 0.f;
        padControl->setValue(CXYPad::calculateValue(x, y));
        return view;
    }
    return DelegationController::verifyView(view, attributes, description);
}

void PadController::valueChanged(CControl* control)
{
    // Other controls, and all controls when there is no edit controller, go to the delegate.
    if (control != padControl || !editController) {
        DelegationController::valueChanged(control);
        return;
    }
    float x = 0.f, y = 0.f;
    // The pad's single value is split back into two normalized coordinates, the inverse of
    // calculateValue.
    CXYPad::calculateXY(control->getValue(), x, y);
    if (xParam) {
        editController->performEdit(xParam->getInfo().id, x);
        editController->setParamNormalized(xParam->getInfo().id, x);
    }
    if (yParam) {
        editController->performEdit(yParam->getInfo().id, y);
        editController->setParamNormalized(yParam->getInfo().id, y);
    }
}

void PadController::controlBeginEdit(CControl* control)
{
    if (control != padControl || !editController) {
        DelegationController::controlBeginEdit(control);
        return;
    }
    // Both begin edits sit inside one group edit, so the two axes form one gesture. controlEndEdit
    // closes them in the opposite order: the end edits first, then finishGroupEdit.
    editController->startGroupEdit();
    if (xParam)
        editController->beginEdit(xParam->getInfo().id);
    if (yParam)
        editController->beginEdit(yParam->getInfo().id);
}

void PadController::controlEndEdit(CControl* control)
{
    if (control != padControl || !editController) {
        DelegationController::controlEndEdit(control);
        return;
    }
    if (xParam)
        editController->endEdit(xParam->getInfo().id);
    if (yParam)
        editController->endEdit(yParam->getInfo().id);
    editController->finishGroupEdit();
}

} // namespace VSTGUI
