// Host parameters on a plain range whose normalized value follows a curve.
//
// CurveParameter holds what the framework's curve parameters share: the plain range, the text
// forms (plain value with the parameter's precision as decimals) and the information set-up.
// LogParameter: the host's 10^-2.4 .. 1 spans minimum .. maximum
// (plain = min + (1 + 5/12 log10 n) (max - min)); below 10^-2.4 the display runs under the
// minimum. The plug-in itself never sees these values: the audio path maps host values with its
// own curve and clamps.
#pragma once

#include "public.sdk/source/vst/vstparameters.h"

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

class CurveParameter : public Parameter
{
public:
    CurveParameter(const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                   ParamValue maxPlain, int32 stepCount, int32 flags, UnitID unitID);

    // Plain value with the parameter's precision as decimals. Called on: main thread.
    void toString(ParamValue normValue, String128 string) const SMTG_OVERRIDE;
    // A number read from the text; false (value untouched) when there is none.
    bool fromString(const TChar* string, ParamValue& normValue) const SMTG_OVERRIDE;

    virtual ParamValue getMin() const { return minPlain; }
    virtual void setMin(ParamValue value) { minPlain = value; }
    virtual ParamValue getMax() const { return maxPlain; }
    virtual void setMax(ParamValue value) { maxPlain = value; }

    OBJ_METHODS(CurveParameter, Parameter)

protected:
    // Derived constructors call this once their curve is usable.
    void setDefaultPlain(ParamValue defaultValuePlain);

    ParamValue minPlain;
    ParamValue maxPlain;
};

class LogParameter : public CurveParameter
{
public:
    LogParameter(const TChar* title, ParamID tag, const TChar* units, ParamValue minPlain,
                 ParamValue maxPlain, ParamValue defaultValuePlain, int32 stepCount, int32 flags,
                 UnitID unitID);
    ~LogParameter() override;

    ParamValue toPlain(ParamValue normValue) const SMTG_OVERRIDE;
    ParamValue toNormalized(ParamValue plainValue) const SMTG_OVERRIDE;

    // The curve on 0..1: 0 for x <= 0, else 1 + 5/12 log10(x); and its inverse.
    static float calcLogPluginValue(float x);
    static float calcLogParameter(float x);

    OBJ_METHODS(LogParameter, CurveParameter)
};

// Fills the parts of the parameter information that constructor arguments give (title and
// units cut to what the information holds).
void setParameterInfo(ParameterInfo& info, const TChar* title, ParamID tag, const TChar* units,
                      int32 stepCount, int32 flags, UnitID unitID);

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
