// Host parameter for frequency-like controls: the normalized value n is octaves above the
// minimum, plain = min 2^(n log2(max / min)), computed with the single-precision fastapprox
// log2/pow2 approximations the audio path uses, so display and sound agree.
#pragma once

#include "LogParameter.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

class VoltOctaveParameter : public CurveParameter
{
public:
    VoltOctaveParameter(const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                        ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount,
                        int32 flags, UnitID unitID);
    ~VoltOctaveParameter() override;

    ParamValue toPlain(ParamValue normValue) const SMTG_OVERRIDE;
    ParamValue toNormalized(ParamValue plainValue) const SMTG_OVERRIDE;

    // fastapprox's log2 and 2^p in single precision (bit manipulation plus a rational fit).
    static float fastlog2(float x);
    static float fastpow2(float p);
    // Linear 0..1 position of the plain value reached n octave-fractions above the minimum.
    float calcVoltOctavePluginValue(float x) const;

    OBJ_METHODS(VoltOctaveParameter, CurveParameter)
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
