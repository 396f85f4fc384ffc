/*
 * Implements the CPlugIn base: set-up of the joystick axes, note table and joystick program,
 * teardown of every owned array, do-nothing hook bodies, and the path every control write takes.
 * An outside value passes setNormalizedParameter or setParameterValue, is limited to the control's
 * range, then storeValue writes the bound member or, for smoothed float and double controls, the
 * smoothing target, and calls userInterfaceChange. smoothParameterValues later moves members
 * toward their targets once per frame. Index lookups work only after buildControlTables has built
 * m_ctrlTable and m_outTable from m_controlList. Joystick axes follow the same direct-or-smoothed
 * split and end in deliverJoystickMix, which hands the six mix values to joystickControlChange.
 */
#include "plugin.h"

#include "SorbelGUIFactory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Zero-filled until the module entry writes it, so getMyDLLDirectory returns null before then.
char gPath[kBundlePathSize] = {};

namespace {

// Rounded or truncated values of int and list controls never leave the control's range (nor the
// member type's): limited to the whole numbers between the two limits.
double limitWhole(double r, const CUICtrl& c, double typeMin, double typeMax) {
    // Only whole numbers inside the range count: ceil of the lower limit and floor of the upper,
    // in either order. Limits 0.5 and 3.7 give 1..3, so r = 4 becomes 3. The type limits then keep
    // the later cast to int or unsigned defined.
    double lo = std::ceil(std::min(c.lowLimit, c.highLimit));
    double hi = std::floor(std::max(c.lowLimit, c.highLimit));
    lo = std::max(lo, typeMin);
    hi = std::min(hi, typeMax);
    // Limits 0.2 and 0.8 give lo 1 and hi 0, so 1 is returned.
    if (lo > hi) // a range without a whole number in it: its lower end
        return lo;
    return std::min(std::max(r, lo), hi);
}

float limitToRange(float v, const CUICtrl& c) {
    // Works with reversed limits too: low 10, high 0 still clamps to 0..10.
    return std::min(std::max(v, std::min(c.lowLimit, c.highLimit)),
                    std::max(c.lowLimit, c.highLimit));
}

int toInt(double r, const CUICtrl& c) {
    return static_cast<int>(limitWhole(r, c, INT_MIN, INT_MAX));
}

unsigned toUnsigned(double r, const CUICtrl& c) {
    // A negative r becomes 0, because typeMin is 0 here.
    return static_cast<unsigned>(limitWhole(r, c, 0.0, UINT_MAX));
}

// Writes v to a float or double control's member, or to its smoothing target; false when the
// control has no member.
template <typename Real>
bool writeReal(Real* member, float& smoothTarget, float v, bool viaSmoother) {
    if (!member)
        return false;
    if (viaSmoother)
        smoothTarget = v;
    else
        *member = static_cast<Real>(v);
    return true;
}

} // namespace

CPlugIn::CPlugIn() {
    // The trailing () zeroes all kJsProgramSize floats, so an unprogrammed table holds zero
    // weights and zero glide times.
    m_jsProgram = new float[kJsProgramSize]();
    m_jsX.label = "MIDI JS X";
    m_jsX.midiCc = 16;
    m_jsY.label = "MIDI JS Y";
    m_jsY.midiCc = 17;

    // Equal temperament from note 0 (8.18 Hz) upward; note 69 lands on 440 Hz.
    const double k = 1.059463094359;
    // Starts three semitones above 6.875 Hz, so note n gets 6.875 * k^(n + 3); for n = 69 that is
    // 72 semitones, six octaves, 6.875 * 64 = 440.
    double x = 6.875 * k * k * k;
    for (int n = 0; n < kMidiNotes; ++n) {
        m_midiNoteHz[n] = static_cast<float>(x);
        x *= k;
    }
}

CPlugIn::~CPlugIn() {
    delete[] m_outTable;
    m_outTable = nullptr;
    // m_ctrlTable only points into the list, so the controls are released through the list here
    // and the table array itself is freed afterwards.
    for (int i = m_controlList.count() - 1; i >= 0; --i) {
        CUICtrl* ctrl = m_controlList.getAt(i);
        if (ctrl)
            m_controlList.del(*ctrl);
    }
    delete[] m_ctrlTable;
    m_ctrlTable = nullptr;
    delete[] m_jsProgram;
    m_jsProgram = nullptr;
    // Preset programs and extras are owned; delete[] on a null slot does nothing.
    for (int k = 0; k < kPresetSlots; ++k) {
        delete[] m_presetJsPrograms[k];
        m_presetJsPrograms[k] = nullptr;
        delete[] m_presetExtras[k];
        m_presetExtras[k] = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Hooks with their base bodies
// ---------------------------------------------------------------------------------------------

bool CPlugIn::prepareForPlay() {
    // Before buildControlTables there is nothing to start, and set-up still succeeds.
    if (!m_ctrlTable)
        return true;
    const float rate = static_cast<float>(m_sampleRate);
    // The smaller of list size and table size, so a control appended after the tables were built
    // is never read past m_ctrlCount.
    const unsigned count = std::min(static_cast<unsigned>(m_controlList.count()), m_ctrlCount);
    for (unsigned i = 0; i < count; ++i) {
        CUICtrl* c = m_ctrlTable[i];
        if (!c || !c->smoothOn)
            continue;
        if (c->valueType == kValueFloat && c->pFloat) {
            // The smoother starts at the member's current value and the target equals it, so the
            // first smoothing step leaves the value where it is.
            c->smoother.initParamSmoother(c->smoothTimeMs, rate, *c->pFloat);
            c->smoothTarget = *c->pFloat;
        } else if (c->valueType == kValueDouble && c->pDouble) {
            c->smoother.initParamSmoother(c->smoothTimeMs, rate, static_cast<float>(*c->pDouble));
            c->smoothTarget = static_cast<float>(*c->pDouble);
        }
    }
    // The axes are not in the control table, so their smoothers are started here separately.
    for (CUICtrl* axis : {&m_jsX, &m_jsY}) {
        if (!axis->smoothOn)
            continue;
        axis->smoother.initParamSmoother(axis->smoothTimeMs, rate, axis->jsValue);
        axis->smoothTarget = axis->jsValue;
    }
    return true;
}

bool CPlugIn::processAudioFrame(float*, float*, unsigned, unsigned) {
    return true;
}
bool CPlugIn::userInterfaceChange(int) {
    return true;
}
bool CPlugIn::initialize() {
    return true;
}
bool CPlugIn::joystickControlChange(float, float, float, float, float, float) {
    return true;
}
bool CPlugIn::processSorbelAudioBuffer(float*, float*, unsigned, unsigned, unsigned) {
    return true;
}
bool CPlugIn::processVSTAudioBuffer(float**, float**, unsigned, int) {
    return true;
}
bool CPlugIn::midiNoteOn(unsigned, unsigned, unsigned) {
    return true;
}
bool CPlugIn::midiNoteOff(unsigned, unsigned, unsigned, bool) {
    return true;
}
bool CPlugIn::midiModWheel(unsigned, unsigned) {
    return true;
}
bool CPlugIn::midiPitchBend(unsigned, int, float) {
    return true;
}
bool CPlugIn::midiClock() {
    return true;
}
bool CPlugIn::midiMessage(unsigned char, unsigned char, unsigned char, unsigned char) {
    return true;
}
bool CPlugIn::initUI() {
    return true;
}

void CPlugIn::processSorbelMessage(unsigned code, PROCESS_INFO& info) {
    switch (code) {
    // Code 5 and any other code fall to default and are ignored by the base.
    case kMsgApplyInbound:
        applyInboundRecords(info);
        break;
    case kMsgReportMeters:
        reportMeters(info);
        break;
    case kMsgHostTiming:
        // A block without timing keeps the previous m_hostTiming.
        if (info.hostTiming)
            m_hostTiming = *info.hostTiming;
        break;
    default:
        break;
    }
}

bool CPlugIn::checkUpdateGUI(int, float, CLinkedList<GUI_PARAMETER>&, bool) {
    return false;
}

void CPlugIn::clearUpdateGUIParameters(CLinkedList<GUI_PARAMETER>& list) {
    list.deleteAll();
}

void* CPlugIn::showGUI(void* info) {
    if (!info)
        return nullptr;
    VSTGUI_VIEW_INFO* view = static_cast<VSTGUI_VIEW_INFO*>(info);
    // The base answers only timer, create, destroy, init and sync; every other code returns null.
    switch (view->message) {
    case VIEW_MSG_TIMER:
        return CSorbelViewFactory::timerPing();
    case VIEW_MSG_CREATE_GUI:
        return CSorbelViewFactory::createGUI(view, this);
    case VIEW_MSG_DESTROY_GUI:
        return CSorbelViewFactory::destroyGUI();
    case VIEW_MSG_INIT_CONTROLS:
        return CSorbelViewFactory::initControls();
    case VIEW_MSG_SYNC_GUI:
        return CSorbelViewFactory::syncGUI();
    default:
        return nullptr;
    }
}

bool CPlugIn::processAuxInputBus(audioProcessData*) {
    return true;
}
bool CPlugIn::activate(bool) {
    return true;
}

// ---------------------------------------------------------------------------------------------
// Messages 0 and 1
// ---------------------------------------------------------------------------------------------

void CPlugIn::applyInboundRecords(PROCESS_INFO& info) {
    // The block must hold exactly one record per control plus the two joystick records; any other
    // count drops everything, host timing included.
    if (!info.inParams || !info.hostTiming || !m_ctrlTable || info.count != m_ctrlCount + 2)
        return;
    m_hostTiming = *info.hostTiming;
    for (unsigned i = 0; i < m_ctrlCount; ++i) {
        if (m_ctrlTable[i] && info.inParams[i].changed)
            setNormalizedParameter(m_ctrlTable[i], info.inParams[i].normalized,
                                   info.ignoreSmoothing);
    }
    // Joystick records carry plain -1..1 values, not normalized ones.
    const GUI_PARAMETER& xRecord = info.inParams[m_ctrlCount];
    const GUI_PARAMETER& yRecord = info.inParams[m_ctrlCount + 1];
    if (!xRecord.changed && !yRecord.changed)
        return;
    // Both axes take the rotation flag of the X record.
    m_jsX.jsRotated = xRecord.jsRotated;
    m_jsY.jsRotated = xRecord.jsRotated;
    // Once either record is marked changed, both axes take their record's plain value.
    writeJoystickAxis(m_jsX, xRecord.plain, m_jsX.smoothOn && !info.ignoreSmoothing);
    writeJoystickAxis(m_jsY, yRecord.plain, m_jsY.smoothOn && !info.ignoreSmoothing);
    // With X smoothing on, the mix is delivered by smoothParameterValues instead; X's flag decides
    // for both axes, as it does there.
    if (!m_jsX.smoothOn || info.ignoreSmoothing)
        deliverJoystickMix();
}

void CPlugIn::reportMeters(PROCESS_INFO& info) {
    if (!m_outTable || !m_ctrlTable || info.count != m_ctrlCount + 2)
        return;
    for (unsigned i = 0; i < m_ctrlCount; ++i) {
        const CUICtrl* c = m_ctrlTable[i];
        // The outbound table has m_ctrlCount + 2 records; an index beyond it is not ours to touch.
        if (!c || c->outIndex < 0 || static_cast<unsigned>(c->outIndex) >= m_ctrlCount + 2)
            continue;
        GUI_PARAMETER& record = m_outTable[c->outIndex];
        // Each record's flag is cleared on every report, so only meter controls with a bound value
        // are marked changed in this round.
        record.changed = false;
        if (c->kind == kCtrlMeter && c->pMeter) {
            record.normalized = *c->pMeter;
            record.changed = true;
        }
    }
    // The table stays owned by the plug-in; buildControlTables frees it, so a pointer kept from
    // here is only valid until then.
    info.outParams = m_outTable;
}

// ---------------------------------------------------------------------------------------------
// Tables and lookup
// ---------------------------------------------------------------------------------------------

void CPlugIn::buildControlTables() {
    m_ctrlCount = static_cast<unsigned>(m_controlList.count());
    // Rebuilding frees the old tables, so any pointer taken from them earlier no longer points at
    // live memory.
    delete[] m_ctrlTable;
    delete[] m_outTable;
    // The two entries past m_ctrlCount are the joystick slots; the () leaves them null in the
    // control table and zeroed in the outbound table.
    m_ctrlTable = new CUICtrl*[m_ctrlCount + 2]();
    m_outTable = new GUI_PARAMETER[m_ctrlCount + 2]();
    for (unsigned i = 0; i < m_ctrlCount; ++i) {
        CUICtrl* c = m_controlList.getAt(static_cast<int>(i));
        if (!c)
            continue;
        m_ctrlTable[i] = c;
        m_outTable[i].index = static_cast<int32_t>(i);
        m_outTable[i].ctrlId = c->ctrlId;
    }
}

CUICtrl* CPlugIn::tableEntry(unsigned index) const {
    // The two joystick slots lie at m_ctrlCount and above, so they are never returned here.
    if (!m_ctrlTable || index >= m_ctrlCount)
        return nullptr;
    return m_ctrlTable[index];
}

int CPlugIn::getControlCount() const {
    return m_controlList.count();
}

CUICtrl* CPlugIn::getUICtrlByListIndex(unsigned position) const {
    // A position above INT_MAX would turn negative in the cast, so it is rejected before getAt.
    if (position > static_cast<unsigned>(INT_MAX))
        return nullptr;
    return m_controlList.getAt(static_cast<int>(position));
}

CUICtrl* CPlugIn::getUICtrlByControlID(unsigned controlId) const {
    if (!m_ctrlTable)
        return nullptr;
    // Linear search; with duplicate ids the control at the lowest index wins.
    for (unsigned i = 0; i < m_ctrlCount; ++i)
        if (m_ctrlTable[i] && m_ctrlTable[i]->ctrlId == controlId)
            return m_ctrlTable[i];
    return nullptr;
}

void CPlugIn::copyControlList(CUIControlList* destination) const {
    if (!m_ctrlTable || !destination)
        return;
    for (unsigned i = 0; i < m_ctrlCount; ++i)
        if (m_ctrlTable[i])
            destination->append(*m_ctrlTable[i]);
}

// ---------------------------------------------------------------------------------------------
// Setting and reading values
// ---------------------------------------------------------------------------------------------

void CPlugIn::setNormalizedParameter(unsigned index, float normalized, bool ignoreSmoothing) {
    setNormalizedParameter(tableEntry(index), normalized, ignoreSmoothing);
}

void CPlugIn::setNormalizedParameter(CUICtrl* c, float normalized, bool ignoreSmoothing) {
    if (!c || !std::isfinite(normalized))
        return;
    // A NaN or infinity has already been dropped; finite values outside 0..1 are clamped before
    // mapping.
    normalized = std::min(std::max(normalized, 0.f), 1.f);
    const float v = limitToRange(calcDisplayVariable(c->lowLimit, c->highLimit, normalized), *c);
    // Whole values round half up: 2.5 gives 3, -2.5 gives -2.
    storeValue(c, v, std::floor(static_cast<double>(v) + 0.5), c->smoothOn && !ignoreSmoothing);
}

void CPlugIn::setParameterValue(unsigned index, float plain) {
    setParameterValue(tableEntry(index), plain);
}

void CPlugIn::setParameterValue(CUICtrl* c, float plain) {
    if (!c || !std::isfinite(plain))
        return;
    const float v = limitToRange(plain, *c);
    // Plain values truncate toward zero instead: 2.9 gives 2 and -2.9 gives -2 for an int control;
    // list controls still round in storeValue.
    storeValue(c, v, std::trunc(static_cast<double>(v)), c->smoothOn);
}

float CPlugIn::storedParameterValue(unsigned index, float plain) const {
    const CUICtrl* c = tableEntry(index);
    if (!c || !std::isfinite(plain))
        return getParameterValue(index);
    const float v = limitToRange(plain, *c);
    // Mirrors the storing path of setParameterValue without writing, so a caller can predict the
    // value it would get back.
    switch (c->valueType) {
    case kValueInt:
        return static_cast<float>(toInt(std::trunc(static_cast<double>(v)), *c));
    case kValueFloat:
    case kValueDouble:
        return v;
    case kValueUnsigned:
        return static_cast<float>(toUnsigned(std::floor(static_cast<double>(v) + 0.5), *c));
    default:
        return getParameterValue(index);
    }
}

void CPlugIn::storeValue(CUICtrl* c, float v, double intValue, bool viaSmoother) {
    const int id = static_cast<int>(c->ctrlId);
    switch (c->valueType) {
    // Int controls are never smoothed: the member is written directly and announced even when
    // unchanged.
    case kValueInt:
        if (!c->pInt)
            return;
        *c->pInt = toInt(intValue, *c);
        userInterfaceChange(id);
        break;
    case kValueFloat:
        // Announced whenever the member exists, whether the member or only the smoothing target
        // was written.
        if (writeReal(c->pFloat, c->smoothTarget, v, viaSmoother))
            userInterfaceChange(id);
        break;
    case kValueDouble:
        if (writeReal(c->pDouble, c->smoothTarget, v, viaSmoother))
            userInterfaceChange(id);
        break;
    case kValueUnsigned: {
        // List controls announce only a real change of entry.
        if (!c->pUnsigned)
            return;
        // List controls round v themselves and ignore intValue: 2.6 selects entry 3 on either
        // path.
        const unsigned u = toUnsigned(std::floor(static_cast<double>(v) + 0.5), *c);
        if (u != *c->pUnsigned) {
            *c->pUnsigned = u;
            userInterfaceChange(id);
        }
        break;
    }
    default:
        break;
    }
}

float CPlugIn::getParameterValue(unsigned index) const {
    const CUICtrl* c = tableEntry(index);
    if (!c)
        return 0.f;
    // Reads the member, not the smoothing target, so during a glide it returns the value in
    // between.
    switch (c->valueType) {
    case kValueInt:
        return c->pInt ? static_cast<float>(*c->pInt) : 0.f;
    case kValueFloat:
        return c->pFloat ? *c->pFloat : 0.f;
    case kValueDouble:
        return c->pDouble ? static_cast<float>(*c->pDouble) : 0.f;
    case kValueUnsigned:
        return c->pUnsigned ? static_cast<float>(*c->pUnsigned) : 0.f;
    default:
        return 0.f;
    }
}

float CPlugIn::getNormalizedParameter(unsigned index) const {
    const CUICtrl* c = tableEntry(index);
    // kValueNone and beyond have no member, so they report 0.
    if (!c || c->valueType >= kValueNone)
        return 0.f;
    return calcSliderVariable(c->lowLimit, c->highLimit, getParameterValue(index));
}

// ---------------------------------------------------------------------------------------------
// Smoothing
// ---------------------------------------------------------------------------------------------

void CPlugIn::smoothParameterValue(CUICtrl* c) {
    if (!c || !c->smoothOn)
        return;
    bool moved = false;
    // Only float and double controls glide; int and list controls return with moved false.
    if (c->valueType == kValueFloat && c->pFloat)
        moved = c->smoother.smoothParameter(c->smoothTarget, *c->pFloat);
    else if (c->valueType == kValueDouble && c->pDouble)
        moved =
            c->smoother.smoothDoubleParameter(static_cast<double>(c->smoothTarget), *c->pDouble);
    // Listeners are told only when the smoother reports that the member moved.
    if (moved)
        userInterfaceChange(static_cast<int>(c->ctrlId));
}

void CPlugIn::smoothParameterValues() {
    if (!m_ctrlTable)
        return;
    for (unsigned i = 0; i < m_ctrlCount; ++i)
        smoothParameterValue(m_ctrlTable[i]);
    // Only X's smoothOn decides whether both axes glide; while it is on, the mix is delivered on
    // every call, moved or not.
    if (!m_jsX.smoothOn)
        return;
    m_jsX.smoother.smoothParameter(m_jsX.smoothTarget, m_jsX.jsValue);
    m_jsY.smoother.smoothParameter(m_jsY.smoothTarget, m_jsY.jsValue);
    deliverJoystickMix();
}

void CPlugIn::doVSTSampleAccurateParamUpdates() {
    if (!m_ctrlTable)
        return;
    for (unsigned i = 0; i < m_ctrlCount; ++i) {
        CUICtrl* c = m_ctrlTable[i];
        if (!c || !c->paramQueue)
            continue;
        double value = 0.0;
        // Each queue gives at most one value per call, and it is written directly, bypassing the
        // smoother.
        if (c->paramQueue->getNextValue(value))
            setNormalizedParameter(c, static_cast<float>(value), true);
    }
}

// ---------------------------------------------------------------------------------------------
// Vector joystick
// ---------------------------------------------------------------------------------------------

void CPlugIn::writeJoystickAxis(CUICtrl& axis, float value, bool viaSmoother) {
    if (!std::isfinite(value))
        return;
    // Out-of-range values are clamped rather than dropped: 1.7 becomes 1.
    value = std::min(std::max(value, -1.f), 1.f);
    if (viaSmoother)
        axis.smoothTarget = value;
    else
        axis.jsValue = value;
}

void CPlugIn::deliverJoystickMix() {
    double A, B, C, D, AC, BD;
    // X's rotation flag selects the frame for both axes.
    calculateSORBELVectorMixValues(m_jsX.jsValue, m_jsY.jsValue, A, B, C, D, AC, BD,
                                   m_jsX.jsRotated);
    joystickControlChange(static_cast<float>(A), static_cast<float>(B), static_cast<float>(C),
                          static_cast<float>(D), static_cast<float>(AC), static_cast<float>(BD));
}

void CPlugIn::setVectorJSXValue(float x, bool rotated) {
    if (!std::isfinite(x))
        return;
    writeJoystickAxis(m_jsX, x, m_jsX.smoothOn);
    m_jsX.jsRotated = rotated;
    if (!m_jsX.smoothOn)
        deliverJoystickMix();
}

void CPlugIn::setVectorJSYValue(float y, bool rotated) {
    if (!std::isfinite(y))
        return;
    writeJoystickAxis(m_jsY, y, m_jsY.smoothOn);
    m_jsY.jsRotated = rotated;
    // Delivery follows X's smoothOn, as in smoothParameterValues, so a smoothed X axis defers Y's
    // mix too.
    if (!m_jsX.smoothOn)
        deliverJoystickMix();
}

void CPlugIn::getVectorJSValues(float& x, float& y) const {
    x = m_jsX.jsValue;
    y = m_jsY.jsValue;
}

// ---------------------------------------------------------------------------------------------
// Bundle directory
// ---------------------------------------------------------------------------------------------

char* CPlugIn::getMyDLLDirectory() const {
    // gPath need not be terminated within its size: copy at most all but one character.
    const size_t length = strnlen(gPath, kBundlePathSize - 1);
    // An empty path gives null, and nothing is allocated.
    if (length == 0)
        return nullptr;
    char* directory = new char[kBundlePathSize];
    // length is at most kBundlePathSize - 1, so the copy and the terminator fit in the buffer.
    std::memcpy(directory, gPath, length);
    directory[length] = '\0';
    // Cut at the last '/': "/a/b/plug.vst3" becomes "/a/b"; a path without '/' is returned whole.
    char* slash = std::strrchr(directory, '/');
    if (slash)
        *slash = '\0';
    return directory;
}
