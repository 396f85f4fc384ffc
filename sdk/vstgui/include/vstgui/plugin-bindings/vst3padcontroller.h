// Sub-controller that binds an XY pad to two host parameters: the pad's packed value shows the
// two normalized values, and a drag is one group edit of both parameters.
#pragma once

#include "vstgui/lib/cxypad.h"
#include "vstgui/uidescription/delegationcontroller.h"

#include "public.sdk/source/vst/vsteditcontroller.h"

namespace VSTGUI {

class PadController : public Steinberg::FObject, public DelegationController {
public:
    // Registers with both parameters; a missing parameter leaves that axis unbound.
    PadController(IController* baseController, Steinberg::Vst::EditController* editController,
                  Steinberg::Vst::Parameter* xParam, Steinberg::Vst::Parameter* yParam);
    ~PadController() override;

    // Shows a change of either parameter on the pad.
    void PLUGIN_API update(Steinberg::FUnknown* changedUnknown, Steinberg::int32 message) override;

    // Binds the first XY pad among the views below; every other view goes to the parent.
    CView* verifyView(CView* view, const UIAttributes& attributes,
                      const IUIDescription* description) override;
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

    OBJ_METHODS(PadController, Steinberg::FObject)

protected:
    Steinberg::Vst::EditController* editController;
    Steinberg::Vst::Parameter* xParam;
    Steinberg::Vst::Parameter* yParam;
    CXYPad* padControl = nullptr;
};

} // namespace VSTGUI
