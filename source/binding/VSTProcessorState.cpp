// The component state and its hand-over to the audio thread. getState, setState and
// setComponentState read and write the stream on the main thread; restored values reach the
// plug-in through the wait-free handoff, which the audio thread takes at the start of each block
// and the main thread applies itself while the processor is inactive.
#include "VSTProcessor.h"

#include "NormalizedValue.h"
#include "core/synthfunctions.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ibstream.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

namespace {

// The component state's field for one control, by its value type; none for value type 4.
enum class Field { None, Int32, Float32, Float64, UInt32 };

Field fieldOf(const CUICtrl* ctrl)
{
    switch (ctrl->valueType) {
    case kValueInt:
        return Field::Int32;
    case kValueFloat:
        return Field::Float32;
    case kValueDouble:
        return Field::Float64;
    case kValueUnsigned:
        return Field::UInt32;
    default:
        return Field::None;
    }
}

// Reads one control field; false when the stream ends.
bool readField(IBStreamer& s, Field field, double& value)
{
    switch (field) {
    case Field::Int32: {
        int32 v = 0;
        if (!s.readInt32(v))
            return false;
        value = v;
        return true;
    }
    case Field::Float32: {
        float v = 0.f;
        if (!s.readFloat(v))
            return false;
        value = v;
        return true;
    }
    case Field::Float64: {
        double v = 0.0;
        if (!s.readDouble(v))
            return false;
        value = v;
        return true;
    }
    case Field::UInt32: {
        uint32 v = 0;
        if (!s.readInt32u(v))
            return false;
        value = v;
        return true;
    }
    case Field::None:
        break;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Handoff
// ---------------------------------------------------------------------------------------------

void PendingControlWrites::allocate(size_t controls)
{
    values.assign(controls, 0.f);
    present.assign(controls, 0);
    clear();
}

void PendingControlWrites::clear()
{
    std::fill(present.begin(), present.end(), 0);
    hasBypass = false;
    hasJoystick = false;
}

void PendingControlWrites::mergeFrom(const PendingControlWrites& newer)
{
    for (size_t i = 0; i < values.size() && i < newer.values.size(); ++i) {
        if (newer.present[i]) {
            values[i] = newer.values[i];
            present[i] = 1;
        }
    }
    if (newer.hasBypass) {
        hasBypass = true;
        bypass = newer.bypass;
    }
    if (newer.hasJoystick) {
        hasJoystick = true;
        joystickX = newer.joystickX;
        joystickY = newer.joystickY;
    }
}

void ControlWriteHandoff::allocate(size_t controls)
{
    for (PendingControlWrites* set : {&slots[0], &slots[1], &slots[2], &pending})
        set->allocate(controls);
}

void ControlWriteHandoff::publish(const PendingControlWrites& writes)
{
    if (caughtUp())
        pending.clear();
    ++published;
    pending.mergeFrom(writes);

    // A set the reader has not taken is taken back (our free slot goes in its place, not fresh,
    // so the reader passes it by) and the new writes go on top of it.
    int target = back;
    int current = middle.load(std::memory_order_acquire);
    if ((current & kFresh) &&
        middle.compare_exchange_strong(current, back, std::memory_order_acq_rel,
                                       std::memory_order_acquire))
        target = current & 3;
    else
        slots[target].clear();
    slots[target].mergeFrom(writes);
    slots[target].serial = published;
    back = middle.exchange(target | kFresh, std::memory_order_acq_rel) & 3;
}

PendingControlWrites* ControlWriteHandoff::take()
{
    if (!(middle.load(std::memory_order_acquire) & kFresh))
        return nullptr;
    // The writer may have taken the set back in the meantime: what comes out is then not fresh.
    const int got = middle.exchange(front, std::memory_order_acq_rel);
    front = got & 3;
    return (got & kFresh) ? &slots[front] : nullptr;
}

void ControlWriteHandoff::markApplied(const PendingControlWrites& set)
{
    applied.store(set.serial, std::memory_order_release);
}

bool ControlWriteHandoff::caughtUp() const
{
    return applied.load(std::memory_order_acquire) == published;
}

const PendingControlWrites& ControlWriteHandoff::unapplied()
{
    if (caughtUp())
        pending.clear();
    return pending;
}

// ---------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------

void Processor::showControlValue(int32 position)
{
    if (position >= 0 && static_cast<size_t>(position) < m_shownCount)
        m_shownValues[static_cast<size_t>(position)].store(
            m_plugIn->getParameterValue(static_cast<unsigned>(position)),
            std::memory_order_relaxed);
}

void Processor::showJoystick()
{
    float x = 0.f;
    float y = 0.f;
    m_plugIn->getVectorJSValues(x, y);
    m_shownJoystickX.store(x, std::memory_order_relaxed);
    m_shownJoystickY.store(y, std::memory_order_relaxed);
}

void Processor::allocateStateRecords()
{
    m_handoff.allocate(m_shownCount);
    const size_t slots = m_shownCount + 3;
    m_keptValues.assign(slots, 0.f);
    m_kept.assign(slots, 0);
    m_keptAt.assign(slots, 0);
    m_handedAt.assign(slots, 0);
    m_heardAt.assign(slots, 0);
    m_hostValueAt.reset(new std::atomic<uint64_t>[slots]);
    m_hostValues.reset(new std::atomic<double>[slots]);
    m_held.reset(new std::atomic<bool>[slots]);
    for (size_t k = 0; k < slots; ++k) {
        m_hostValueAt[k].store(0, std::memory_order_relaxed);
        m_hostValues[k].store(0.0, std::memory_order_relaxed);
        m_held[k].store(false, std::memory_order_relaxed);
    }
}

int32 Processor::stateSlotOf(ParamID id) const
{
    if (id < m_shownCount)
        return static_cast<int32>(id);
    switch (id) {
    case kParamBypass:
        return static_cast<int32>(m_shownCount);
    case kParamJoystickX:
        return static_cast<int32>(m_shownCount) + 1;
    case kParamJoystickY:
        return static_cast<int32>(m_shownCount) + 2;
    default:
        return -1;
    }
}

float Processor::stateValueOf(ParamID id, const CUICtrl* ctrl, ParamValue hostValue)
{
    if (ctrl)
        return plainFromHostValue(ctrl, hostValue);
    if (id == kParamBypass)
        return switchedOn(hostValue) ? 1.f : 0.f; // as the audio path takes it
    return std::clamp(static_cast<float>(unipolarToBipolar(clampUnit(hostValue))), -1.f, 1.f);
}

void Processor::keepControllerValue(ParamID id, const CUICtrl* ctrl, ParamValue hostValue)
{
    const int32 slot = stateSlotOf(id);
    if (slot < 0 || !m_hostValueAt)
        return;
    const float value = stateValueOf(id, ctrl, hostValue);
    std::lock_guard<std::mutex> lock(m_handoffWriter);
    const auto k = static_cast<size_t>(slot);
    m_keptValues[k] = value;
    m_kept[k] = 1;
    m_keptAt[k] = m_stateClock.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void Processor::noteHostValue(ParamID id, ParamValue v, bool held)
{
    const int32 slot = stateSlotOf(id);
    if (slot < 0)
        return;
    // The values before their date: a reader that sees the date sees the values of that block
    // or of a newer one.
    const auto k = static_cast<size_t>(slot);
    m_hostValues[k].store(v, std::memory_order_relaxed);
    // Released after the value, so that whoever takes the flag reads this value or a newer one.
    m_held[k].store(held, std::memory_order_release);
    m_hostValueAt[k].store(m_blockDate, std::memory_order_release);
}

void Processor::applyPendingWrites()
{
    if (!m_plugIn)
        return;
    PendingControlWrites* w = m_handoff.take();
    if (!w)
        return;
    for (size_t i = 0; i < w->values.size() && i < m_shownCount; ++i) {
        if (!w->present[i])
            continue;
        m_plugIn->setParameterValue(static_cast<unsigned>(i), w->values[i]);
        showControlValue(static_cast<int32>(i));
    }
    if (w->hasBypass)
        m_bypass = w->bypass;
    if (w->hasJoystick) {
        m_plugIn->setVectorJSXValue(w->joystickX, true);
        m_plugIn->setVectorJSYValue(w->joystickY, true);
        showJoystick();
    }
    m_handoff.markApplied(*w);
}

bool Processor::readState(IBStream* state, PendingControlWrites& into)
{
    if (!state || !m_plugIn)
        return false;
    IBStreamer s(state, kLittleEndian);
    uint64 version = 0;
    // A newer version may lay its fields out otherwise.
    if (!s.readInt64u(version) || version > VSTPluginVersion)
        return false;
    const int32 count = m_plugIn->getControlCount();
    for (int32 i = 0; i < count; ++i) {
        const auto pos = static_cast<size_t>(i);
        if (pos < into.present.size())
            into.present[pos] = 0;
        CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i));
        if (!ctrl)
            continue;
        Field field = fieldOf(ctrl);
        double value = 0.0;
        if (!readField(s, field, value))
            return false;
        if (field != Field::None && pos < into.values.size()) {
            // The processor and the controller both take the value from here, so that they
            // agree on it and the controller's curves see nothing outside their range.
            const double low = std::min(ctrl->lowLimit, ctrl->highLimit);
            const double high = std::max(ctrl->lowLimit, ctrl->highLimit);
            into.values[pos] = std::isnan(value) ? m_defaultValues[pos]
                                                 : static_cast<float>(std::clamp(value, low, high));
            into.present[pos] = 1;
        }
    }
    int16 bypass = 0;
    if (!s.readInt16(bypass))
        return false;
    into.hasBypass = true;
    into.bypass = bypass != 0;
    into.hasJoystick = version >= 1;
    if (into.hasJoystick) {
        if (!s.readFloat(into.joystickX) || !s.readFloat(into.joystickY))
            return false;
        into.joystickX = std::isnan(into.joystickX) ? m_defaultJoystickX
                                                    : std::clamp(into.joystickX, -1.f, 1.f);
        into.joystickY = std::isnan(into.joystickY) ? m_defaultJoystickY
                                                    : std::clamp(into.joystickY, -1.f, 1.f);
    }
    return true;
}

PendingControlWrites Processor::newControlWrites() const
{
    PendingControlWrites writes;
    writes.allocate(m_shownCount);
    return writes;
}

void Processor::commitControlWrites(const PendingControlWrites& writes)
{
    std::lock_guard<std::mutex> lock(m_handoffWriter);
    m_handoff.publish(writes);
    // Dated once published: a block dated later took these writes before its own changes.
    const uint64_t date = m_stateClock.fetch_add(1, std::memory_order_acq_rel) + 1;
    for (size_t i = 0; i < writes.present.size() && i < m_handedAt.size(); ++i)
        if (writes.present[i])
            m_handedAt[i] = date;
    if (writes.hasBypass)
        m_handedAt[m_shownCount] = date;
    if (writes.hasJoystick)
        m_handedAt[m_shownCount + 1] = m_handedAt[m_shownCount + 2] = date;
    if (!m_active)
        applyPendingWrites();
}

tresult PLUGIN_API Processor::setState(IBStream* state)
{
    // The whole stream is read before anything is applied: a stream that ends early changes
    // nothing. Bytes after the known fields are left unread.
    PendingControlWrites read = newControlWrites();
    if (!readState(state, read))
        return kResultFalse;
    commitControlWrites(read);
    return kResultOk;
}

tresult PLUGIN_API Processor::getState(IBStream* state)
{
    if (!state || !m_plugIn)
        return kResultFalse;
    IBStreamer s(state, kLittleEndian);
    if (!s.writeInt64u(VSTPluginVersion))
        return kResultFalse;
    // What the plug-in holds, with what a restore or preset load has handed over and the audio
    // thread not yet applied (hosts save sessions and take undo snapshots right after a
    // restore), and with what the host set on the controller since (hosts save right after
    // setting a value, before the block that hands it over).
    std::lock_guard<std::mutex> lock(m_handoffWriter);
    const PendingControlWrites& pending = m_handoff.unapplied();
    // The newest dated record of a state slot, as the state writes it: the host value a block
    // took last, a controller value kept, or a restore or preset load (its value `handed` while
    // `handedOver`, not yet applied). False when the newest is what the plug-in holds: a host
    // value it plays, or a restore it applied.
    auto newest = [&](size_t slot, ParamID id, const CUICtrl* ctrl, bool handedOver,
                      float handed, float& value) {
        if (slot >= m_kept.size())
            return false;
        uint64_t date = m_hostValueAt[slot].load(std::memory_order_acquire);
        bool plugInHolds = !m_held[slot].load(std::memory_order_acquire);
        float newer =
            plugInHolds
                ? 0.f
                : stateValueOf(id, ctrl, m_hostValues[slot].load(std::memory_order_relaxed));
        if (m_kept[slot] && m_keptAt[slot] > date) {
            date = m_keptAt[slot];
            newer = m_keptValues[slot];
            plugInHolds = false;
        }
        if (m_handedAt[slot] > date) {
            newer = handed;
            plugInHolds = !handedOver;
        }
        if (!plugInHolds)
            value = newer;
        return !plugInHolds;
    };
    const int32 count = m_plugIn->getControlCount();
    for (int32 i = 0; i < count; ++i) {
        CUICtrl* ctrl = m_plugIn->getUICtrlByListIndex(static_cast<unsigned>(i));
        if (!ctrl)
            continue;
        const auto pos = static_cast<size_t>(i);
        float plain = pos < m_shownCount ? m_shownValues[pos].load(std::memory_order_relaxed) : 0.f;
        float newer = 0.f;
        const bool handedOver = pos < pending.present.size() && pending.present[pos];
        if (pos < m_shownCount && newest(pos, static_cast<ParamID>(i), ctrl, handedOver,
                                         handedOver ? pending.values[pos] : 0.f, newer))
            plain = m_plugIn->storedParameterValue(static_cast<unsigned>(i), newer);
        bool ok = true;
        switch (fieldOf(ctrl)) {
        case Field::Int32:
            ok = s.writeInt32(static_cast<int32>(plain));
            break;
        case Field::Float32:
            ok = s.writeFloat(plain);
            break;
        case Field::Float64:
            ok = s.writeDouble(static_cast<double>(plain));
            break;
        case Field::UInt32:
            // The plain value is a list index, which never leaves 0..entries - 1.
            ok = s.writeInt32u(static_cast<uint32>(static_cast<int64>(plain)));
            break;
        case Field::None:
            break;
        }
        if (!ok)
            return kResultFalse;
    }
    float bypassValue = m_bypass.load() ? 1.f : 0.f;
    newest(m_shownCount, kParamBypass, nullptr, pending.hasBypass, pending.bypass ? 1.f : 0.f,
           bypassValue);
    const bool bypass = bypassValue != 0.f;
    float joystick[2] = {m_shownJoystickX.load(std::memory_order_relaxed),
                         m_shownJoystickY.load(std::memory_order_relaxed)};
    const float pendingJoystick[2] = {pending.joystickX, pending.joystickY};
    for (size_t axis = 0; axis < 2; ++axis)
        newest(m_shownCount + 1 + axis, axis == 0 ? kParamJoystickX : kParamJoystickY, nullptr,
               pending.hasJoystick, std::min(std::max(pendingJoystick[axis], -1.f), 1.f),
               joystick[axis]);
    const float joystickX = joystick[0];
    const float joystickY = joystick[1];
    if (!s.writeInt16(bypass ? 1 : 0) || !s.writeFloat(joystickX) || !s.writeFloat(joystickY))
        return kResultFalse;
    return kResultOk;
}

tresult PLUGIN_API Processor::setComponentState(IBStream* state)
{
    if (!m_plugIn)
        return kResultFalse;
    // Read whole, then set the controller's parameters; the plug-in is left alone.
    PendingControlWrites read = newControlWrites();
    if (!readState(state, read))
        return kResultFalse;
    // What the controller shows of each parameter the restore sets, before it sets them.
    std::vector<std::pair<ParamID, ParamValue>> before;
    auto showing = [this, &before](ParamID id) { before.emplace_back(id, getParamNormalized(id)); };
    for (size_t i = 0; i < read.values.size(); ++i)
        if (read.present[i])
            showing(static_cast<ParamID>(i));
    showing(kParamBypass);
    if (read.hasJoystick) {
        showing(kParamJoystickX);
        showing(kParamJoystickY);
    }

    for (size_t i = 0; i < read.values.size(); ++i)
        if (read.present[i])
            setParamNormalizedFromFile(static_cast<ParamID>(i), read.values[i]);
    setParamNormalizedFromFile(kParamBypass, read.bypass ? 1.0 : 0.0);
    if (read.hasJoystick) {
        setParamNormalizedFromFile(kParamJoystickX, 0.5 * read.joystickX + 0.5);
        setParamNormalizedFromFile(kParamJoystickY, 0.5 * read.joystickY + 0.5);
    }
    // Hosts keep a copy of every value, which they fill when they sync with the controller and
    // change only on an edit they hear (or a re-read on restartComponent); their preset loaders
    // restore and read nothing back, and the copies of values they wrote earlier go to the
    // processor with the next block, over the restored state (so do the values a preset load
    // reported just before, when a host sets a session's program first). So the host hears
    // every value the restore changed, as edits, on the thread that restores. Not as a request
    // to re-read everything: hosts that hold a lock of their own around the restore take it
    // again in restartComponent and wait for themselves. Nor as a re-read asked for at the next
    // activation: a host re-reading then would put back over the musician's moves that reached
    // the processor before the controller (automation, control surfaces).
    reportRestoredValues(read, before);
    doBulkCheckUpdateGUI();
    return kResultOk;
}

tresult Processor::setParamNormalizedFromFile(ParamID id, ParamValue plainValue)
{
    if (!getParameterObject(id))
        return kResultFalse;
    // Within 0..1 and a number whatever the parameter's curve makes of the value.
    return EditController::setParamNormalized(id, plainParamToNormalized(id, plainValue));
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
