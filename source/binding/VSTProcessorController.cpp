// The Processor's controller side beyond parameters and state: the MIDI-controller mapping, the
// units and the program list, the factory-preset load, the editor's text messages and the
// linked-control reports; and the event list and parameter queues it hands its plug-in.
#include "VSTProcessor.h"

#include "LogParameter.h"
#include "core/synthfunctions.h"

#include "pluginterfaces/base/ustring.h"
#include "public.sdk/source/vst/vstparameters.h"

#include "base/source/fstring.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// ---------------------------------------------------------------------------------------------
// Event list and parameter queues
// ---------------------------------------------------------------------------------------------

void Processor::createEventListAndQueues()
{
    releaseEventListAndQueues();
    m_midiEventList = std::make_unique<CVSTMidiEventList>(m_plugIn);
    PROCESS_INFO info{};
    info.midiEventList = m_midiEventList.get();
    m_plugIn->processSorbelMessage(kMsgMidiEventList, info);

    if (!m_sampleAccurate)
        return;
    const int32 count = m_plugIn->getControlCount();
    m_paramQueues.resize(static_cast<size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        const CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i));
        if (!ctrl)
            continue;
        auto queue = std::make_unique<CVSTParamUpdateQueue>();
        queue->initialize(m_plugIn->getParameterValue(static_cast<unsigned>(i)), ctrl->lowLimit,
                          ctrl->highLimit, &m_queueGranularity);
        m_paramQueues[static_cast<size_t>(i)] = std::move(queue);
    }
}

void Processor::releaseEventListAndQueues()
{
    if (m_plugIn) {
        // The plug-in keeps no link to what is freed here.
        for (int32 i = 0; i < m_plugIn->getControlCount(); ++i)
            if (CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i)))
                ctrl->paramQueue = nullptr;
        if (m_midiEventList) {
            PROCESS_INFO info{};
            m_plugIn->processSorbelMessage(kMsgMidiEventList, info);
        }
    }
    m_paramQueues.clear();
    m_midiEventList.reset();
}

IParamUpdateQueue* Processor::attachQueue(int32 position, IParamValueQueue* hostQueue,
                                          int32 frames)
{
    if (!m_sampleAccurate || position < 0 ||
        static_cast<size_t>(position) >= m_paramQueues.size() || !m_paramQueues[position])
        return nullptr;
    m_paramQueues[position]->setParamValueQueue(hostQueue, frames);
    return m_paramQueues[position].get();
}

void Processor::detachHostLists(int32 frames)
{
    if (m_midiEventList)
        m_midiEventList->setEventList(nullptr, frames);
    for (auto& queue : m_paramQueues)
        if (queue)
            queue->setParamValueQueue(nullptr, frames);
}

// ---------------------------------------------------------------------------------------------
// MIDI mapping
// ---------------------------------------------------------------------------------------------

tresult PLUGIN_API Processor::getMidiControllerAssignment(int32 busIndex, int16 /*channel*/,
                                                          CtrlNumber controller, ParamID& id)
{
    if (!m_plugIn || busIndex != 0)
        return kResultFalse;
    switch (controller) {
    case kCtrlModWheel:
        id = kParamModWheel;
        return kResultOk;
    case kCtrlVolume:
        id = kParamMidiVolume;
        return kResultOk;
    case kCtrlPan:
        id = kParamMidiPan;
        return kResultOk;
    case kCtrlExpression:
        id = kParamMidiExpression;
        return kResultOk;
    case kCtrlSustainOnOff:
        id = kParamSustainPedal;
        return kResultOk;
    case kCtrlAllNotesOff:
        id = kParamAllNotesOff;
        return kResultOk;
    case kAfterTouch:
        id = kParamChannelPressure;
        return kResultOk;
    case kPitchBend:
        id = kParamPitchBend;
        return kResultOk;
    default:
        break;
    }
    // The last control asking for the controller takes it.
    bool found = false;
    const int32 count = m_plugIn->getControlCount();
    for (int32 i = 0; i < count; ++i) {
        const CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i));
        if (ctrl && ctrl->midiCcOn && ctrl->midiCc == static_cast<unsigned>(controller)) {
            id = static_cast<ParamID>(i);
            found = true;
        }
    }
    if (found)
        return kResultOk;
    id = 0;
    return kResultFalse;
}

// ---------------------------------------------------------------------------------------------
// Units and programs
// ---------------------------------------------------------------------------------------------

int32 PLUGIN_API Processor::getUnitCount()
{
    return static_cast<int32>(m_units.size());
}

tresult PLUGIN_API Processor::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    if (unitIndex < 0 || static_cast<size_t>(unitIndex) >= m_units.size())
        return kResultFalse;
    info = m_units[static_cast<size_t>(unitIndex)]->getInfo();
    return kResultOk;
}

int32 PLUGIN_API Processor::getProgramListCount()
{
    return getParameterObject(kParamPresets) ? 1 : 0;
}

tresult PLUGIN_API Processor::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    Parameter* presets = getParameterObject(kParamPresets);
    if (listIndex != 0 || !presets)
        return kResultFalse;
    info.id = kParamPresets;
    UString(info.name, str16BufferSize(String128)).fromAscii("Presets");
    info.programCount = static_cast<int32>(presets->toPlain(1.0)) + 1;
    return kResultOk;
}

tresult PLUGIN_API Processor::getProgramName(ProgramListID listId, int32 programIndex,
                                             String128 name)
{
    Parameter* presets = getParameterObject(kParamPresets);
    if (listId != static_cast<ProgramListID>(kParamPresets) || !presets)
        return kResultFalse;
    const int32 count = static_cast<int32>(presets->toPlain(1.0)) + 1;
    if (programIndex < 0 || programIndex >= count)
        return kResultFalse;
    presets->toString(presets->toNormalized(programIndex), name);
    return kResultOk;
}

ProgramList* Processor::getProgramList(ProgramListID listId) const
{
    auto it = m_programIndexMap.find(listId);
    return it == m_programIndexMap.end() ? nullptr
                                         : m_programLists[static_cast<size_t>(it->second)].get();
}

tresult PLUGIN_API Processor::getProgramInfo(ProgramListID listId, int32 programIndex,
                                             CString attributeId, String128 attributeValue)
{
    ProgramList* list = getProgramList(listId);
    return list ? list->getProgramInfo(programIndex, attributeId, attributeValue) : kResultFalse;
}

tresult PLUGIN_API Processor::hasProgramPitchNames(ProgramListID listId, int32 programIndex)
{
    ProgramList* list = getProgramList(listId);
    return list ? list->hasPitchNames(programIndex) : kResultFalse;
}

tresult PLUGIN_API Processor::getProgramPitchName(ProgramListID listId, int32 programIndex,
                                                  int16 midiPitch, String128 name)
{
    ProgramList* list = getProgramList(listId);
    return list ? list->getPitchName(programIndex, midiPitch, name) : kResultFalse;
}

tresult Processor::setProgramName(ProgramListID listId, int32 programIndex, const String128 name)
{
    ProgramList* list = getProgramList(listId);
    return list ? list->setProgramName(programIndex, name) : kResultFalse;
}

UnitID PLUGIN_API Processor::getSelectedUnit()
{
    return m_selectedUnit;
}

tresult PLUGIN_API Processor::selectUnit(UnitID unitId)
{
    m_selectedUnit = unitId;
    return kResultOk;
}

tresult PLUGIN_API Processor::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&)
{
    return kResultFalse;
}

tresult PLUGIN_API Processor::setUnitProgramData(int32, int32, IBStream*)
{
    return kResultFalse;
}

bool Processor::addUnit(Unit* unit)
{
    m_units.push_back(IPtr<Unit>(unit, false));
    return true;
}

bool Processor::addProgramList(ProgramList* list)
{
    m_programIndexMap[list->getID()] = static_cast<int32>(m_programLists.size());
    m_programLists.push_back(IPtr<ProgramList>(list, false));
    list->addDependent(this);
    return true;
}

tresult Processor::notifyUnitSelection()
{
    FUnknownPtr<IUnitHandler> unitHandler(componentHandler);
    return unitHandler ? unitHandler->notifyUnitSelection(m_selectedUnit) : kResultFalse;
}

tresult Processor::notifyPogramListChange(ProgramListID listId, int32 programIndex)
{
    FUnknownPtr<IUnitHandler> unitHandler(componentHandler);
    return unitHandler ? unitHandler->notifyProgramListChange(listId, programIndex)
                       : kResultFalse;
}

void PLUGIN_API Processor::update(FUnknown* changedUnknown, int32 /*message*/)
{
    if (auto* list = FCast<ProgramList>(changedUnknown))
        notifyPogramListChange(list->getID(), kAllProgramInvalid);
}

// ---------------------------------------------------------------------------------------------
// Parameter set and factory presets
// ---------------------------------------------------------------------------------------------

tresult PLUGIN_API Processor::setParamNormalized(ParamID id, ParamValue value)
{
    if (!std::isfinite(value))
        return kInvalidArgument;
    const CUICtrl* ctrl =
        m_plugIn && id < m_shownCount ? m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(id))
                                      : nullptr;
    const ParamValue before = getParamNormalized(id);
    const int32 entryBefore = id == kParamPresets ? shownPreset() : kNoPreset;
    const tresult result = EditController::setParamNormalized(id, value);
    setPureCustomGUIParamNormalized(id, value);
    if (result != kResultOk)
        return result;
    noteHeard(id);
    if (id == kParamPresets) {
        // Hosts write the program parameter with the value it holds when they add the plug-in,
        // before a restore, after one, and while they probe their parameters: only a write that
        // selects another entry is a choice.
        const int32 entry = shownPreset();
        if (entry != entryBefore)
            loadFactoryPreset(entry);
        return result;
    }
    // Hosts re-send values after a restore and every block: one the controller already holds
    // changes nothing.
    const ParamValue now = getParamNormalized(id);
    if (now == before)
        return result;
    if ((ctrl && ctrl->valueType != kValueNone) || id == kParamBypass || id == kParamJoystickX ||
        id == kParamJoystickY)
        keepControllerValue(id, ctrl, now);
    return result;
}

tresult Processor::choosePreset(ParamValue value)
{
    // Another entry loads as any write of it does; the entry shown is loaded here.
    const int32 entryBefore = shownPreset();
    const tresult result = setParamNormalized(kParamPresets, value);
    if (result != kResultOk)
        return result;
    if (shownPreset() == entryBefore)
        loadFactoryPreset(entryBefore);
    // The host hears of the choice itself, as of any edit made in the editor.
    performEdit(kParamPresets, getParamNormalized(kParamPresets));
    return result;
}

ParamValue Processor::playedHostValue(ParamID id, const CUICtrl* ctrl, float plain)
{
    float logHost = 0.f;
    getNormalizedSorbelVariable(plain, ctrl, logHost);
    const ParamValue host = ctrl->logScale ? logHost : plainParamToNormalized(id, plain);
    return std::isfinite(host) ? std::min(std::max(host, 0.0), 1.0) : 0.0;
}

int32 Processor::shownPreset()
{
    // The entry from the parameter's own value, which the SDK keeps within 0..1.
    Parameter* presets = getParameterObject(kParamPresets);
    return presets ? static_cast<int32>(presets->toPlain(presets->getNormalized())) : kNoPreset;
}

void Processor::loadFactoryPreset(int32 entry)
{
    if (!m_plugIn)
        return;
    const int32 slot = std::min(std::max(entry, 0), kPresetSlots - 1);

    // Sets a controller parameter as the preset does (through the SDK, not this override) and
    // notes it for the host, whatever the controller held before: hosts hand their own edits and
    // automation to the processor at once and to the controller later, so a value the controller
    // still holds may not be the one the host shows and the plug-in plays.
    std::vector<std::pair<ParamID, ParamValue>> reported;
    auto show = [this, &reported](ParamID id, ParamValue host) {
        const bool set = EditController::setParamNormalized(id, host) == kResultOk;
        setPureCustomGUIParamNormalized(id, host);
        const Parameter* param = getParameterObject(id);
        if (set && param && !(param->getInfo().flags & ParameterInfo::kIsReadOnly))
            reported.emplace_back(id, getParamNormalized(id));
    };

    // The plug-in takes the preset through the same handoff as a restored state: at once while
    // inactive, at the start of the next block while the audio thread owns it.
    PendingControlWrites w = newControlWrites();
    const int32 count = m_plugIn->getControlCount();
    for (int32 i = 0; i < count; ++i) {
        const CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i));
        if (!ctrl)
            continue;
        const auto plain = static_cast<float>(ctrl->presetValues[slot]);
        if (ctrl->valueType != kValueNone && std::isfinite(plain) &&
            static_cast<size_t>(i) < w.values.size()) {
            w.values[static_cast<size_t>(i)] = plain;
            w.present[static_cast<size_t>(i)] = 1;
        }
        show(static_cast<ParamID>(i), playedHostValue(static_cast<ParamID>(i), ctrl, plain));
    }

    double x = m_plugIn->m_jsX.presetValues[slot];
    double y = m_plugIn->m_jsY.presetValues[slot];
    RotatePoint45CCW(x, y);
    x /= 1.414;
    y /= 1.414;
    w.hasJoystick = std::isfinite(x) && std::isfinite(y);
    if (w.hasJoystick) {
        w.joystickX = static_cast<float>(x);
        w.joystickY = static_cast<float>(y);
        show(kParamJoystickX, 0.5 * x + 0.5);
        show(kParamJoystickY, 0.5 * y + 0.5);
    }
    commitControlWrites(w);

    // The host learns the preset's values as edits. A request to re-read every value
    // (restartComponent) from inside this call deadlocks hosts that hold a lock of their own
    // around the program change and take it again in restartComponent.
    reportEdits(reported);
    doBulkCheckUpdateGUI();
}

void Processor::reportEdits(const std::vector<std::pair<ParamID, ParamValue>>& edits)
{
    if (!componentHandler || edits.empty())
        return;
    forgetDeliveredReports();
    for (const auto& [id, host] : edits) {
        m_reported[id] = host;
        noteHeard(id);
    }
    for (const auto& [id, host] : edits) {
        beginEdit(id);
        performEdit(id, host);
        endEdit(id);
    }
    // Dated once the host has heard the last of them: blocks may pass while it listens.
    m_reportedAt = m_blocksTaken.load(std::memory_order_acquire);
}

void Processor::forgetDeliveredReports()
{
    if (!m_reported.empty() &&
        m_blocksTaken.load(std::memory_order_acquire) >= m_reportedAt + kBlocksToDeliverReports)
        m_reported.clear();
}

void Processor::noteHeard(ParamID id)
{
    const int32 slot = stateSlotOf(id);
    if (slot >= 0 && static_cast<size_t>(slot) < m_heardAt.size())
        m_heardAt[static_cast<size_t>(slot)] = m_stateClock.load(std::memory_order_acquire);
}

void Processor::reportRestoredValues(const PendingControlWrites& restored,
                                     const std::vector<std::pair<ParamID, ParamValue>>& before)
{
    forgetDeliveredReports();
    std::vector<std::pair<ParamID, ParamValue>> edits;
    for (const auto& [id, was] : before) {
        const Parameter* param = getParameterObject(id);
        if (!param || (param->getInfo().flags & ParameterInfo::kIsReadOnly))
            continue;
        const ParamValue shown = getParamNormalized(id);
        // A control in the host value under which the plug-in plays what was restored, as a
        // preset reports it (a log control's lies on the audio path's curve, not on its
        // parameter's); the bypass and the joystick as the controller holds them.
        const CUICtrl* ctrl = id < m_shownCount && id < restored.present.size() &&
                                      restored.present[id]
                                  ? m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(id))
                                  : nullptr;
        const ParamValue now = ctrl ? playedHostValue(id, ctrl, restored.values[id]) : shown;
        // Whether the host's copy, holding `held`, would have the plug-in play something else. A
        // copy under which it plays the restored value is left as it is: some hosts keep their
        // values as floats, and a list entry or a whole number is many host values.
        const float restoredPlays = stateValueOf(id, ctrl, now);
        auto playsOther = [&](ParamValue held) {
            return stateValueOf(id, ctrl, held) != restoredPlays;
        };
        // What the controller showed, unless the restore left the controller as it was.
        bool changed = was != shown && playsOther(was);
        const auto reported = m_reported.find(id);
        if (reported != m_reported.end() && playsOther(reported->second))
            changed = true;
        const int32 slot = stateSlotOf(id);
        if (slot >= 0) {
            const auto k = static_cast<size_t>(slot);
            if (m_hostValueAt[k].load(std::memory_order_acquire) > m_heardAt[k] &&
                playsOther(m_hostValues[k].load(std::memory_order_relaxed)))
                changed = true;
        }
        if (changed)
            edits.emplace_back(id, now);
    }
    reportEdits(edits);
}

void Processor::RotatePoint45CCW(double& x, double& y)
{
    RotateVJSPoint45CCW(x, y);
}

// ---------------------------------------------------------------------------------------------
// GUI sync and editor texts
// ---------------------------------------------------------------------------------------------

void* Processor::sendGuiInfo()
{
    void* answer = m_plugIn->showGUI(&m_guiInfo);
    // Texts, views and windows named in the block belong to the call that set them.
    m_guiInfo.viewName = nullptr;
    m_guiInfo.bitmapFile = nullptr;
    m_guiInfo.handleBitmapFile = nullptr;
    m_guiInfo.offBitmapFile = nullptr;
    m_guiInfo.orientation = nullptr;
    m_guiInfo.backColor = nullptr;
    m_guiInfo.frameColor = nullptr;
    m_guiInfo.fontColor = nullptr;
    m_guiInfo.spareText = nullptr;
    m_guiInfo.editor = nullptr;
    m_guiInfo.window = nullptr;
    m_guiInfo.listener = nullptr;
    m_guiInfo.sparePointer = nullptr;
    m_guiInfo.moduleHandle = nullptr;
    m_guiInfo.paramConnector = nullptr;
    return answer;
}

tresult Processor::receiveText(const char* text)
{
    if (!m_plugIn || !text)
        return kResultOk;
    if (std::strcmp(text, "VSTGUITimerPing") == 0) {
        m_guiInfo.message = VIEW_MSG_TIMER;
        sendGuiInfo();
    } else if (std::strcmp(text, "RecreateView") == 0) {
        sendEditorNotice(VIEW_MSG_EDITOR_OPENED);
    }
    return kResultOk;
}

void Processor::sendEditorNotice(uint32 message)
{
    m_guiInfo.message = message;
    m_guiInfo.viewName = "";
    m_guiInfo.spareText = "";
    m_guiInfo.editor = nullptr;
    m_guiInfo.listener = nullptr;
    m_guiInfo.hasOwnGui = false;
    sendGuiInfo();
}

void Processor::setPureCustomGUIParamNormalized(uint32 id, double value)
{
    if (!m_plugIn)
        return;
    VSTGUI_VIEW_INFO info{};
    info.message = VIEW_MSG_PARAM_CHANGED;
    info.paramValue = value;
    info.paramIndex = static_cast<int32_t>(id);
    m_plugIn->showGUI(&info);
}

int Processor::getGUI_UICtrlIndexByControlID(uint32 controlId) const
{
    if (!m_plugIn)
        return -1;
    const int count = m_plugIn->getControlCount();
    for (int i = 0; i < count; ++i) {
        const CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i));
        if (ctrl && ctrl->ctrlId == controlId)
            return i;
    }
    return -1;
}

void Processor::checkSendUpdateGUI(int controlId, float plainValue, bool loadingPreset)
{
    if (!m_plugIn)
        return;
    sendLinkedControls(*this, *m_plugIn, controlId, plainValue, loadingPreset,
                       [this](uint32 id) { return getGUI_UICtrlIndexByControlID(id); });
}

void Processor::sendLinkedControls(EditController& controller, CPlugIn& plugIn, int controlId,
                                   float plainValue, bool loadingPreset,
                                   const std::function<int(uint32)>& positionOf)
{
    CLinkedList<GUI_PARAMETER> linked;
    if (!plugIn.checkUpdateGUI(controlId, plainValue, linked, loadingPreset))
        return;
    const int count = linked.count();
    for (int k = 0; k < count; ++k) {
        const GUI_PARAMETER* record = linked.getAt(k);
        if (!record)
            continue;
        const int pos = positionOf(record->ctrlId);
        if (pos < 0)
            continue;
        const auto id = static_cast<ParamID>(pos);
        const ParamValue n =
            controller.plainParamToNormalized(id, static_cast<ParamValue>(record->plain));
        controller.setParamNormalized(id, n);
        // An edit the host records like a knob turn: framed, so that it makes one undo step.
        controller.beginEdit(id);
        controller.performEdit(id, n);
        controller.endEdit(id);
    }
    plugIn.clearUpdateGUIParameters(linked);
}

void Processor::doBulkCheckUpdateGUI()
{
    if (!m_plugIn)
        return;
    const int count = m_plugIn->getControlCount();
    for (int i = 0; i < count; ++i) {
        const auto id = static_cast<ParamID>(i);
        const ParamValue n = getParamNormalized(id);
        const ParamValue plain = normalizedParamToPlain(id, n);
        if (const CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i)))
            checkSendUpdateGUI(static_cast<int>(ctrl->ctrlId), static_cast<float>(plain), true);
    }
}

// ---------------------------------------------------------------------------------------------
// Host queries: every argument checked, every answer defined
// ---------------------------------------------------------------------------------------------

tresult PLUGIN_API Processor::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    // The SDK's container would throw for an index outside it.
    if (paramIndex < 0 || paramIndex >= getParameterCount())
        return kInvalidArgument;
    return EditController::getParameterInfo(paramIndex, info);
}

namespace {

// A normalized value from the host held to 0..1; not a number gives the parameter's default.
ParamValue heldNormalized(const Parameter* param, ParamValue v)
{
    if (std::isnan(v))
        return param->getInfo().defaultNormalizedValue;
    return std::min(std::max(v, 0.0), 1.0);
}

// The plain range of a parameter that shows a number; false for lists and meters.
bool plainRange(Parameter* param, ParamValue& low, ParamValue& high)
{
    if (auto* range = FCast<RangeParameter>(param)) {
        low = range->getMin();
        high = range->getMax();
    } else if (auto* curve = FCast<CurveParameter>(param)) {
        low = curve->getMin();
        high = curve->getMax();
    } else {
        return false;
    }
    if (low > high)
        std::swap(low, high);
    return true;
}

// How far a typed number may lie beyond an end of the range and still name that end: half the
// last decimal the parameter's text prints, so that the text shown at the end reads back, and
// at least the float spacing there, since a control holds its limits as floats (the reverb's
// 0.03f lies below 0.03).
ParamValue endTolerance(const Parameter* param, ParamValue end)
{
    const int32 decimals = std::min(std::max(param->getPrecision(), 0), 16);
    const auto held = static_cast<float>(end);
    const double spacing =
        std::nextafter(held, std::numeric_limits<float>::infinity()) - static_cast<double>(held);
    return std::max(0.5 * std::pow(10.0, -decimals), spacing);
}

} // namespace

tresult PLUGIN_API Processor::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                    String128 string)
{
    Parameter* param = getParameterObject(id);
    if (!param)
        return kResultFalse;
    if (!string)
        return kInvalidArgument;
    const ParamValue v = heldNormalized(param, valueNormalized);
    const CUICtrl* ctrl =
        id < m_shownCount ? m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(id)) : nullptr;
    if (ctrl && (ctrl->valueType == kValueInt || ctrl->valueType == kValueUnsigned)) {
        // The whole number (or list entry) the plug-in rounds this value to.
        param->toString(param->toNormalized(plainFromHostValue(ctrl, v)), string);
    } else {
        param->toString(v, string);
    }
    return kResultTrue;
}

tresult PLUGIN_API Processor::getParamValueByString(ParamID id, TChar* string,
                                                    ParamValue& valueNormalized)
{
    Parameter* param = getParameterObject(id);
    if (!param)
        return kResultFalse;
    if (!string)
        return kInvalidArgument;
    // At most what a String128 holds; the host's text is not read beyond that.
    String128 text{};
    size_t n = 0;
    while (n < 127 && string[n]) {
        text[n] = string[n];
        ++n;
    }
    if (n == 127 && string[127])
        return kResultFalse;

    ParamValue low = 0.0, high = 0.0;
    ParamValue v = 0.0;
    if (plainRange(param, low, high)) {
        double number = 0.0;
        if (!readNumber(text, param->getInfo().units, number) ||
            number < low - endTolerance(param, low) || number > high + endTolerance(param, high))
            return kResultFalse;
        v = param->toNormalized(std::min(std::max(number, low), high));
    } else if (!param->fromString(text, v)) {
        return kResultFalse;
    }
    if (!std::isfinite(v))
        return kResultFalse;
    valueNormalized = std::min(std::max(v, 0.0), 1.0);
    return kResultTrue;
}

ParamValue PLUGIN_API Processor::normalizedParamToPlain(ParamID id, ParamValue valueNormalized)
{
    Parameter* param = getParameterObject(id);
    return param ? param->toPlain(heldNormalized(param, valueNormalized)) : valueNormalized;
}

ParamValue PLUGIN_API Processor::plainParamToNormalized(ParamID id, ParamValue plainValue)
{
    Parameter* param = getParameterObject(id);
    if (!param)
        return plainValue;
    if (std::isnan(plainValue))
        return param->getInfo().defaultNormalizedValue;
    const ParamValue v = param->toNormalized(plainValue);
    return std::isnan(v) ? param->getInfo().defaultNormalizedValue : std::min(std::max(v, 0.0), 1.0);
}

tresult PLUGIN_API Processor::notify(IMessage* message)
{
    if (!message)
        return kInvalidArgument;
    const FIDString messageId = message->getMessageID();
    if (!messageId || std::strcmp(messageId, "TextMessage") != 0)
        return kResultFalse;
    IAttributeList* attributes = message->getAttributes();
    if (!attributes)
        return kResultFalse;
    // One character more than the host may fill, so that the text always ends.
    TChar text[257] = {};
    if (attributes->getString("Text", text, 256 * sizeof(TChar)) != kResultOk)
        return kResultFalse;
    text[256] = 0;
    String utf8(text);
    utf8.toMultiByte(kCP_Utf8);
    return receiveText(utf8.text8());
}

// ---------------------------------------------------------------------------------------------
// Object identity
// ---------------------------------------------------------------------------------------------

tresult PLUGIN_API Processor::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid)) {
        addRef();
        *obj = static_cast<IMidiMapping*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IUnitInfo::iid)) {
        addRef();
        *obj = static_cast<IUnitInfo*>(this);
        return kResultOk;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
