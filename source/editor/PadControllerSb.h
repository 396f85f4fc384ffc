// The framework's pad controller: binds an XY pad to two host parameters. Each change of the
// pad's value is split into x and y (y counting upward) and sent to the host as performEdit of
// each parameter followed by the controller's own setParamNormalized; the gesture is one group
// edit of both (begun at the press, finished at the release). Changes of the other controls
// inside its element go on to the parent controller.
#pragma once

#include "vstgui/plugin-bindings/vst3padcontroller.h"

namespace VSTGUI {

class CPadControllerSb : public PadController
{
public:
    // Both parameters must exist.
    CPadControllerSb(IController* parent, Steinberg::Vst::EditController* editController,
                     Steinberg::Vst::Parameter* xParameter, Steinberg::Vst::Parameter* yParameter);

    // Called on: main thread (the editor's).
    void valueChanged(CControl* control) override;

    Steinberg::Vst::Parameter* getXParameter() const { return xParam; }
    Steinberg::Vst::Parameter* getYParameter() const { return yParam; }
};

} // namespace VSTGUI
