// State restores from the main thread while the audio thread processes: run under
// ThreadSanitizer (tools/tsan.sh) this shows that no main-thread write races a block, and that
// the audio thread never waits for the main thread.
#include "hostlib.h"
#include "vst2host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::vector<uint8_t> withGainDrive(std::vector<uint8_t> s, float gain, int16_t bypass)
{
    std::memcpy(s.data() + 12, &gain, sizeof(gain));
    std::memcpy(s.data() + 80, &bypass, sizeof(bypass));
    return s;
}

// One instance through the bundle's VST 3 entry; the module outlives it.
std::unique_ptr<vlk::host::Plugin> vellicor(std::unique_ptr<vlk::host::Module>& module)
{
    std::string error;
    module = vlk::host::Module::load(VLK_BUNDLE_DIR, error);
    EXPECT_TRUE(module) << error;
    vlk::host::ClassInfo info;
    if (!module || !module->findClass("Vellicor", info, error))
        return nullptr;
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
