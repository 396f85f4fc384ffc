// Run under ThreadSanitizer (tools/tsan.sh): state restores from the main thread while the audio
// thread processes (no main-thread write races a block, and the audio thread never waits for
// the main thread); two instances on two threads; the factory and the reference counts used
// from many threads at once.
#include "hostlib.h"
#include "threads_support.h"
#include "vst2host.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Blocks of 64 samples on a thread of their own, each changing one parameter, until stopped.
class AudioThread
{
public:
    AudioThread(vlk::host::Plugin& plugin, ParamID id)
        : thread([this, &plugin, id] {
              std::vector<float> inL(64, 0.1f), inR(64, -0.1f), outL(64), outR(64);
              float* in[2] = {inL.data(), inR.data()};
              float* out[2] = {outL.data(), outR.data()};
              int k = 0;
              while (!done.load()) {
                  plugin.inputChanges().add(id, 0, (k++ % 2) ? 0.25 : 0.75);
                  EXPECT_EQ(plugin.process(in, 2, out, 2, 64), kResultOk);
                  blocks.fetch_add(1);
              }
          })
    {
    }
    ~AudioThread() { stop(); }
    void waitBlocks(int n)
    {
        const int seen = blocks.load();
        while (blocks.load() < seen + n)
            std::this_thread::yield();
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

// One instance, started at 48 kHz, and two states to restore into it: Gain Drive 12 with bypass
// off, and 48 with bypass on.
struct Restorable
{
    Restorable()
    {
        plugin = vellicor(module);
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
    audio.waitBlocks(2);
    audio.stop();
    plugin.stop();

    const std::vector<uint8_t> last = saved(plugin);
    EXPECT_EQ(gainDriveOf(last), 48.f);
    EXPECT_EQ(last[80], 1);
}

// Hosts save on one thread (an autosave) while they restore or load a preset on another, with
// the audio thread running: every save is one of the states the others handed over.
TEST(StateRace, SaveAndRestoreOnTwoThreads)
{
    Restorable r;
    ASSERT_TRUE(r.plugin);
    vlk::host::Plugin* plugin = r.plugin.get();
    const std::vector<uint8_t>& a = r.a;
    const std::vector<uint8_t>& b = r.b;
    AudioThread audio(*plugin, 9);
    std::atomic<bool> done{false};
    std::thread saver([&] {
        while (!done.load()) {
            const float gain = gainDriveOf(saved(*plugin));
            EXPECT_TRUE(gain == 12.f || gain == 48.f || gain == 30.f) << gain;
        }
    });
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(plugin->setState(i % 2 ? b : a), kResultOk);
        if (i % 50 == 0) {
            plugin->controller()->setParamNormalized(1, 0.5);
            EXPECT_EQ(plugin->controller()->setParamNormalized(0x70727374, 0.0), kResultOk);
        }
    }
    done = true;
    saver.join();
    audio.stop();
    plugin->stop();
}

// The factory preset chosen on the main thread while the audio thread processes.
TEST(StateRace, PresetLoadsWhileProcessing)
{
    std::string error;
    std::unique_ptr<vlk::host::Module> module;
    auto plugin = vellicor(module);
    ASSERT_TRUE(plugin);
    ASSERT_TRUE(plugin->start(48000.0, 64, error)) << error;

    AudioThread audio(*plugin, 9);
    for (int i = 0; i < 500; ++i) {
        // Gain Drive moved away from the preset, then the preset chosen: it loads every time.
        EXPECT_EQ(plugin->controller()->setParamNormalized(1, (i % 2) ? 0.2 : 0.9), kResultOk);
        EXPECT_EQ(plugin->controller()->setParamNormalized(0x70727374, 0.0), kResultOk);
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

    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> inL(100, 0.1f), inR(100, -0.1f), outL(100), outR(100);
        const float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        int k = 0;
        while (!done.load()) {
            fx->set_parameter(fx, 9, (k++ % 2) ? 0.25f : 0.75f); // automation on the audio thread
            fx->process_float(fx, in, out, 100);
        }
    });
    for (int i = 0; i < 500; ++i) {
        fx->set_parameter(fx, 1, (i % 3) / 2.f);
        EXPECT_GE(fx->get_parameter(fx, 9), 0.f);
        p->dispatch(kEffSetProgram, 0, 0);
        EXPECT_TRUE(p->setChunk(chunk));
        std::vector<uint8_t> now;
        EXPECT_TRUE(p->getChunk(now, error));
        EXPECT_EQ(now.size(), 90u);
    }
    done = true;
    audio.join();
    p->stop();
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
