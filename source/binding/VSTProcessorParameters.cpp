// The processor's parameters: the controller's parameter objects, built from the plug-in's
// controls, the fixed parameters, units and presets at initialize (main thread); and the
// mappings between host and plug-in values, which both threads use (the audio thread for each
// block's changes, the main thread for the controller's display and edits).
#include "VSTProcessor.h"

#include "LogParameter.h"
#include "NormalizedValue.h"
#include "PeakParameter.h"
#include "VoltOctaveParameter.h"

#include "public.sdk/source/vst/vstparameters.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstring>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

namespace {

// The parameter of a list control. A normalized value between two entries stands for the entry
// the plug-in rounds it to, floor(v * (entries - 1) + 0.5), where the SDK's list takes
// floor(v * entries): so the editor's selector and its text, the host's display and the sound
// name the same entry wherever a drag or an automation curve leaves the value.
class ListParameter : public StringListParameter
{
public:
    using StringListParameter::StringListParameter;
    ParamValue toPlain(ParamValue normalized) const SMTG_OVERRIDE
    {
        if (info.stepCount <= 0 || !(normalized > 0.0))
            return 0;
        return std::floor(std::min(normalized, 1.0) * info.stepCount + 0.5);
    }
};

// The bypass: a switch of two states, named by the framework's switch entries, that turns on
// from the middle of the range up as the audio path does. Besides its words it reads a number
// from 0 to 1 as the state that number switches to, so that a typed 1 still bypasses.
class SwitchParameter : public ListParameter
{
public:
    SwitchParameter(const TChar* title, ParamID id, int32 flags)
        : ListParameter(title, id, STR16(""), flags, 0)
    {
        appendString(STR16("OFF"));
        appendString(STR16("ON"));
    }
    bool fromString(const TChar* text, ParamValue& normalized) const SMTG_OVERRIDE
    {
        if (ListParameter::fromString(text, normalized))
            return true;
        double number = 0.0;
        if (!Processor::readNumber(text, STR16(""), number) || !(number >= 0.0 && number <= 1.0))
            return false;
        normalized = switchedOn(number) ? 1.0 : 0.0;
        return true;
    }
};

// Framework texts become UTF-16 one byte to one character, cut to what the target holds.
void toTChar(const char* text, String128 out)
{
    size_t i = 0;
    if (text)
        for (; i < 127 && text[i]; ++i)
            out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

bool isHostParameterKind(unsigned kind)
{
    return kind == kCtrlContinuous || kind == kCtrlListChoice || kind == kCtrlContinuousAlt1 ||
           kind == kCtrlContinuousAlt2;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------------------------

void Processor::addControlParameter(int32 position, CUICtrl* ctrl)
{
    const auto id = static_cast<ParamID>(position);
    String128 title;
    toTChar(ctrl->label, title);
    String128 units;
    toTChar(ctrl->units, units);
    const double value = m_plugIn->getParameterValue(static_cast<unsigned>(position));

    if (ctrl->kind == kCtrlMeter) {
        auto* meter = new PeakParameter(ParameterInfo::kIsReadOnly, id, title);
        meter->setNormalized(0.0);
        parameters.addParameter(meter);
        m_meterParams.push_back(position);
        return;
    }
    if (!isHostParameterKind(ctrl->kind))
        return;

    if (ctrl->valueType == kValueUnsigned) {
        auto* list = new ListParameter(
            title, id, nullptr, ParameterInfo::kCanAutomate | ParameterInfo::kIsList, 0);
        for (int k = 0;; ++k) {
            char* entry = getEnumString(ctrl->enumList, k);
            if (!entry)
                break;
            String128 text;
            toTChar(entry, text);
            list->appendString(text);
            delete[] entry;
        }
        // The host sees the entry the plug-in holds (a fresh amplifier: its loudspeaker).
        ParamValue current = clampUnit(list->toNormalized(value));
        list->getInfo().defaultNormalizedValue = current;
        list->setNormalized(current);
        parameters.addParameter(list);
        return;
    }

    Parameter* param = nullptr;
    const double low = ctrl->lowLimit;
    const double high = ctrl->highLimit;
    if (ctrl->logScale)
        param = new LogParameter(title, id, units, low, high, value, 0,
                                 ParameterInfo::kCanAutomate, 0);
    else if (ctrl->voltOctave)
        param = new VoltOctaveParameter(title, id, units, low, high, value, 0,
                                        ParameterInfo::kCanAutomate, 0);
    else
        param = new RangeParameter(title, id, units, low, high, value, 0,
                                   ParameterInfo::kCanAutomate, 0);
    param->setPrecision(ctrl->valueType == kValueInt ? 0 : ctrl->displayInts[16]);
    parameters.addParameter(param);
}

void Processor::addFixedParameters()
{
    auto add = [this](const char* name, ParamID id, double def, int32 flags, int32 precision) {
        String128 title;
        toTChar(name, title);
        auto* p = new RangeParameter(title, id, STR16(""), 0.0, 1.0, def, 0, flags, 0);
        if (precision >= 0)
            p->setPrecision(precision);
        parameters.addParameter(p);
    };
    if (m_plugIn) {
        add("VectorJoystick X", kParamJoystickX, 0.5, ParameterInfo::kCanAutomate, 2);
        add("VectorJoystick Y", kParamJoystickY, 0.5, ParameterInfo::kCanAutomate, 2);
        const char* labels[3] = {m_plugIn->m_buttonLabel1, m_plugIn->m_buttonLabel2,
                                 m_plugIn->m_buttonLabel3};
        for (int b = 0; b < 3; ++b)
            if (labels[b] && labels[b][0])
                add(labels[b], kParamButton1 + static_cast<ParamID>(b), 0.0,
                    ParameterInfo::kCanAutomate, 0);
    }
    {
        String128 title;
        toTChar("Bypass", title);
        parameters.addParameter(new SwitchParameter(
            title, kParamBypass, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
    }
    const struct
    {
        const char* name;
        ParamID id;
    } midi[] = {{"PitchBend", kParamPitchBend},
                {"MIDI Vol", kParamMidiVolume},
                {"MIDI Pan", kParamMidiPan},
                {"MIDI Mod Wheel", kParamModWheel},
                {"MIDI Expression", kParamMidiExpression},
                {"MIDI Channel Pressure", kParamChannelPressure},
                {"MIDI Sustain Pedal", kParamSustainPedal},
                {"All Notes Off", kParamAllNotesOff}};
    for (const auto& m : midi)
        add(m.name, m.id, 0.0, ParameterInfo::kCanAutomate, 1);
}

void Processor::addUnitsAndPresets()
{
    // Rebuilt on every successful initialize, so that terminate and initialize again leave one
    // set of units.
    m_units.clear();
    String128 name;
    toTChar("RootUnit", name);
    m_units.push_back(IPtr<Unit>(new Unit(name, 1, 0, kNoProgramListId), false));

    bool anyPreset = false;
    for (int k = 0; m_plugIn && k < kPresetSlots; ++k)
        anyPreset = anyPreset || (m_plugIn->m_presetNames[k] && m_plugIn->m_presetNames[k][0]);
    if (!anyPreset)
        return;
    toTChar("PresetsUnit", name);
    m_units.push_back(IPtr<Unit>(new Unit(name, 0, kNoParentUnitId, kParamPresets), false));

    toTChar("Factory Presets", name);
    auto* presets = new StringListParameter(
        name, kParamPresets, STR16(""), ParameterInfo::kIsProgramChange | ParameterInfo::kIsList,
        0);
    for (int k = 0; k < kPresetSlots; ++k) {
        const char* preset = m_plugIn->m_presetNames[k];
        if (preset && preset[0]) {
            toTChar(preset, name);
            presets->appendString(name);
        }
    }
    parameters.addParameter(presets);
}

// ---------------------------------------------------------------------------------------------
// Value mappings
// ---------------------------------------------------------------------------------------------

float Processor::calcLogPluginValue(float hostValue)
{
    return static_cast<float>(std::log10(9.0 * static_cast<double>(hostValue) + 1.0));
}

float Processor::calcLogParameter(float linear)
{
    return static_cast<float>((std::pow(10.0, static_cast<double>(linear)) - 1.0) / 9.0);
}

float Processor::fastlog2(float x)
{
    return VoltOctaveParameter::fastlog2(x);
}

float Processor::fastpow2(float p)
{
    return VoltOctaveParameter::fastpow2(p);
}

float Processor::calcVoltOctavePluginValue(float hostValue, const CUICtrl* ctrl)
{
    if (ctrl->valueType == kValueUnsigned && ctrl->pUnsigned)
        return static_cast<float>(*ctrl->pUnsigned);
    const double low = ctrl->lowLimit;
    const double high = ctrl->highLimit;
    return static_cast<float>((VoltOctaveParameter::plainOf(hostValue, low, high) - low) /
                              (high - low));
}

float Processor::calcVoltOctaveParameter(float plain, const CUICtrl* ctrl)
{
    return static_cast<float>(
        VoltOctaveParameter::normalizedOf(plain, ctrl->lowLimit, ctrl->highLimit));
}

float Processor::plainFromHostValue(const CUICtrl* ctrl, double hostValue)
{
    const double low = ctrl->lowLimit;
    const double high = ctrl->highLimit;
    double plain = 0.0;
    if (ctrl->logScale && ctrl->valueType != kValueUnsigned)
        plain = calcDisplayVariable(ctrl->lowLimit, ctrl->highLimit,
                                    calcLogPluginValue(static_cast<float>(hostValue)));
    else if (ctrl->voltOctave && ctrl->valueType != kValueUnsigned)
        plain = VoltOctaveParameter::plainOf(hostValue, low, high);
    else // in the order the controller's linear parameter uses, so that both give the same float
        plain = hostValue * (high - low) + low;
    // Whole-number controls take the nearest whole number, as a normalized set does.
    if (ctrl->valueType == kValueInt || ctrl->valueType == kValueUnsigned)
        plain = std::floor(plain + 0.5);
    return static_cast<float>(plain);
}

float Processor::getNormalizedSorbelVariable(float plain, const CUICtrl* ctrl, float& hostValue)
{
    float linear = calcSliderVariable(ctrl->lowLimit, ctrl->highLimit, plain);
    hostValue = linear;
    if (ctrl->logScale)
        hostValue = calcLogParameter(linear);
    else if (ctrl->voltOctave)
        hostValue = calcVoltOctaveParameter(plain, ctrl);
    return linear;
}

char* Processor::vst_strncpy(char* dst, const char* src, size_t n)
{
    std::strncpy(dst, src, n);
    dst[n] = '\0';
    return dst;
}

char* Processor::getEnumString(const char* list, int index)
{
    if (!list || index < 0)
        return nullptr;
    const char* entry = list;
    for (int k = 0; k < index; ++k) {
        entry = std::strchr(entry, ',');
        if (!entry)
            return nullptr;
        ++entry;
    }
    const char* end = std::strchr(entry, ',');
    size_t length = end ? static_cast<size_t>(end - entry) : std::strlen(entry);
    const char* text = entry;
    if (length == 10 && std::strncmp(entry, "SWITCH_OFF", 10) == 0) {
        text = "OFF";
        length = 3;
    } else if (length == 9 && std::strncmp(entry, "SWITCH_ON", 9) == 0) {
        text = "ON";
        length = 2;
    }
    char* out = new char[length + 1];
    return vst_strncpy(out, text, length);
}

bool Processor::readNumber(const TChar* text, const TChar* units, double& number)
{
    char ascii[128];
    size_t n = 0;
    for (; text[n]; ++n) {
        if (n == sizeof(ascii) - 1 || text[n] < 0x20 || text[n] > 0x7E)
            return false;
        ascii[n] = static_cast<char>(text[n]);
    }
    const char* first = ascii;
    const char* last = ascii + n;
    while (first < last && *first == ' ')
        ++first;
    while (last > first && last[-1] == ' ')
        --last;
    if (first < last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || !std::isfinite(number))
        return false;
    const char* rest = end;
    while (rest < last && *rest == ' ')
        ++rest;
    if (rest == last)
        return true;
    // The units without the blanks around them.
    while (*units == ' ')
        ++units;
    size_t unitsLength = 0;
    for (size_t k = 0; units[k] && k < 128; ++k)
        if (units[k] != ' ')
            unitsLength = k + 1;
    if (static_cast<size_t>(last - rest) != unitsLength)
        return false;
    for (size_t k = 0; k < unitsLength; ++k)
        if (units[k] != static_cast<TChar>(rest[k]))
            return false;
    return true;
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
