// Run under ThreadSanitizer (tools/tsan.sh): state restores from the main thread while the audio
// thread processes (no main-thread write races a block, and the audio thread never waits for
// the main thread); editors opened and closed under automation; chunks set on a thread of their
// own while the editor loads the preset; two instances on two threads; the factory and the
// reference counts used from many threads at once.
#include "binding_host_fakes.h"
#include "editor_support.h"
#include "gui_x11_support.h"
#include "hostlib.h"
#include "integration_support.h"
#include "threads_support.h"
#include "vst2host.h"

#include "VellicorClean.h"

#include "pluginterfaces/gui/iplugview.h"
#include "vst3/runloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::vector<uint8_t> withGainDrive(std::vector<uint8_t> s, float gain, int16_t bypass)
{
    std::memcpy(s.data() + 12, &gain, sizeof(gain));
    std::memcpy(s.data() + 80, &bypass, sizeof(bypass));
    return s;
}

// The bundle through its VST 3 entry, and its amplifier class.
std::unique_ptr<vlk::host::Module> vellicorModule(vlk::host::ClassInfo& info)
{
    std::string error;
    auto module = vlk::host::Module::load(VLK_BUNDLE_DIR, error);
    EXPECT_TRUE(module) << error;
    if (module && !module->findClass("Vellicor", info, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return module;
}

// One instance through the bundle's VST 3 entry; the module outlives it.
std::unique_ptr<vlk::host::Plugin> vellicor(std::unique_ptr<vlk::host::Module>& module)
{
    vlk::host::ClassInfo info;
    module = vellicorModule(info);
    if (!module)
        return nullptr;
    std::string error;
    auto plugin = vlk::host::Plugin::create(*module, info, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

// Blocks on a thread of their own, each changing one parameter, until stopped.
class AudioThread
{
public:
    // 64 samples a block through the VST 3 entry.
    AudioThread(vlk::host::Plugin& plugin, ParamID id)
        : AudioThread([&plugin, id](int k) {
              std::vector<float> inL(64, 0.1f), inR(64, -0.1f), outL(64), outR(64);
              float* in[2] = {inL.data(), inR.data()};
              float* out[2] = {outL.data(), outR.data()};
              plugin.inputChanges().add(id, 0, (k % 2) ? 0.25 : 0.75);
              EXPECT_EQ(plugin.process(in, 2, out, 2, 64), kResultOk);
          })
    {
    }
    // 100 samples a block through the VST 2 entry, the change made on the audio thread as VST 2
    // hosts automate.
    AudioThread(vst_effect* fx, int32_t index)
        : AudioThread([fx, index](int k) {
              std::vector<float> inL(100, 0.1f), inR(100, -0.1f), outL(100), outR(100);
              const float* in[2] = {inL.data(), inR.data()};
              float* out[2] = {outL.data(), outR.data()};
              fx->set_parameter(fx, index, (k % 2) ? 0.25f : 0.75f);
              fx->process_float(fx, in, out, 100);
          })
    {
    }
    // block(k) for the k-th block.
    explicit AudioThread(const std::function<void(int)>& block)
        : thread([this, block] {
              for (int k = 0; !done.load(); ++k) {
                  block(k);
                  blocks.fetch_add(1);
              }
          })
    {
    }
    ~AudioThread() { stop(); }
    // False when the thread stopped taking blocks (only a hang ends the wait).
    [[nodiscard]] bool waitBlocks(int n)
    {
        const int seen = blocks.load();
        return vlktest::waitFor([&] { return blocks.load() >= seen + n; }, vlktest::kHangSeconds,
                                [] { std::this_thread::yield(); });
    }
    void stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread thread;
};

// The saved state (empty when the save fails) and the Gain Drive and bypass fields in it.
std::vector<uint8_t> saved(vlk::host::Plugin& plugin)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(plugin.getState(bytes, error)) << error;
    EXPECT_EQ(bytes.size(), 90u);
    bytes.resize(90);
    return bytes;
}

float gainDriveOf(const std::vector<uint8_t>& state)
{
    float gain = 0.f;
    std::memcpy(&gain, state.data() + 12, sizeof(gain));
    return gain;
}

// The amplifier in the framework's Processor, made in this process: the editor's preset choice
// reaches it there.
using Vodu2VST3::Processor;

std::unique_ptr<vlk::host::Plugin> amplifier(Processor*& processor)
{
    processor = new Processor(new CVellicorClean);
    std::string error;
    auto plugin = vlk::host::Plugin::adopt(processor, error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

// One instance, started at 48 kHz, and two states to restore into it: Gain Drive 12 with bypass
// off, and 48 with bypass on. Made in this process when `inProcess` (processor is then set).
struct Restorable
{
    explicit Restorable(bool inProcess = false)
    {
        plugin = inProcess ? amplifier(processor) : vellicor(module);
        if (!plugin)
            return;
        const std::vector<uint8_t> base = saved(*plugin);
        a = withGainDrive(base, 12.f, 0);
        b = withGainDrive(base, 48.f, 1);
        std::string error;
        EXPECT_TRUE(plugin->start(48000.0, 64, error)) << error;
    }
    std::unique_ptr<vlk::host::Module> module;
    std::unique_ptr<vlk::host::Plugin> plugin;
    Processor* processor = nullptr;
    std::vector<uint8_t> a, b;
};

} // namespace

TEST(StateRace, SetStateHammeredWhileProcessing)
{
    Restorable r;
    ASSERT_TRUE(r.plugin);
    vlk::host::Plugin& plugin = *r.plugin;
    AudioThread audio(plugin, 9);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(plugin.setState(i % 2 ? r.b : r.a), kResultOk);
        // The restore is what a save right after it gives, whether or not a block took it yet.
        const std::vector<uint8_t> now = saved(plugin);
        EXPECT_EQ(gainDriveOf(now), i % 2 ? 48.f : 12.f);
        EXPECT_EQ(now[80], i % 2 ? 1 : 0);
    }
    // Let the audio thread take the last restore.
    EXPECT_TRUE(audio.waitBlocks(2)) << "the audio thread stopped taking blocks";
    audio.stop();
    plugin.stop();

    const std::vector<uint8_t> last = saved(plugin);
    EXPECT_EQ(gainDriveOf(last), 48.f);
    EXPECT_EQ(last[80], 1);
}

// Hosts save on one thread (an autosave) while they restore on another, where the musician also
// loads the preset in the editor, with the audio thread running: every save is one of the states
// the others handed over.
TEST(StateRace, SaveAndRestoreOnTwoThreads)
{
    Restorable r(true);
    ASSERT_TRUE(r.plugin);
    vlk::host::Plugin* plugin = r.plugin.get();
    const std::vector<uint8_t>& a = r.a;
    const std::vector<uint8_t>& b = r.b;
    AudioThread audio(*plugin, 9);
    // Gain Drive set to 0.5 on the controller is saved until the preset load right after it.
    const float setGain = static_cast<float>(plugin->controller()->normalizedParamToPlain(1, 0.5));
    std::atomic<bool> done{false};
    std::thread saver([&] {
        while (!done.load()) {
            const float gain = gainDriveOf(saved(*plugin));
            EXPECT_TRUE(gain == 12.f || gain == 48.f || gain == 30.f || gain == setGain) << gain;
        }
    });
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(plugin->setState(i % 2 ? b : a), kResultOk);
        if (i % 50 == 0) {
            plugin->controller()->setParamNormalized(1, 0.5);
            EXPECT_EQ(r.processor->choosePreset(0.0), kResultOk);
        }
    }
    done = true;
    saver.join();
    audio.stop();
    plugin->stop();
}

// A host that processes after its activation was refused (a rate the amplifier cannot run at)
// while it restores states: the main thread still owns the plug-in, so the blocks leave it alone
// and pass input channel 0 through.
TEST(StateRace, RestoresWhileAHostProcessesAfterARefusedActivation)
{
    std::unique_ptr<vlk::host::Module> module;
    auto plugin = vellicor(module);
    ASSERT_TRUE(plugin);
    const std::vector<uint8_t> base = saved(*plugin);
    const std::vector<uint8_t> a = withGainDrive(base, 12.f, 0);
    const std::vector<uint8_t> b = withGainDrive(base, 48.f, 1);
    std::string error;
    ASSERT_TRUE(plugin->start(32000.0, 64, error, vlk::host::Plugin::Refusal::GoOn)) << error;
    std::atomic<bool> dry{true};
    AudioThread audio([&](int k) {
        std::vector<float> inL(64), inR(64, -0.1f), outL(64), outR(64);
        for (int i = 0; i < 64; ++i)
            inL[static_cast<size_t>(i)] = 0.001f * static_cast<float>((k + i) % 100);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        plugin->inputChanges().add(9, 0, (k % 2) ? 0.25 : 0.75);
        EXPECT_EQ(plugin->process(in, 2, out, 2, 64), kResultOk);
        if (outL != inL || outR != inL)
            dry = false;
    });
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(plugin->setState(i % 2 ? b : a), kResultOk);
    EXPECT_TRUE(audio.waitBlocks(2)) << "the audio thread stopped taking blocks";
    audio.stop();
    EXPECT_TRUE(dry.load());
    EXPECT_EQ(gainDriveOf(saved(*plugin)), 48.f);
    plugin->stop();
}

// A host that activates again while active, after a set-up made while active, with its audio
// thread playing on and automating a control every block: the main thread takes the plug-in for
// the new rate only once the block under way has ended, the blocks meanwhile pass their input
// through and hold their changes, and the plug-in gets them back with them. After the last
// activation it runs at the last rate, and plays and saves the last value a block hands over
// (a change held and never applied would be saved in its place).
TEST(StateRace, ActivationsWhileActiveWhileProcessing)
{
    Restorable r;
    ASSERT_TRUE(r.plugin);
    vlk::host::Plugin& plugin = *r.plugin;
    {
        AudioThread audio(plugin, 9);
        for (int i = 0; i < 500; ++i) {
            ProcessSetup setup{kRealtime, kSample32, 64, i % 2 ? 96000.0 : 48000.0};
            EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultOk);
            EXPECT_EQ(plugin.component()->setActive(true), kResultOk);
            EXPECT_TRUE(audio.waitBlocks(1)) << "the audio thread stopped taking blocks";
        }
    }
    EXPECT_EQ(plugin.processor()->getLatencySamples(), 41u);
    std::vector<float> inL(64, 0.1f), inR(64, -0.1f), outL(64), outR(64);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    plugin.inputChanges().add(9, 0, 0.5);
    EXPECT_EQ(plugin.process(in, 2, out, 2, 64), kResultOk);
    float level = 0.f;
    std::memcpy(&level, saved(plugin).data() + 8 + 4 * 9, sizeof(level));
    EXPECT_EQ(level, 0.5f);
    plugin.stop();
}

// The factory preset chosen in the editor on the main thread while the audio thread processes.
TEST(StateRace, PresetLoadsWhileProcessing)
{
    std::string error;
    Processor* processor = nullptr;
    auto plugin = amplifier(processor);
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->start(48000.0, 64, error)) << error;

    AudioThread audio(*plugin, 9);
    for (int i = 0; i < 500; ++i) {
        // Gain Drive moved away from the preset, then the preset chosen: it loads every time.
        EXPECT_EQ(plugin->controller()->setParamNormalized(1, (i % 2) ? 0.2 : 0.9), kResultOk);
        EXPECT_EQ(processor->choosePreset(0.0), kResultOk);
        EXPECT_EQ(gainDriveOf(saved(*plugin)), 30.f);
    }
    audio.stop();
    plugin->stop();
}

// The VST 2 entry: parameters, programs and chunks from the main thread while the audio thread
// runs processReplacing.
TEST(StateRace, Vst2HostCallsWhileProcessing)
{
    std::string error;
    auto p = vlk::host::Vst2Plugin::load(VLK_BUNDLE_DIR, error);
    ASSERT_TRUE(p) << error;
    vst_effect* fx = p->effect();
    std::vector<uint8_t> chunk;
    ASSERT_TRUE(p->getChunk(chunk, error)) << error;
    p->start(48000.f, 64);

    AudioThread audio(fx, 9);
    for (int i = 0; i < 500; ++i) {
        fx->set_parameter(fx, 1, (i % 3) / 2.f);
        EXPECT_GE(fx->get_parameter(fx, 9), 0.f);
        p->dispatch(kEffSetProgram, 0, 0);
        EXPECT_TRUE(p->setChunk(chunk));
        std::vector<uint8_t> now;
        EXPECT_TRUE(p->getChunk(now, error));
        EXPECT_EQ(now.size(), 90u);
    }
    audio.stop();
    p->stop();
}

// Editors opened and closed while automation plays: opening copies the plug-in's control
// descriptors for the editor, and the open editor's timer pings, its open and close messages
// and its drawing reach the plug-in and the controller, all on the main thread while the audio
// thread applies a parameter change every block. Each test has an X server of its own.
class EditorRace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(probe.ok());
        parent = probe.createWindow(0, 0, 1100, 500);
    }
    void* parentWindow() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(parent)); }

    // The VST 3 way: createView, attached to the window, two ticks of the editor's timer with
    // blocks running between them, removed and released.
    void openAndClose(IEditController* controller, AudioThread& audio)
    {
        PollPlugFrame frame;
        for (int i = 0; i < kCycles; ++i) {
            IPlugView* view = controller->createView(ViewType::kEditor);
            ASSERT_TRUE(view) << "cycle " << i;
            view->setFrame(&frame);
            EXPECT_EQ(view->attached(parentWindow(), kPlatformTypeX11EmbedWindowID), kResultTrue);
            const uint64_t ticks = frame.timerTicks();
            const bool ticked =
                vlktest::waitFor([&] { return frame.timerTicks() >= ticks + 2; },
                                 vlktest::kHangSeconds, [&] { frame.runOnce(100); });
            EXPECT_TRUE(audio.waitBlocks(2)) << "the audio thread stopped taking blocks";
            view->removed();
            view->setFrame(nullptr);
            view->release();
            // Asserted only once the view has let go of the frame, which ends with this function.
            ASSERT_TRUE(ticked) << "cycle " << i << ": the editor's timer did not tick twice in "
                                << vlktest::kHangSeconds << " s";
        }
    }

    static constexpr int kCycles = 10;
    vlktest::PrivateXServer server;
    vlktest::XProbe probe;
    xcb_window_t parent = 0;
};

TEST_F(EditorRace, Vst3EditorOpensAndClosesUnderAutomation)
{
    std::unique_ptr<vlk::host::Module> module;
    auto plugin = vellicor(module);
    ASSERT_TRUE(plugin);
    std::string error;
    ASSERT_TRUE(plugin->start(48000.0, 64, error)) << error;
    AudioThread audio(*plugin, 9);
    openAndClose(plugin->controller(), audio);
    audio.stop();
    plugin->stop();
}

TEST_F(EditorRace, Vst2EditorOpensAndClosesUnderAutomation)
{
    std::string error;
    auto p = vlk::host::Vst2Plugin::load(VLK_BUNDLE_DIR, error);
    ASSERT_TRUE(p) << error;
    p->start(48000.f, 100);
    AudioThread audio(p->effect(), 9);
    for (int i = 0; i < kCycles; ++i) {
        vst_rect* rect = nullptr;
        ASSERT_EQ(p->dispatch(kEffEditGetRect, 0, 0, &rect), 1) << "cycle " << i;
        ASSERT_EQ(p->dispatch(kEffEditOpen, 0, 0, parentWindow()), 1) << "cycle " << i;
        // Idle calls as a host makes them; the editor's timer runs in those that come after
        // its period.
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(audio.waitBlocks(2)) << "the audio thread stopped taking blocks";
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            p->dispatch(kEffEditIdle);
        }
        p->dispatch(kEffEditClose);
    }
    audio.stop();
    p->stop();
}

// A VST 2 host that sets chunks on a thread of its own (a project loading in the background)
// while the musician presses the faceplate's preset button, which the UI thread handles in its
// idle calls, with the audio thread running: the restore and the preset load never work on the
// controller at once, and every state saved is one of those handed over.
TEST_F(EditorRace, Vst2ChunksOnAThreadOfTheirOwnWhileThePresetButtonIsPressed)
{
    constexpr int kPresses = 20;
    std::string error;
    auto p = vlk::host::Vst2Plugin::load(VLK_BUNDLE_DIR, error);
    ASSERT_TRUE(p) << error;
    std::vector<uint8_t> base;
    ASSERT_TRUE(p->getChunk(base, error)) << error;
    const std::vector<uint8_t> a = withGainDrive(base, 12.f, 0);
    const std::vector<uint8_t> b = withGainDrive(base, 48.f, 1);
    int x = 0, y = 0;
    ASSERT_TRUE(vlk::test::viewCentre("CKickButton", "Factory Presets", x, y));
    p->start(48000.f, 100);
    AudioThread audio(p->effect(), 9);
    vst_rect* rect = nullptr;
    ASSERT_EQ(p->dispatch(kEffEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(p->dispatch(kEffEditOpen, 0, 0, parentWindow()), 1);
    const std::vector<xcb_window_t> editor = probe.children(parent);
    ASSERT_EQ(editor.size(), 1u);

    std::atomic<bool> stop{false};
    std::thread loader([&] {
        for (int i = 0; !stop.load(); ++i)
            EXPECT_TRUE(p->setChunk(i % 2 ? b : a));
    });
    // A press counts once the host has heard the preset's edits.
    int presses = 0;
    uint32_t time = 1000;
    auto press = [&] {
        probe.sendButton(editor[0], true, 1, x, y, time);
        probe.sendButton(editor[0], false, 1, x, y, time + 50);
        time += 1000;
        const size_t heard = p->hostCalls.size();
        p->dispatch(kEffEditIdle);
        presses += p->hostCalls.size() > heard;
    };
    const bool pressed =
        vlktest::waitFor([&] { return presses >= kPresses; }, vlktest::kHangSeconds, press);
    stop = true;
    loader.join();
    EXPECT_TRUE(pressed) << presses << " presses heard in " << vlktest::kHangSeconds << " s";
    std::vector<uint8_t> saved;
    ASSERT_TRUE(p->getChunk(saved, error)) << error;
    const float gain = gainDriveOf(saved);
    EXPECT_TRUE(gain == 12.f || gain == 48.f || gain == 30.f) << gain;
    p->dispatch(kEffEditClose);
    audio.stop();
    p->stop();
}

// What the product leaves out, on the framework's own Processor: a plug-in with sample-accurate
// queues and a smoothed Gain, both pulled and stepped every frame, so that each block links
// queues and moves smoothing targets in the plug-in's descriptors.
class PerFrameUpdatesPlugIn : public vlk::test::EditorPlugIn
{
public:
    PerFrameUpdatesPlugIn()
    {
        m_optionInts[5] = 1;
        getUICtrlByListIndex(vlk::test::kGain)->smoothOn = true;
    }
    bool processVSTAudioBuffer(float**, float** outputs, unsigned channels, int frames) override
    {
        for (int i = 0; i < frames; ++i) {
            doVSTSampleAccurateParamUpdates();
            smoothParameterValues();
            for (unsigned c = 0; c < channels; ++c)
                outputs[c][i] = values[vlk::test::kGain] + values[vlk::test::kLevel];
        }
        return true;
    }
};

TEST_F(EditorRace, SampleAccurateAndSmoothedControlsUnderAnOpeningEditor)
{
    using vlk::test::Processor;
    VSTGUI::setResourcePath(std::string(VLK_TEST_DATA_DIR) + "/editor");
    auto* plugIn = new PerFrameUpdatesPlugIn;
    auto* proc = new Processor(plugIn);
    ASSERT_EQ(proc->initialize(nullptr), kResultOk);
    ASSERT_EQ(proc->setActive(true), kResultOk);
    {
        // Ramps of Gain and Level across every block.
        AudioThread audio([proc](int k) {
            std::vector<float> l(64, 0.1f), r(l), outL(64), outR(64);
            float* in[2] = {l.data(), r.data()};
            float* out[2] = {outL.data(), outR.data()};
            vlk::test::Changes changes;
            const double from = (k % 2) ? 0.75 : 0.25, to = 1.0 - from;
            for (ParamID id : {ParamID(vlk::test::kGain), ParamID(vlk::test::kLevel)})
                changes.queues.emplace_back(
                    id, std::vector<std::pair<int32, double>>{{0, from}, {63, to}});
            vlk::test::StereoBlock block(in, out, 64, &changes, nullptr);
            EXPECT_EQ(proc->process(block.data), kResultOk);
        });
        openAndClose(proc, audio);
    }
    // The queues still drove the plug-in: Level ends on the last point of the last ramp.
    const float level = plugIn->values[vlk::test::kLevel];
    EXPECT_TRUE(level == 0.25f || level == 0.75f) << level;
    proc->setActive(false);
    proc->terminate();
    proc->release();
}

// Two instances, each set up, processed and torn down on a thread of its own: they share
// nothing but the module's read-only data.
TEST(InstanceRace, TwoInstancesOnTwoThreads)
{
    vlk::host::ClassInfo info;
    std::unique_ptr<vlk::host::Module> module = vellicorModule(info);
    ASSERT_TRUE(module);
    vlk::test::runTogether(2, [&](int t) {
        std::string why;
        auto plugin = vlk::host::Plugin::create(*module, info, why);
        ASSERT_TRUE(plugin) << why;
        ASSERT_TRUE(plugin->start(t == 0 ? 48000.0 : 96000.0, 128, why)) << why;
        std::vector<float> inL(128, 0.1f), inR(128, -0.1f), outL(128), outR(128);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        for (int k = 0; k < 300; ++k) {
            plugin->inputChanges().add(static_cast<ParamID>(k % 17), 0, (k % 5) / 4.0);
            EXPECT_EQ(plugin->process(in, 2, out, 2, 128), kResultOk);
        }
        plugin->stop();
    });
}

// Hosts scan and create from several threads: every thread asking for the factory at once gets
// the same one, creates and releases its own instance, and the factory is built again after
// its last release.
TEST(InstanceRace, FactoryUsedFromManyThreadsAtOnce)
{
    const std::string so = vlk::host::sharedObjectOf(VLK_BUNDLE_DIR);
    void* handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    auto leave = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
    ASSERT_TRUE(entry && leave && getFactory);
    ASSERT_TRUE(entry(handle));
    PClassInfo cls{};
    {
        IPluginFactory* factory = getFactory();
        ASSERT_EQ(factory->getClassInfo(0, &cls), kResultOk);
        factory->release();
    }
    constexpr int kThreads = 8;
    for (int round = 0; round < 10; ++round) {
        std::vector<IPluginFactory*> seen(kThreads, nullptr);
        std::atomic<int> holding{kThreads};
        vlk::test::runTogether(kThreads, [&](int t) {
            IPluginFactory* factory = getFactory();
            seen[static_cast<size_t>(t)] = factory;
            // Every thread holds its reference until all have one.
            holding.fetch_sub(1);
            while (holding.load() > 0)
                std::this_thread::yield();
            IComponent* component = nullptr;
            ASSERT_EQ(factory->createInstance(cls.cid, IComponent::iid,
                                              reinterpret_cast<void**>(&component)),
                      kResultOk);
            EXPECT_EQ(component->initialize(nullptr), kResultOk);
            EXPECT_EQ(component->terminate(), kResultOk);
            component->release();
            factory->release();
        });
        // The references of a round overlapped: one factory served them all.
        for (IPluginFactory* f : seen)
            EXPECT_EQ(f, seen[0]) << "round " << round;
    }
    leave();
    dlclose(handle);
}

// A host that releases one instance from several threads at once: exactly one release frees
// it, and none touches it afterwards.
TEST(InstanceRace, ReleasesFromManyThreadsAtOnce)
{
    vlk::host::ClassInfo info;
    std::unique_ptr<vlk::host::Module> module = vellicorModule(info);
    ASSERT_TRUE(module);
    constexpr int kThreads = 4;
    for (int round = 0; round < 20; ++round) {
        IComponent* component = nullptr;
        ASSERT_EQ(module->factory()->createInstance(info.cid, IComponent::iid,
                                                    reinterpret_cast<void**>(&component)),
                  kResultOk);
        for (int k = 1; k < kThreads; ++k)
            component->addRef();
        std::atomic<int> zeros{0};
        vlk::test::runTogether(kThreads, [&](int) {
            if (component->release() == 0)
                zeros.fetch_add(1);
        });
        EXPECT_EQ(zeros.load(), 1) << "round " << round;
    }
}
