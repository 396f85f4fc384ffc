// The host contract: call sequences that real hosts make, through the built bundle's VST 3 and
// VST 2 entries. Each row lists the calls in order with the answers they must get, and what the
// instance holds afterwards: its state (getState, effGetChunk), the host's view of its parameters,
// the audio it plays. Hosts save right after a restore, re-send every parameter after one, re-send
// unchanged values every block, choose programs from their own menus and write the program
// parameter with the value it holds; a new host fault becomes one new row.
#include "integration_support.h"
#include "vst2host.h"

#include "VSTProcessor.h"
#include "VellicorClean.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"
#include "vst3/uncountedunknown.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace vlk;
using namespace vlk::test;

namespace {

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 256;
constexpr int kControls = 18;
// Parameters by their control position; the bypass has an id and an index of its own.
constexpr int kBypass = -1;
constexpr ParamID kPresets = 0x70727374;

enum class Signal { Silence, Guitar, Burst };

// Input sample i of a signal, the same for every instance and entry.
float inputSample(Signal signal, int64_t i)
{
    switch (signal) {
    case Signal::Silence:
        return 0.f;
    case Signal::Guitar: {
        // Decaying partials of a low E, plucked every half second.
        const double t = static_cast<double>(i) / kRate;
        const double since = std::fmod(t, 0.5);
        double v = 0.0;
        for (int h = 1; h <= 5; ++h)
            v += std::sin(2.0 * M_PI * 82.41 * h * t) * std::exp(-since * 5.0 * h) / h;
        return static_cast<float>(0.3 * v);
    }
    case Signal::Burst: {
        auto x = static_cast<uint32_t>(i) * 2654435761u + 12345u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return static_cast<float>(x >> 8) / 8388608.f - 1.f;
    }
    }
    return 0.f;
}

// One instance driven through one entry, at 48 kHz in blocks of 256, active from the start.
class Host
{
public:
    virtual ~Host() = default;
    virtual bool restore(const std::vector<uint8_t>& state) = 0;
    virtual std::vector<uint8_t> save() = 0;
    // The host chooses the program for `normalized` from its program menu.
    virtual void chooseProgram(double normalized) = 0;
    // The host writes the program parameter as it writes any other (a flush of its parameter
    // values, a probe); through VST 2 it sets the program.
    virtual void writeProgram(double normalized) = 0;
    // The musician presses the faceplate's preset button; false where the row cannot reach the
    // editor's choice (the bundle's instances).
    virtual bool pressPresetButton() { return false; }
    // The edits (begin, perform, end) and re-read requests the host has heard; forgotten with
    // clearCalls.
    virtual size_t heardCalls() = 0;
    virtual void clearCalls() = 0;
    // A host edit (a knob turn, an automation point) of a parameter's normalized value.
    virtual void edit(int param, double normalized) = 0;
    // The same edit by a host that hands it to the processor at once and tells its controller
    // only later (here: not at all).
    virtual void editLate(int param, double normalized) { edit(param, normalized); }
    // A value set on the controller that the host never hands to the processor; through VST 2
    // a host edit.
    virtual void setOnController(int param, double normalized) { edit(param, normalized); }
    // The value the host shows for a parameter.
    virtual double shown(int param) = 0;
    // The value the host keeps for a parameter from its own edits and the edits it heard.
    virtual double heard(int param) { return shown(param); }
    // The parameter sent again with the value the host shows.
    virtual void resend(int param) = 0;
    virtual void resendAll() = 0;
    // The host deactivates the processor and activates it again (a track bypassed, an export).
    virtual void reactivate() = 0;
    // The parameters a session keeps, as this host names them.
    virtual std::vector<int> sessionParams() = 0;
    // The host reopens a session saved from `from`, with the program `from` shows, the way the
    // host restores such a session.
    virtual void reopen(Host& from) = 0;
    // The program parameter's value; through VST 2 the current program.
    virtual double program() = 0;
    virtual uint32_t tail() = 0;
    // Through the controller's mappings; VST 3 only.
    virtual bool hasPlainMapping() const { return false; }
    virtual double toNormalized(int, double plain) { return plain; }
    virtual double toPlain(int, double normalized) { return normalized; }

    // One block of the signal; channel 0 of the output is recorded.
    void play(Signal signal)
    {
        for (int32 k = 0; k < kBlock; ++k) {
            inL[k] = inputSample(signal, position + k);
            inR[k] = 0.5f * inL[k];
        }
        std::fill(outL.begin(), outL.end(), 99.f);
        std::fill(outR.begin(), outR.end(), 99.f);
        process();
        position += kBlock;
        recorded.insert(recorded.end(), outL.begin(), outL.end());
    }
    bool lastBlockIsACopy() const { return outL == inL && outR == inR; }

    std::vector<float> recorded;

protected:
    virtual void process() = 0;
    std::vector<float> inL = std::vector<float>(kBlock), inR = inL, outL = inL, outR = inL;
    int64_t position = 0;
};

// The VST 3 entry, with a host that keeps a copy of every value, as many hosts do: read from the
// controller at its sync, changed by its own edits and by the edits it hears, all read again on
// restartComponent(kParamValuesChanged), and nothing else. It forwards the controller's edits to
// the processor with the next block (the last value of a parameter wins) and, like some hosts,
// holds a lock of its own around a program change and a restore which restartComponent takes
// again.
class Vst3Host : public Host, public IComponentHandler
{
public:
    Vst3Host()
    {
        module = loadBundle();
        host::ClassInfo info;
        std::string error;
        if (!module || !module->findClass("Vellicor", info, error))
            return;
        plugin = host::Plugin::create(*module, info, error);
        EXPECT_TRUE(plugin) << error;
        start();
    }
    // The framework's Processor on a plug-in made in this process.
    explicit Vst3Host(CPlugIn* plugIn)
    {
        std::string error;
        processor = new Vodu2VST3::Processor(plugIn);
        plugin = host::Plugin::adopt(processor, error);
        EXPECT_TRUE(plugin) << error;
        start();
    }
    ~Vst3Host() override
    {
        if (plugin)
            plugin->controller()->setComponentHandler(nullptr);
        plugin.reset();
        module.reset();
    }
    bool ready() const { return plugin != nullptr; }

    // The component state, then the controller's; the host reads nothing back.
    bool restore(const std::vector<uint8_t>& state) override
    {
        inRestore = true;
        const bool restored = plugin->setState(state) == kResultOk;
        inRestore = false;
        return restored;
    }
    std::vector<int> sessionParams() override
    {
        std::vector<int> params;
        for (const host::ParamRow& row : plugin->parameters())
            if (row.id != kPresets && !(row.flags & ParameterInfo::kIsReadOnly))
                params.push_back(row.id == 0x808 ? kBypass : static_cast<int>(row.id));
        return params;
    }
    // Ardour 7's order: the session's program is set on the controller alone (the host answers
    // each edit it hears at once with the controller's setParamNormalized and queues it for the
    // processor); the saved values go into the host's record; the component state goes to the
    // component and the controller, and the controller's chunk (the same bytes) to the
    // controller again; then every value is read back from the controller, a value that
    // differs from the record queued for the processor.
    void reopen(Host& from) override
    {
        const std::vector<uint8_t> state = from.save();
        const std::vector<int> params = from.sessionParams();
        std::vector<double> saved;
        for (int param : params)
            saved.push_back(from.heard(param));

        echoEdits = true;
        EXPECT_EQ(plugin->controller()->setParamNormalized(kPresets, from.program()), kResultOk);
        for (size_t k = 0; k < params.size(); ++k)
            hostView[id(params[k])] = saved[k];
        inRestore = true;
        EXPECT_EQ(plugin->setState(state), kResultOk);
        std::vector<uint8_t> chunk(state);
        MemoryStream stream(chunk.data(), static_cast<TSize>(chunk.size()));
        EXPECT_EQ(plugin->controller()->setState(&stream), kResultOk);
        inRestore = false;
        for (int param : params) {
            const double value = plugin->controller()->getParamNormalized(id(param));
            if (hostView[id(param)] != value) {
                hostView[id(param)] = value;
                plugin->inputChanges().add(id(param), 0, value);
            }
        }
        echoEdits = false;
    }
    std::vector<uint8_t> save() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(plugin->getState(bytes, error)) << error;
        return bytes;
    }
    void chooseProgram(double normalized) override
    {
        plugin->inputChanges().add(kPresets, 0, normalized);
        inProgramChange = true;
        EXPECT_EQ(plugin->controller()->setParamNormalized(kPresets, normalized), kResultOk);
        inProgramChange = false;
    }
    void writeProgram(double normalized) override
    {
        EXPECT_EQ(plugin->controller()->setParamNormalized(kPresets, normalized), kResultOk);
        plugin->inputChanges().add(kPresets, 0, normalized);
    }
    // As the editor passes the button's release on, inside the button's gesture.
    bool pressPresetButton() override
    {
        if (!processor)
            return false;
        processor->beginEdit(kPresets);
        EXPECT_EQ(processor->choosePreset(0.0), kResultOk);
        processor->endEdit(kPresets);
        return true;
    }
    size_t heardCalls() override { return calls; }
    void clearCalls() override { calls = 0; }
    double program() override { return plugin->controller()->getParamNormalized(kPresets); }
    void edit(int param, double normalized) override
    {
        plugin->controller()->setParamNormalized(id(param), normalized);
        editLate(param, normalized);
    }
    void editLate(int param, double normalized) override
    {
        plugin->inputChanges().add(id(param), 0, normalized);
        hostView[id(param)] = normalized;
    }
    void setOnController(int param, double normalized) override
    {
        plugin->controller()->setParamNormalized(id(param), normalized);
        hostView[id(param)] = normalized;
    }
    double shown(int param) override { return plugin->controller()->getParamNormalized(id(param)); }
    double heard(int param) override
    {
        const auto it = hostView.find(id(param));
        return it == hostView.end() ? shown(param) : it->second;
    }
    void resend(int param) override { edit(param, shown(param)); }
    void resendAll() override
    {
        for (const host::ParamRow& row : plugin->parameters())
            if (row.id != kPresets)
                edit(row.id == 0x808 ? kBypass : static_cast<int>(row.id),
                     plugin->controller()->getParamNormalized(row.id));
    }
    void reactivate() override
    {
        std::string error;
        plugin->stop();
        EXPECT_TRUE(plugin->start(kRate, kBlock, error)) << error;
    }
    uint32_t tail() override { return plugin->processor()->getTailSamples(); }
    bool hasPlainMapping() const override { return true; }
    double toNormalized(int param, double plain) override
    {
        return plugin->controller()->plainParamToNormalized(id(param), plain);
    }
    double toPlain(int param, double normalized) override
    {
        return plugin->controller()->normalizedParamToPlain(id(param), normalized);
    }

    tresult PLUGIN_API beginEdit(ParamID) override
    {
        ++calls;
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue normalized) override
    {
        ++calls;
        plugin->inputChanges().add(id, 0, normalized);
        hostView[id] = normalized;
        if (echoEdits)
            plugin->controller()->setParamNormalized(id, normalized);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID) override
    {
        ++calls;
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        ++calls;
        // Our lock is held: this host would wait for itself forever.
        EXPECT_FALSE(inProgramChange) << "restartComponent from inside the program change";
        EXPECT_FALSE(inRestore) << "restartComponent from inside the restore";
        if (flags & kParamValuesChanged)
            readAll();
        return kResultOk;
    }
    VLK_UNCOUNTED_UNKNOWN(IComponentHandler)

protected:
    void process() override
    {
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        EXPECT_EQ(plugin->process(in, 2, out, 2, kBlock), kResultOk);
    }

private:
    void start()
    {
        if (!plugin)
            return;
        plugin->controller()->setComponentHandler(this);
        std::string error;
        EXPECT_TRUE(plugin->start(kRate, kBlock, error)) << error;
        readAll();
    }
    // The host's sync: its copy of every value from the controller.
    void readAll()
    {
        for (const host::ParamRow& row : plugin->parameters())
            hostView[row.id] = plugin->controller()->getParamNormalized(row.id);
    }
    static ParamID id(int param) { return param == kBypass ? 0x808 : static_cast<ParamID>(param); }
    std::unique_ptr<host::Module> module;
    std::unique_ptr<host::Plugin> plugin;
    // The Processor when it was made in this process; owned by `plugin`.
    Vodu2VST3::Processor* processor = nullptr;
    size_t calls = 0;
    bool inProgramChange = false;
    bool inRestore = false;
    bool echoEdits = false;
    // The host's copy of the values: read at its sync, then what it sent and what the
    // controller reported.
    std::map<ParamID, double> hostView;
};

// The VST 2 entry, resumed at the start.
class Vst2Host : public Host
{
public:
    Vst2Host()
    {
        std::string error;
        plugin = host::Vst2Plugin::load(VLK_BUNDLE_DIR, error);
        EXPECT_TRUE(plugin) << error;
        if (plugin)
            plugin->start(static_cast<float>(kRate), kBlock);
    }
    bool ready() const { return plugin != nullptr; }

    bool restore(const std::vector<uint8_t>& state) override { return plugin->setChunk(state); }
    std::vector<uint8_t> save() override
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(plugin->getChunk(bytes, error)) << error;
        return bytes;
    }
    void chooseProgram(double normalized) override { writeProgram(normalized); }
    void writeProgram(double normalized) override
    {
        const auto last = static_cast<double>(fx()->num_programs - 1);
        plugin->dispatch(kEffSetProgram, 0, static_cast<intptr_t>(std::lround(normalized * last)));
    }
    double program() override
    {
        const auto last = static_cast<double>(fx()->num_programs - 1);
        return last > 0 ? static_cast<double>(plugin->dispatch(kEffGetProgram)) / last : 0.0;
    }
    // Edits, automation and display updates the effect asked of the host.
    size_t heardCalls() override
    {
        return static_cast<size_t>(std::count_if(
            plugin->hostCalls.begin(), plugin->hostCalls.end(), [](const auto& c) {
                return c.opcode == kHostBeginEdit || c.opcode == kHostAutomate ||
                       c.opcode == kHostEndEdit || c.opcode == kHostUpdateDisplay;
            }));
    }
    void clearCalls() override { plugin->hostCalls.clear(); }
    void edit(int param, double normalized) override
    {
        fx()->set_parameter(fx(), index(param), static_cast<float>(normalized));
    }
    // Automation as VST 2 hosts play it: set from the audio callback right before the block it
    // belongs to. The wrapper hands it to the processor with that block and to the edit
    // controller only when it next brings the controller up to date.
    void editLate(int param, double normalized) override
    {
        automation.emplace_back(index(param), static_cast<float>(normalized));
    }
    double shown(int param) override { return fx()->get_parameter(fx(), index(param)); }
    void resend(int param) override { edit(param, shown(param)); }
    void resendAll() override
    {
        for (uint32_t i = 0; i < static_cast<uint32_t>(fx()->num_params); ++i)
            fx()->set_parameter(fx(), i, fx()->get_parameter(fx(), i));
    }
    std::vector<int> sessionParams() override
    {
        std::vector<int> params;
        for (int i = 0; i < fx()->num_params; ++i)
            params.push_back(i == 23 ? kBypass : i);
        return params;
    }
    void reactivate() override
    {
        plugin->stop();
        EXPECT_TRUE(plugin->start(static_cast<float>(kRate), kBlock));
    }
    // The session's program, then its chunk.
    void reopen(Host& from) override
    {
        const std::vector<uint8_t> state = from.save();
        writeProgram(from.program());
        EXPECT_TRUE(plugin->setChunk(state));
    }
    uint32_t tail() override
    {
        return static_cast<uint32_t>(plugin->dispatch(kEffGetTailSize));
    }

protected:
    void process() override
    {
        for (const auto& [i, value] : automation)
            fx()->set_parameter(fx(), i, value);
        automation.clear();
        const float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        fx()->process_float(fx(), in, out, kBlock);
    }

private:
    vst_effect* fx() const { return plugin->effect(); }
    std::vector<std::pair<uint32_t, float>> automation;
    static uint32_t index(int param) { return param == kBypass ? 23u : static_cast<uint32_t>(param); }
    std::unique_ptr<host::Vst2Plugin> plugin;
};

// A plug-in on the framework with two factory presets: "Dawn", what it holds when made, and
// "Dusk", far from it: three controls made at 0 that it sets to 0.9, 0.2 and 0.7, and the
// joystick that it moves from the centre to the top. It plays its input times Drive.
class DuskPlugIn : public CPlugIn
{
public:
    DuskPlugIn()
    {
        m_blockProcessing = true;
        const char* names[3] = {"Drive", "Tone", "Room"};
        const double dusk[3] = {0.9, 0.2, 0.7};
        for (unsigned i = 0; i < 3; ++i) {
            CUICtrl c;
            c.kind = kCtrlContinuous;
            c.ctrlId = i;
            c.valueType = kValueFloat;
            c.lowLimit = 0.f;
            c.highLimit = 1.f;
            c.pFloat = &values[i];
            c.setLabel(names[i]);
            c.presetValues[1] = dusk[i];
            m_controlList.append(c);
        }
        m_presetNames[0] = "Dawn";
        m_presetNames[1] = "Dusk";
        m_jsX.presetValues[1] = 1.0;
        m_jsY.presetValues[1] = 1.0;
        buildControlTables();
    }
    bool processVSTAudioBuffer(float** inputs, float** outputs, unsigned channels,
                               int frames) override
    {
        for (unsigned c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                outputs[c][i] = inputs[c][i] * values[0];
        return true;
    }
    float values[3] = {};
};

// A state: the defaults with some fields changed (a control position, or kBypass).
struct Field
{
    int position;
    double value;
};
using StateFields = std::vector<Field>;

std::vector<uint8_t> stateOf(const StateFields& fields)
{
    std::vector<uint8_t> s = defaultStream();
    for (const Field& f : fields) {
        if (f.position == kBypass) {
            putField<int16_t>(s, kBypassOffset, static_cast<int16_t>(f.value));
            continue;
        }
        const size_t at = controlOffset(static_cast<size_t>(f.position));
        switch (f.position) {
        case 10:
        case 11:
        case 13:
        case 15:
            putField<int32_t>(s, at, static_cast<int32_t>(f.value));
            break;
        case 17:
            putField<uint32_t>(s, at, static_cast<uint32_t>(f.value));
            break;
        default:
            putField<float>(s, at, static_cast<float>(f.value));
            break;
        }
    }
    return s;
}

// A control's plain value as its state field holds it.
double fieldValue(const std::vector<uint8_t>& state, int position)
{
    const size_t at = controlOffset(static_cast<size_t>(position));
    switch (position) {
    case 10:
    case 11:
    case 13:
    case 15:
        return fieldAt<int32_t>(state, at);
    case 17:
        return fieldAt<uint32_t>(state, at);
    default:
        return fieldAt<float>(state, at);
    }
}

// Plain values across a control's range that the round trip must keep: the ends, the default,
// evenly spaced values with their float neighbours; the whole numbers of int and list controls.
std::vector<float> valuesOf(int position, float low, float high)
{
    const bool whole = position == 10 || position == 11 || position == 13 || position == 15 ||
                       position == 17;
    std::vector<float> values;
    if (whole) {
        for (float v = low; v <= high; v += 1.f)
            values.push_back(v);
        return values;
    }
    values = {low, high, static_cast<float>(fieldValue(defaultStream(), position))};
    if (position == 1)
        values.push_back(40.f); // the Gain Drive that drifted on every save in one host
    for (int k = 1; k < 24; ++k) {
        const float v = low + (high - low) * static_cast<float>(k) / 24.f;
        for (float x : {v, std::nextafter(v, low), std::nextafter(v, high)})
            values.push_back(x);
    }
    return values;
}

enum class Op {
    Restore,        // the host restores `state`; the answer is success
    RestoreOwn,     // the instance restores the state it gives (its own)
    ExpectState,    // the saved state is `state`
    Choose,         // the host chooses the program for `value` from its program menu
    WriteProgram,   // the host writes the program parameter with `value` like any other
    Press,          // the musician presses the faceplate's preset button
    ClearCalls,     // the host forgets the edits it heard
    ExpectNoCalls,  // the host heard no edit and no re-read request since ClearCalls
    Edit,           // a host edit of `param` to `value`
    EditLate,       // the same edit, the controller told of it only later
    SetOnController, // `param` set to `value` on the controller alone
    RestoreMain,    // the twin restores the state the main instance saves
    Play,           // `blocks` blocks of `signal`, `resent` parameters sent again before each
    ExpectCopy,     // the last block's output is its input (bypass)
    ExpectShown,    // the host shows `value` for `param`
    ExpectHeard,    // the host's own record of `param` is `value`
    ExpectLevel,    // the last `blocks` blocks rang with an RMS above `value`
    ExpectTwinSame, // the twin played exactly the same audio
    ExpectRoundTrip,   // every control's values survive the host's round trips
    ExpectTailCovers,  // the reported tail covers the ring after a burst at full reverb
    Reopen,            // the twin reopens the session saved from the main instance
    ExpectTwinHoldsMain, // the twin's state, controller and host record are the main's
    Reactivate,        // the host deactivates the processor and activates it again
};

struct Step
{
    Op op;
    StateFields state = {};
    int param = 0;
    double value = 0.0;
    Signal signal = Signal::Silence;
    int blocks = 1;
    std::vector<int> resent = {};
    bool twin = false; // the step drives the row's second instance
};

Step restore(StateFields s) { return {Op::Restore, std::move(s)}; }
Step expectState(StateFields s) { return {Op::ExpectState, std::move(s)}; }
Step choose(double v = 0.0) { return {Op::Choose, {}, 0, v}; }
Step writeProgram(double v) { return {Op::WriteProgram, {}, 0, v}; }
Step press() { return {Op::Press}; }
Step edit(int param, double v) { return {Op::Edit, {}, param, v}; }
Step editLate(int param, double v) { return {Op::EditLate, {}, param, v}; }
Step setOnController(int param, double v) { return {Op::SetOnController, {}, param, v}; }
Step play(Signal signal, int blocks = 1, std::vector<int> resent = {})
{
    return {Op::Play, {}, 0, 0.0, signal, blocks, std::move(resent)};
}
Step expectCopy() { return {Op::ExpectCopy}; }
Step expectShown(int param, double v) { return {Op::ExpectShown, {}, param, v}; }
Step expectHeard(int param, double v) { return {Op::ExpectHeard, {}, param, v}; }
Step expectLevel(int blocks, double rms) { return {Op::ExpectLevel, {}, 0, rms, Signal::Silence, blocks}; }
Step on(Step s)
{
    s.twin = true;
    return s;
}

// The bundle through its VST 3 or VST 2 entry; the framework's Processor on DuskPlugIn or on the
// amplifier, made in this process (the editor's choices reach it there).
enum Entry { kVst3, kVst2, kDusk, kAmp };

struct Row
{
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// A musician's session: a factory preset loaded (`load`), then controls turned away from it and
// the session saved; reopened by another instance, as the host restores such a session. The
// values turned are normalized, by parameter.
Row sessionAfter(const char* name, Step load, const std::vector<std::pair<int, double>>& turned)
{
    std::vector<Step> steps = {play(Signal::Silence), load};
    for (const auto& [param, value] : turned)
        steps.push_back(edit(param, value));
    for (Step s : {play(Signal::Guitar), on({Op::Reopen}), on(play(Signal::Guitar)),
                   Step{Op::ExpectTwinHoldsMain}})
        steps.push_back(s);
    return {name, steps};
}

// Values a host sets right after adding the plug-in (drive channel, Gain Drive at half its
// travel, Cab3, reverb 0.009), each on the controller and queued for the processor.
const std::vector<Step> kHostValues = {edit(10, 1.0), edit(1, 0.5), edit(17, 0.6), edit(14, 0.3)};

// A row that plays the host's values after `between`, and a twin that plays them without the
// program writes in it: the host hears nothing of those, and both hold and sound the same.
Row hostValuesThen(const char* name, const std::vector<Step>& between)
{
    std::vector<Step> steps = {play(Signal::Silence)};
    steps.insert(steps.end(), kHostValues.begin(), kHostValues.end());
    steps.push_back({Op::ClearCalls});
    steps.insert(steps.end(), between.begin(), between.end());
    steps.push_back({Op::ExpectNoCalls});
    for (Step s : {play(Signal::Guitar, 8), expectShown(10, 1.0), expectShown(1, 0.5),
                   expectShown(17, 0.6), expectShown(14, 0.3), on(play(Signal::Silence))})
        steps.push_back(s);
    for (const Step& s : kHostValues)
        steps.push_back(on(s));
    for (const Step& s : between)
        if (s.op == Op::Play)
            steps.push_back(on(s));
    for (Step s : {on(play(Signal::Guitar, 8)), Step{Op::ExpectTwinSame},
                   Step{Op::ExpectTwinHoldsMain}})
        steps.push_back(s);
    return {name, steps};
}

std::vector<Step> programProbe()
{
    std::vector<Step> steps;
    for (double v : {0.0, 0.25, 0.5, 0.75, 1.0, 0.0})
        steps.push_back(writeProgram(v));
    return steps;
}

const StateFields kChanged = {{0, 3.25}, {1, 12.0}, {10, 1}, {11, 3}, {14, 0.01}, {17, 2}};
const StateFields kChangedBypassed = {{1, 12.0}, {10, 1}, {17, 4}, {kBypass, 1}};
const StateFields kFactoryBypassed = {{kBypass, 1}};
constexpr int kResentTailBlocks = 300;
// A preset file as a script author saves one: the drive channel, Gain Clean 0.75, Cab4, reverb
// 0.5, the short reverb in high quality.
const StateFields kLoaded = {{10, 1}, {0, 7.5}, {17, 4}, {14, 0.015}, {13, 0}, {15, 1}};
// Its values as the host's copy holds them.
const std::vector<Step> kLoadedHeard = {expectHeard(10, 1.0), expectHeard(0, 0.75),
                                        expectHeard(17, 0.8), expectHeard(14, 0.5),
                                        expectHeard(13, 0.0), expectHeard(15, 1.0)};

// The steps of the pieces, in order.
std::vector<Step> steps(std::initializer_list<std::vector<Step>> pieces)
{
    std::vector<Step> all;
    for (const std::vector<Step>& piece : pieces)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

// The amplifier has one factory program, which it holds from the start: a host writing the
// program parameter, or choosing the program from its menu, chooses what it holds and changes
// nothing. The faceplate's button loads the preset (kPressRows).
const Row kRows[] = {
    // A session saved (or an undo snapshot taken) right after a restore, before any block.
    {"RestoreThenReadWhileActive",
     {play(Signal::Silence), restore(kChanged), expectState(kChanged), play(Signal::Guitar),
      expectState(kChanged)}},
    // Hosts re-send every parameter after a restore, the program among them.
    {"RestoreThenTheShownProgramAgain",
     {play(Signal::Silence), restore(kChanged), choose(), play(Signal::Guitar),
      expectState(kChanged)}},
    // Knobs moved, then the one program chosen again from the host's menu: the knobs stay.
    {"MovedControlThenTheProgramMenu",
     {play(Signal::Silence), edit(0, 0.7), edit(17, 0.8), play(Signal::Guitar), {Op::ClearCalls},
      choose(), {Op::ExpectNoCalls}, expectShown(0, 0.7), expectShown(17, 0.8),
      play(Signal::Guitar), expectState({{0, 7.0}, {17, 4}})}},
    // The host's values flushed with the program parameter last, at the value it holds (a host
    // that selected the program when it added the plug-in).
    hostValuesThen("HostValuesThenTheHeldProgramInOneFlush", {writeProgram(0.0)}),
    // A host that probes the program parameter from 0 to 1 and puts back the value it held.
    hostValuesThen("ProgramProbedAndRestored", programProbe()),
    // Values set, then the program parameter written with the value it holds, after a block.
    hostValuesThen("ValuesThenTheHeldProgramWritten", {play(Signal::Guitar), writeProgram(0.0)}),
    // A flat automation lane on reverb type and quality while the reverb rings out.
    {"ResentReverbValuesKeepTheTail",
     {edit(14, 1.0), edit(13, 0.0), edit(15, 1.0), play(Signal::Guitar, 40),
      play(Signal::Silence, kResentTailBlocks, {13, 15}), expectLevel(kResentTailBlocks, 1e-3),
      on(edit(14, 1.0)), on(edit(13, 0.0)), on(edit(15, 1.0)), on(play(Signal::Guitar, 40)),
      on(play(Signal::Silence, kResentTailBlocks)), {Op::ExpectTwinSame}}},
    // An instance and one that restored its own state sound the same on the drive channel.
    {"FreshAndRestoredSoundTheSame",
     {edit(10, 1.0), play(Signal::Guitar, 100), on({Op::RestoreOwn}), on(edit(10, 1.0)),
      on(play(Signal::Guitar, 100)), {Op::ExpectTwinSame}}},
    {"EveryControlSurvivesTheHostsRoundTrip", {{Op::ExpectRoundTrip}}},
    {"TailCoversTheReverbDecay", {{Op::ExpectTailCovers}}},
    // A value the host sets (on the controller, queued for the processor) is in the state saved
    // right after it, before the block that hands it over; a twin restored from that state
    // holds and plays it.
    {"ControllerSetSavedBeforeAnyBlock",
     {edit(17, 0.8), edit(kBypass, 1.0), expectState({{17, 4}, {kBypass, 1}}),
      on({Op::RestoreMain}), on(expectState({{17, 4}, {kBypass, 1}})), on(expectShown(17, 0.8)),
      on(expectShown(kBypass, 1.0)), on(play(Signal::Guitar)), on(expectCopy()),
      play(Signal::Guitar), expectCopy(), expectState({{17, 4}, {kBypass, 1}})}},
    // The same after blocks have run: Cab4 taken by a block, then Cab2 set and saved.
    {"ControllerSetSavedAfterBlocks",
     {play(Signal::Guitar, 2), edit(17, 0.8), play(Signal::Guitar), edit(17, 0.4),
      expectState({{17, 2}}), on({Op::RestoreMain}), on(expectState({{17, 2}})),
      on(expectShown(17, 0.4)), play(Signal::Guitar), expectState({{17, 2}})}},
    // The newer of a controller set and a value a block took from the host's queue is saved:
    // automation queued after a knob turn, then a controller set after automation, which the
    // host never hands to the processor and a block does not undo.
    {"NewerOfControllerSetAndQueuedValueIsSaved",
     {play(Signal::Silence), edit(0, 0.7), editLate(0, 0.2), play(Signal::Guitar),
      expectState({{0, 2.0}}), editLate(0, 0.4), play(Signal::Guitar), setOnController(0, 0.9),
      expectState({{0, 9.0}}), play(Signal::Guitar), expectState({{0, 9.0}}),
      on({Op::RestoreMain}), on(expectState({{0, 9.0}})), on(expectShown(0, 0.9))}},
    // Gain Drive 40, Clean Bass 0.7, the drive channel, reverb 0.01 and Cab3 after the program
    // was chosen: the reopened session plays, shows and saves them. Through VST 2 the row guards
    // the wrapper, which hands the controller the values the host set before the program.
    sessionAfter("SessionSavedAfterTheProgramReopens", choose(),
                 {{1, 0.900969}, {3, 0.7}, {10, 1.0}, {14, 1.0 / 3.0}, {17, 0.6}}),
    // A preset file loaded (the component state, then the controller's) by a host that had
    // written three switches and put them back, as hosts that probe their parameters do: the
    // copies it sends with the next block are the loaded values, so it shows, plays and saves
    // the file's setting, as an instance that only loaded it does. Loaded again, the file
    // changes nothing, and the host hears nothing.
    {"SwitchesProbedThenAPresetFileLoaded",
     steps({{play(Signal::Silence), edit(10, 1.0), edit(13, 0.0), edit(15, 1.0), edit(10, 0.0),
             edit(13, 1.0), edit(15, 0.0), restore(kLoaded), play(Signal::Guitar, 8)},
            kLoadedHeard,
            {expectState(kLoaded), {Op::ClearCalls}, restore(kLoaded), {Op::ExpectNoCalls},
             on(play(Signal::Silence)), on(restore(kLoaded)), on(play(Signal::Guitar, 8)),
             {Op::ExpectTwinSame}}})},
    // A move the host handed to the processor alone (automation, a control surface: the
    // controller hears of it later) is in the host's copy: the file loaded again sets the value
    // the controller still shows, and the host hears it.
    {"MoveToTheProcessorAloneThenTheFileAgain",
     {play(Signal::Silence), restore(kLoaded), play(Signal::Guitar), editLate(10, 0.0),
      play(Signal::Guitar), restore(kLoaded), expectHeard(10, 1.0), play(Signal::Guitar),
      expectState(kLoaded)}},
    // Moves handed to the processor alone after a preset file, then the processor deactivated
    // and activated (the track bypassed, an export): the host is asked for nothing, and its
    // copy, the processor and the saved state keep the moves and the file's other values.
    {"MovesToTheProcessorAloneSurviveAReactivation",
     {play(Signal::Silence), restore(kLoaded), editLate(0, 0.3), editLate(17, 0.4),
      play(Signal::Guitar), {Op::ClearCalls}, {Op::Reactivate}, play(Signal::Guitar, 2),
      {Op::ExpectNoCalls}, expectHeard(0, 0.3), expectHeard(17, 0.4), expectHeard(10, 1.0),
      expectHeard(15, 1.0),
      expectState({{10, 1}, {0, 3.0}, {17, 2}, {14, 0.015}, {13, 0}, {15, 1}})}},
};

// The faceplate's preset button on the amplifier: the musician's choice loads the factory
// preset whatever the amplifier holds, and the host hears of it.
const Row kPressRows[] = {
    // A restore with bypass on and a preset load before the next block: both arrive whole.
    {"RestoreAndPresetInOneBlock",
     {play(Signal::Silence), restore(kChangedBypassed), edit(0, 0.7), press(),
      play(Signal::Guitar), expectCopy(), expectState(kFactoryBypassed), expectShown(kBypass, 1.0),
      expectShown(0, 0.1), play(Signal::Guitar), expectCopy()}},
    // A knob moved, then the button: the preset loads, the host's view follows, and no host call
    // is re-entered.
    {"MovedControlThenThePresetButton",
     {play(Signal::Silence), edit(0, 0.7), edit(17, 0.8), play(Signal::Guitar), press(),
      expectShown(0, 0.1), expectShown(17, 0.2), play(Signal::Guitar), expectState({})}},
    // Knobs and automation that reached the processor only (the controller hears of them late),
    // then the button: the host hears every value it sets, those the controller still held
    // included, and its record, the controller and the plug-in agree.
    {"LateControllerThenThePresetButton",
     {play(Signal::Silence), editLate(0, 0.7), editLate(10, 1.0), editLate(12, 0.9),
      editLate(14, 0.66), editLate(17, 0.8), play(Signal::Guitar), press(), expectHeard(0, 0.1),
      expectHeard(10, 0.0), expectHeard(12, 0.5), expectHeard(14, 0.0), expectHeard(17, 0.2),
      expectShown(0, 0.1), expectShown(17, 0.2), play(Signal::Guitar), expectState({})}},
    // The button pressed with the preset's own values: it loads again, unchanged.
    {"ThePresetButtonTwice",
     {play(Signal::Silence), press(), play(Signal::Guitar), press(), play(Signal::Guitar),
      expectState({}), expectShown(0, 0.1)}},
    sessionAfter("SessionSavedAfterThePresetButtonReopens", press(),
                 {{1, 0.900969}, {3, 0.7}, {10, 1.0}, {14, 1.0 / 3.0}, {17, 0.6}}),
};

// A framework plug-in with two presets: the host choosing the other one from its menu loads it;
// a reopened session sets that program before it restores, and the restored values win.
const Row kDuskRows[] = {
    sessionAfter("SessionSavedAfterTheProgramReopens", choose(1.0),
                 {{0, 0.25}, {1, 0.6}, {2, 0.0}}),
    // The program the plug-in shows written again after a knob moved: nothing loads.
    {"TheShownProgramAgainAfterAKnob",
     {play(Signal::Silence), choose(1.0), edit(0, 0.25), play(Signal::Guitar), {Op::ClearCalls},
      writeProgram(1.0), {Op::ExpectNoCalls}, expectShown(0, 0.25), play(Signal::Guitar),
      choose(0.0), expectShown(0, 0.0), expectShown(2, 0.0)}},
};

double rmsOfLast(const std::vector<float>& x, size_t samples)
{
    double e = 0.0;
    for (size_t i = x.size() - std::min(samples, x.size()); i < x.size(); ++i)
        e += static_cast<double>(x[i]) * x[i];
    return std::sqrt(e / static_cast<double>(std::max<size_t>(samples, 1)));
}

// Restores states holding each value and re-sends every parameter as hosts do after a restore;
// through VST 3 also plain -> normalized -> plain in the controller and the normalized value sent
// to the processor. The plug-in must hold the value itself every time.
void expectRoundTrip(Host& h)
{
    // Each control's plain range.
    const float low[kControls] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    const float high[kControls] = {10, 60, 2, 1, 1, 1, 1, 1, 1, 1, 1, 4, 2, 1, 0.03f, 1, 1, 5};
    for (int k = 0; k < kControls; ++k) {
        SCOPED_TRACE("control " + std::to_string(k));
        for (float plain : valuesOf(k, low[k], high[k])) {
            SCOPED_TRACE(plain);
            ASSERT_TRUE(h.restore(stateOf({{k, plain}})));
            h.resendAll();
            h.play(Signal::Silence);
            ASSERT_EQ(fieldValue(h.save(), k), plain);
            if (!h.hasPlainMapping())
                continue;
            const double normalized = h.toNormalized(k, plain);
            ASSERT_EQ(static_cast<float>(h.toPlain(k, normalized)), plain);
            h.edit(k, normalized);
            h.play(Signal::Silence);
            ASSERT_EQ(fieldValue(h.save(), k), plain);
        }
    }
}

// A full-scale burst through the loudest drive settings with the reverb at its maximum: the
// samples after the burst until the output last stood above -80 dBFS fit in the reported tail.
void expectTailCovers(Host& h)
{
    for (auto [param, v] : {std::pair<int, double>{14, 1.0}, {15, 1.0}, {10, 1.0}, {1, 1.0}, {12, 1.0}})
        h.edit(param, v);
    const int burstBlocks = static_cast<int>(kRate / 2) / kBlock;
    const int ringBlocks = static_cast<int>(kRate * 4.5) / kBlock;
    h.play(Signal::Silence);
    h.recorded.clear();
    for (int b = 0; b < burstBlocks; ++b)
        h.play(Signal::Burst);
    for (int b = 0; b < ringBlocks; ++b)
        h.play(Signal::Silence);
    const size_t stop = static_cast<size_t>(burstBlocks * kBlock);
    size_t last = stop;
    for (size_t i = stop; i < h.recorded.size(); ++i)
        if (std::fabs(h.recorded[i]) > 1e-4f)
            last = i + 1;
    const size_t ring = last - stop;
    EXPECT_GT(ring, static_cast<size_t>(3 * kRate)) << "the reverb rang";
    EXPECT_LE(ring, h.tail());
}

class HostContract : public ::testing::TestWithParam<std::tuple<Row, Entry>>
{
protected:
    std::unique_ptr<Host> make(Entry entry)
    {
        if (entry == kDusk || entry == kAmp) {
            CPlugIn* plugIn = entry == kDusk ? static_cast<CPlugIn*>(new DuskPlugIn)
                                             : new CVellicorClean;
            auto h = std::make_unique<Vst3Host>(plugIn);
            return h->ready() ? std::move(h) : nullptr;
        }
        if (entry == kVst3) {
            auto h = std::make_unique<Vst3Host>();
            return h->ready() ? std::move(h) : nullptr;
        }
        auto h = std::make_unique<Vst2Host>();
        return h->ready() ? std::move(h) : nullptr;
    }
};

TEST_P(HostContract, CallSequence)
{
    const Row& row = std::get<0>(GetParam());
    const Entry entry = std::get<1>(GetParam());
    std::unique_ptr<Host> main = make(entry);
    std::unique_ptr<Host> twin;
    ASSERT_TRUE(main);
    for (size_t n = 0; n < row.steps.size(); ++n) {
        const Step& s = row.steps[n];
        SCOPED_TRACE("step " + std::to_string(n));
        if (s.twin && !twin) {
            twin = make(entry);
            ASSERT_TRUE(twin);
        }
        Host& h = s.twin ? *twin : *main;
        switch (s.op) {
        case Op::Restore:
            ASSERT_TRUE(h.restore(stateOf(s.state)));
            break;
        case Op::RestoreOwn:
            ASSERT_TRUE(h.restore(h.save()));
            break;
        case Op::ExpectState:
            EXPECT_EQ(h.save(), stateOf(s.state));
            break;
        case Op::Choose:
            h.chooseProgram(s.value);
            break;
        case Op::WriteProgram:
            h.writeProgram(s.value);
            break;
        case Op::Press:
            ASSERT_TRUE(h.pressPresetButton()) << "no editor choice on this entry";
            break;
        case Op::ClearCalls:
            h.clearCalls();
            break;
        case Op::ExpectNoCalls:
            EXPECT_EQ(h.heardCalls(), 0u);
            break;
        case Op::Edit:
            h.edit(s.param, s.value);
            break;
        case Op::EditLate:
            h.editLate(s.param, s.value);
            break;
        case Op::SetOnController:
            h.setOnController(s.param, s.value);
            break;
        case Op::RestoreMain:
            ASSERT_TRUE(s.twin);
            ASSERT_TRUE(h.restore(main->save()));
            break;
        case Op::Play:
            for (int b = 0; b < s.blocks; ++b) {
                for (int param : s.resent)
                    h.resend(param);
                h.play(s.signal);
            }
            break;
        case Op::ExpectCopy:
            EXPECT_TRUE(h.lastBlockIsACopy());
            break;
        case Op::ExpectShown:
            EXPECT_NEAR(h.shown(s.param), s.value, 1e-6) << "parameter " << s.param;
            break;
        case Op::ExpectHeard:
            EXPECT_NEAR(h.heard(s.param), s.value, 1e-6) << "parameter " << s.param;
            break;
        case Op::ExpectLevel:
            EXPECT_GT(rmsOfLast(h.recorded, static_cast<size_t>(s.blocks * kBlock)), s.value);
            break;
        case Op::ExpectTwinSame:
            ASSERT_TRUE(twin);
            EXPECT_EQ(main->recorded, twin->recorded);
            break;
        case Op::ExpectRoundTrip:
            expectRoundTrip(h);
            break;
        case Op::ExpectTailCovers:
            expectTailCovers(h);
            break;
        case Op::Reopen:
            ASSERT_TRUE(s.twin);
            h.reopen(*main);
            break;
        case Op::ExpectTwinHoldsMain:
            ASSERT_TRUE(twin);
            EXPECT_EQ(twin->save(), main->save());
            for (int param : main->sessionParams()) {
                EXPECT_NEAR(twin->shown(param), main->shown(param), 1e-6) << "parameter " << param;
                EXPECT_NEAR(twin->heard(param), main->shown(param), 1e-6) << "parameter " << param;
            }
            break;
        case Op::Reactivate:
            h.reactivate();
            break;
        }
    }
}

std::string rowName(const ::testing::TestParamInfo<std::tuple<Row, Entry>>& p)
{
    const char* entries[] = {"_Vst3", "_Vst2", "_Dusk", "_Amp"};
    return std::string(std::get<0>(p.param).name) + entries[std::get<1>(p.param)];
}

INSTANTIATE_TEST_SUITE_P(Rows, HostContract,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(kVst3, kVst2)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(PressRows, HostContract,
                         ::testing::Combine(::testing::ValuesIn(kPressRows),
                                            ::testing::Values(kAmp)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(DuskRows, HostContract,
                         ::testing::Combine(::testing::ValuesIn(kDuskRows),
                                            ::testing::Values(kDusk)),
                         rowName);

} // namespace
