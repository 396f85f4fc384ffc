// Host parameter for frequency-like controls: the normalized value n is the fraction of the
// range's octaves above the minimum, plain = min 2^(n log2(max / min)). Both directions are
// computed in double precision and the plain value is given as the float a control holds, so
// that plain -> normalized -> plain gives back every value a control can hold: hosts that store
// the shown value and send it back through plainParamToNormalized see no drift. The audio path
// maps host values with the same functions.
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

    // The curve on a plain range, as the audio path also uses it.
    static float plainOf(double normalized, double minPlain, double maxPlain);
    static double normalizedOf(double plain, double minPlain, double maxPlain);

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
