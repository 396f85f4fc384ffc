// The host contract: call sequences that real hosts make, through the built bundle's VST 3 and
// VST 2 entries. Each row lists the calls in order with the answers they must get, and what the
// instance holds afterwards: its state (getState, effGetChunk), the host's view of its parameters,
// the audio it plays. Hosts save right after a restore, re-send every parameter after one, re-send
// unchanged values every block and choose programs from their own menus; a new host fault becomes
// one new row.
#include "integration_support.h"
#include "vst2host.h"

#include "VSTProcessor.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/common/memorystream.h"
#include "vst3/uncountedunknown.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    // The host chooses the first factory program from its program menu.
    virtual void chooseProgram() = 0;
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
    // The parameters a session keeps, as this host names them.
    virtual std::vector<int> sessionParams() = 0;
    // The host reopens a session saved from `from`, whose last choice from the program menu was
    // the first factory program, the way the host restores such a session.
    virtual void reopen(Host& from) = 0;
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

// The VST 3 entry, with a host that forwards the controller's edits to the processor with the
// next block (the last value of a parameter wins) and that, like some hosts, holds a lock of its
// own around a program change which restartComponent takes again.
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
    // The framework's Processor on a plug-in of the test's own, made in this process.
    explicit Vst3Host(CPlugIn* plugIn)
    {
        std::string error;
        plugin = host::Plugin::adopt(new Vodu2VST3::Processor(plugIn), error);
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

    bool restore(const std::vector<uint8_t>& state) override
    {
        return plugin->setState(state) == kResultOk;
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
        EXPECT_EQ(plugin->controller()->setParamNormalized(kPresets, 0.0), kResultOk);
        for (size_t k = 0; k < params.size(); ++k)
            hostView[id(params[k])] = saved[k];
        EXPECT_EQ(plugin->setState(state), kResultOk);
        std::vector<uint8_t> chunk(state);
        MemoryStream stream(chunk.data(), static_cast<TSize>(chunk.size()));
        EXPECT_EQ(plugin->controller()->setState(&stream), kResultOk);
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
    void chooseProgram() override
    {
        plugin->inputChanges().add(kPresets, 0, 0.0);
        inProgramChange = true;
        EXPECT_EQ(plugin->controller()->setParamNormalized(kPresets, 0.0), kResultOk);
        inProgramChange = false;
    }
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

    tresult PLUGIN_API beginEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue normalized) override
    {
        plugin->inputChanges().add(id, 0, normalized);
        hostView[id] = normalized;
        if (echoEdits)
            plugin->controller()->setParamNormalized(id, normalized);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32) override
    {
        // Our lock is held: this host would wait for itself forever.
        EXPECT_FALSE(inProgramChange) << "restartComponent from inside the program change";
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
    }
    static ParamID id(int param) { return param == kBypass ? 0x808 : static_cast<ParamID>(param); }
    std::unique_ptr<host::Module> module;
    std::unique_ptr<host::Plugin> plugin;
    bool inProgramChange = false;
    bool echoEdits = false;
    // The host's own record of values: what it sent and what the controller reported.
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
    void chooseProgram() override { plugin->dispatch(kEffSetProgram, 0, 0); }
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
    // The session's program, then its chunk.
    void reopen(Host& from) override
    {
        const std::vector<uint8_t> state = from.save();
        plugin->dispatch(kEffSetProgram, 0, 0);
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

// A plug-in on the framework whose one factory preset, "Dusk", is far from what it holds when
// made: three controls made at 0 that the preset sets to 0.9, 0.2 and 0.7, and the joystick
// that it moves from the centre to the top. It plays its input times Drive.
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
            c.presetValues[0] = dusk[i];
            m_controlList.append(c);
        }
        m_presetNames[0] = "Dusk";
        m_jsX.presetValues[0] = 1.0;
        m_jsY.presetValues[0] = 1.0;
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
    Choose,         // the host chooses the first factory program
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
Step choose() { return {Op::Choose}; }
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

// The bundle through its VST 3 or VST 2 entry, or the framework's Processor on DuskPlugIn.
enum Entry { kVst3, kVst2, kDusk };

struct Row
{
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// A musician's session: the first factory program chosen, then controls turned away from it
// and the session saved; reopened by another instance, as the host restores such a session. The
// values turned are normalized, by parameter.
Row sessionAfterTheProgram(const char* name, const std::vector<std::pair<int, double>>& turned)
{
    std::vector<Step> steps = {play(Signal::Silence), choose()};
    for (const auto& [param, value] : turned)
        steps.push_back(edit(param, value));
    for (Step s : {play(Signal::Guitar), on({Op::Reopen}), on(play(Signal::Guitar)),
                   Step{Op::ExpectTwinHoldsMain}})
        steps.push_back(s);
    return {name, steps};
}

const StateFields kChanged = {{0, 3.25}, {1, 12.0}, {10, 1}, {11, 3}, {14, 0.01}, {17, 2}};
const StateFields kChangedBypassed = {{1, 12.0}, {10, 1}, {17, 4}, {kBypass, 1}};
const StateFields kFactoryBypassed = {{kBypass, 1}};
constexpr int kResentTailBlocks = 300;

const Row kRows[] = {
    // A session saved (or an undo snapshot taken) right after a restore, before any block.
    {"RestoreThenReadWhileActive",
     {play(Signal::Silence), restore(kChanged), expectState(kChanged), play(Signal::Guitar),
      expectState(kChanged)}},
    // A restore with bypass on and a preset load before the next block: both arrive whole.
    {"RestoreAndPresetInOneBlock",
     {play(Signal::Silence), restore(kChangedBypassed), edit(0, 0.7), choose(),
      play(Signal::Guitar), expectCopy(), expectState(kFactoryBypassed), expectShown(kBypass, 1.0),
      expectShown(0, 0.1), play(Signal::Guitar), expectCopy()}},
    // Hosts re-send every parameter after a restore, the program among them.
    {"RestoreThenTheShownProgramAgain",
     {play(Signal::Silence), restore(kChanged), choose(), play(Signal::Guitar),
      expectState(kChanged)}},
    // A knob moved, then the factory preset chosen from the host's menu: it loads, the host's
    // view follows, and no host call is re-entered.
    {"MovedControlThenTheProgram",
     {play(Signal::Silence), edit(0, 0.7), edit(17, 0.8), play(Signal::Guitar), choose(),
      expectShown(0, 0.1), expectShown(17, 0.2), play(Signal::Guitar), expectState({})}},
    // Knobs and automation that reached the processor only (the controller hears of them late),
    // then the factory preset: the host hears every value it sets, those the controller still
    // held included, and its record, the controller and the plug-in agree.
    {"LateControllerThenTheProgram",
     {play(Signal::Silence), editLate(0, 0.7), editLate(10, 1.0), editLate(12, 0.9),
      editLate(14, 0.66), editLate(17, 0.8), play(Signal::Guitar), choose(), expectHeard(0, 0.1),
      expectHeard(10, 0.0), expectHeard(12, 0.5), expectHeard(14, 0.0), expectHeard(17, 0.2),
      expectShown(0, 0.1), expectShown(17, 0.2), play(Signal::Guitar), expectState({})}},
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
    // Gain Drive 40, Clean Bass 0.7, the drive channel, reverb 0.01 and Cab3 after the factory
    // preset: the reopened session plays, shows and saves them, not the preset. Through VST 2
    // the row guards the wrapper, which hands the controller the values the host set before
    // the program and drops those it has not handed to the processor when the chunk is set;
    // the restore report changes nothing there, and the row passes without it.
    sessionAfterTheProgram("SessionSavedAfterTheProgramReopens",
                           {{1, 0.900969}, {3, 0.7}, {10, 1.0}, {14, 1.0 / 3.0}, {17, 0.6}}),
};

// The same on a preset that is not what a fresh instance holds (Room goes back to its default).
const Row kDuskRows[] = {
    sessionAfterTheProgram("SessionSavedAfterTheProgramReopens", {{0, 0.25}, {1, 0.6}, {2, 0.0}}),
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
        if (entry == kDusk) {
            auto h = std::make_unique<Vst3Host>(new DuskPlugIn);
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
            h.chooseProgram();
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
        }
    }
}

std::string rowName(const ::testing::TestParamInfo<std::tuple<Row, Entry>>& p)
{
    const char* entries[] = {"_Vst3", "_Vst2", "_Dusk"};
    return std::string(std::get<0>(p.param).name) + entries[std::get<1>(p.param)];
}

INSTANTIATE_TEST_SUITE_P(Rows, HostContract,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(kVst3, kVst2)),
                         rowName);
INSTANTIATE_TEST_SUITE_P(DuskRows, HostContract,
                         ::testing::Combine(::testing::ValuesIn(kDuskRows),
                                            ::testing::Values(kDusk)),
                         rowName);

} // namespace
