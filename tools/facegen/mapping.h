// Where a number sits on a knob's travel. The faceplate prints every number of a scale at the
// knob position that the plug-in's own host parameter maps it to (linear, volt per octave, ...),
// so the dial, the read-out under it and the host's display show the same number there.
#pragma once

#include "layout.h"

#include <vector>

namespace facegen {

// Fills in the position of every mark of every control from the parameter with the control's
// tag; a value beyond the parameter's range sits at its end. False when the plug-in does not
// initialize or a control with marks has no parameter.
bool placeMarks(std::vector<Control>& controls);

} // namespace facegen
