// State restores from the main thread while the audio thread processes: run under
// ThreadSanitizer (tools/tsan.sh) this shows that no main-thread write races a block, and that
// the audio thread never waits for the main thread.
#include "hostlib.h"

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

} // namespace

TEST(StateRace, SetStateHammeredWhileProcessing)
{
    std::string error;
    auto module = vlk::host::Module::load(VLK_BUNDLE_DIR, error);
    ASSERT_TRUE(module) << error;
    vlk::host::ClassInfo info;
    ASSERT_TRUE(module->findClass("Vellicor", info, error)) << error;
    auto plugin = vlk::host::Plugin::create(*module, info, error);
    ASSERT_TRUE(plugin) << error;

    std::vector<uint8_t> base;
    ASSERT_TRUE(plugin->getState(base, error)) << error;
    ASSERT_EQ(base.size(), 90u);
    const std::vector<uint8_t> a = withGainDrive(base, 12.f, 0);
    const std::vector<uint8_t> b = withGainDrive(base, 48.f, 1);

    ASSERT_TRUE(plugin->start(48000.0, 64, error)) << error;
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> inL(64, 0.1f), inR(64, -0.1f), outL(64), outR(64);
        float* in[2] = {inL.data(), inR.data()};
        float* out[2] = {outL.data(), outR.data()};
        int k = 0;
        while (!done.load()) {
            plugin->inputChanges().add(9, 0, (k++ % 2) ? 0.25 : 0.75);
            EXPECT_EQ(plugin->process(in, 2, out, 2, 64), kResultOk);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(plugin->setState(i % 2 ? b : a), kResultOk);
        std::vector<uint8_t> now;
        EXPECT_TRUE(plugin->getState(now, error));
        EXPECT_EQ(now.size(), 90u);
    }
    // Let the audio thread take the last restore.
    const int seen = blocks.load();
    while (blocks.load() < seen + 2)
        std::this_thread::yield();
    done = true;
    audio.join();
    plugin->stop();

    std::vector<uint8_t> last;
    ASSERT_TRUE(plugin->getState(last, error));
    float gain = 0.f;
    std::memcpy(&gain, last.data() + 12, sizeof(gain));
    EXPECT_EQ(gain, 48.f);
    EXPECT_EQ(last[80], 1);
}
