#include "pluginobjects.h"

#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// CFloatParamSmoother
// ---------------------------------------------------------------------------------------------

void CFloatParamSmoother::initParamSmoother(float smoothTimeMs, float sampleRate,
                                            float startValue) {
    // The product and the quotient are single precision, the exponential double, as the
    // coefficients of stored sessions were computed. A non-positive or non-finite period would
    // put the pole on or outside the unit circle; such a smoother jumps to its target instead.
    const float period = 0.001f * smoothTimeMs * sampleRate;
    a = 0.f;
    if (std::isfinite(period) && period > 0.f)
        a = static_cast<float>(std::exp(static_cast<double>(-6.2831855f / period)));
    b = 1.f - a;
    z = startValue;
    lastOut = startValue;
    aDouble = a;
    bDouble = b;
    zDouble = startValue;
    lastOutDouble = startValue;
}

bool CFloatParamSmoother::smoothParameter(float target, float& out) {
    z = target * b + z * a;
    if (z == lastOut) {
        out = target;
        return false;
    }
    lastOut = z;
    out = z;
    return true;
}

bool CFloatParamSmoother::smoothDoubleParameter(double target, double& out) {
    zDouble = target * bDouble + zDouble * aDouble;
    if (zDouble == lastOutDouble) {
        out = target;
        return false;
    }
    lastOutDouble = zDouble;
    out = zDouble;
    return true;
}

// ---------------------------------------------------------------------------------------------
// CUICtrl
// ---------------------------------------------------------------------------------------------

namespace {

// Copies at most kCtrlTextSize - 1 characters and terminates; the source may overlap the buffer.
const char* copyText(char* buffer, const char* text) {
    size_t length = text ? strnlen(text, kCtrlTextSize - 1) : 0;
    if (length)
        std::memmove(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

} // namespace

CUICtrl::CUICtrl()
    : label(m_labelBuf), units(m_unitsBuf), varName(m_varNameBuf), enumList(m_enumListBuf),
      extraText(m_extraTextBuf) {}

CUICtrl::CUICtrl(const CUICtrl& other) : CUICtrl() {
    copyFieldsFrom(other);
    copyTextsFrom(other);
}

CUICtrl& CUICtrl::operator=(const CUICtrl& other) {
    if (this == &other)
        return *this;
    copyFieldsFrom(other);
    copyTextsFrom(other);
    return *this;
}

// Every field but the smoothing state (target and smoother) and the queue link, and the texts:
// a copy starts with them zeroed, an assigned descriptor keeps its own. They belong to the
// control in the plug-in's list, where the audio thread rewrites them every block, while copies
// (the editor's) are made on the main thread; so they are never read here.
void CUICtrl::copyFieldsFrom(const CUICtrl& other) {
    kind = other.kind;
    ctrlId = other.ctrlId;
    meterMode = other.meterMode;
    lowLimit = other.lowLimit;
    highLimit = other.highLimit;
    valueType = other.valueType;
    initInt = other.initInt;
    initFloat = other.initFloat;
    initDouble = other.initDouble;
    initUnsigned = other.initUnsigned;
    smoothTimeMs = other.smoothTimeMs;
    smoothOn = other.smoothOn;
    jsValue = other.jsValue;
    jsRotated = other.jsRotated;
    pInt = other.pInt;
    pFloat = other.pFloat;
    pDouble = other.pDouble;
    pUnsigned = other.pUnsigned;
    pMeter = other.pMeter;
    meterLog = other.meterLog;
    logScale = other.logScale;
    voltOctave = other.voltOctave;
    meterAttackMs = other.meterAttackMs;
    meterReleaseMs = other.meterReleaseMs;
    midiCcOn = other.midiCcOn;
    midiStatus = other.midiStatus;
    midiCc = other.midiCc;
    midiChannel = other.midiChannel;
    outIndex = other.outIndex;
    std::memcpy(displayInts, other.displayInts, sizeof displayInts);
    std::memcpy(presetValues, other.presetValues, sizeof presetValues);
}

void CUICtrl::copyTextsFrom(const CUICtrl& other) {
    label = copyText(m_labelBuf, other.label);
    units = copyText(m_unitsBuf, other.units);
    varName = copyText(m_varNameBuf, other.varName);
    enumList = copyText(m_enumListBuf, other.enumList);
    extraText = copyText(m_extraTextBuf, other.extraText);
}

void CUICtrl::setLabel(const char* text) {
    label = copyText(m_labelBuf, text);
}
void CUICtrl::setUnits(const char* text) {
    units = copyText(m_unitsBuf, text);
}
void CUICtrl::setVarName(const char* text) {
    varName = copyText(m_varNameBuf, text);
}
void CUICtrl::setEnumList(const char* text) {
    enumList = copyText(m_enumListBuf, text);
}
void CUICtrl::setExtraText(const char* text) {
    extraText = copyText(m_extraTextBuf, text);
}

// ---------------------------------------------------------------------------------------------
// CUIControlList
// ---------------------------------------------------------------------------------------------

void CUIControlList::append(const CUICtrl& ctrl) {
    m_items.append(ctrl);
}

void CUIControlList::add_as_first(const CUICtrl& ctrl) {
    m_items.prepend(ctrl);
}

void CUIControlList::addafter(int position, const CUICtrl& ctrl) {
    m_items.insertAfter(position, ctrl);
}

CUICtrl* CUIControlList::getAt(int position) const {
    return m_items.getAt(position);
}

int CUIControlList::count() const {
    return m_items.count();
}

void CUIControlList::update(const CUICtrl& ctrl) {
    const unsigned id = ctrl.ctrlId;
    if (CUICtrl* found = m_items.findFirst([id](const CUICtrl& c) { return c.ctrlId == id; }))
        *found = ctrl;
}

void CUIControlList::del(const CUICtrl& ctrl) {
    // The key may be the descriptor of the node that goes: its id is taken first.
    const unsigned id = ctrl.ctrlId;
    m_items.deleteFirst([id](const CUICtrl& c) { return c.ctrlId == id; });
}

int CUIControlList::countLegalVSTIF() const {
    return m_items.countIf(
        [](const CUICtrl& c) { return c.kind == kCtrlContinuous || c.kind == kCtrlListChoice; });
}

int CUIControlList::countLegalCustomVSTGUI() const {
    return countLegalVSTIF();
}
