// Read-only host parameter that shows a meter's 0..1 value in decibels (plain equals
// normalized); it cannot be set from text.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

class PeakParameter : public Parameter
{
public:
    PeakParameter(int32 flags, ParamID id, const TChar* title);
    ~PeakParameter() override;

    // 20 log10(n) with three decimals, or minus infinity at or below 0.0001.
    // Called on: main thread.
    void toString(ParamValue normValue, String128 string) const SMTG_OVERRIDE;
    bool fromString(const TChar* string, ParamValue& normValue) const SMTG_OVERRIDE;

    OBJ_METHODS(PeakParameter, Parameter)
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
