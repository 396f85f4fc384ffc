/*
 * Places scale marks by converting each mark's value through the plug-in's own host parameter to a
 * normalized knob position, clamped to [0, 1].
 */
#include "mapping.h"

#include "binding/VSTProcessor.h"

#include <algorithm>

namespace facegen {

bool placeMarks(std::vector<Control>& controls)
{
    auto* processor = new Steinberg::Vst::Vodu2VST3::Processor();
    bool placed = processor->initialize(nullptr) == Steinberg::kResultOk;
    for (Control& c : controls) {
        // Once placement fails, every later control is skipped and its marks keep position 0.
        if (!placed || c.scale.empty())
            continue;
        Steinberg::Vst::Parameter* parameter =
            processor->getParameterObject(static_cast<Steinberg::Vst::ParamID>(c.tag));
        if (!parameter) {
            placed = false;
            continue;
        }
        for (Mark& m : c.scale)
            m.position = std::min(std::max(parameter->toNormalized(m.value), 0.0), 1.0);
    }
    processor->terminate();
    processor->release();
    return placed;
}

} // namespace facegen
