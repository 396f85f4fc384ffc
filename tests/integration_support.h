// Shared by the integration suites: the built bundle loaded through its exported entry points
// by our host library, one plug-in instance, and blocks of audio through it.
#pragma once

#include "hostlib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vlk {
namespace test {

inline std::unique_ptr<host::Module> loadBundle()
{
    std::string error;
    std::unique_ptr<host::Module> module = host::Module::load(VLK_BUNDLE_DIR, error);
    EXPECT_TRUE(module) << error;
    return module;
}

// The bundle with one Vellicor instance, initialized; blocks are stereo in and out.
class BundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = loadBundle();
        ASSERT_TRUE(module);
        std::string error;
        ASSERT_TRUE(module->findClass("Vellicor", info, error)) << error;
        plugin = host::Plugin::create(*module, info, error);
        ASSERT_TRUE(plugin) << error;
    }

    void TearDown() override
    {
        plugin.reset();
        module.reset();
    }

    bool start(double rate = 48000.0, Steinberg::int32 block = 512)
    {
        std::string error;
        bool ok = plugin->start(rate, block, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    std::vector<uint8_t> state() const
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(plugin->getState(bytes, error)) << error;
        return bytes;
    }

public:
    // Stereo buffers of n samples: input holds a test signal, output a marker value.
    struct Block
    {
        explicit Block(size_t n) : inL(n), inR(n), outL(n, 99.f), outR(n, 99.f)
        {
            for (size_t i = 0; i < n; ++i) {
                inL[i] = 0.25f * static_cast<float>((i * 7919) % 200) / 200.f - 0.125f;
                inR[i] = -0.5f * inL[i] + 0.01f;
            }
            in[0] = inL.data();
            in[1] = inR.data();
            out[0] = outL.data();
            out[1] = outR.data();
        }
        std::vector<float> inL, inR, outL, outR;
        float* in[2];
        float* out[2];
    };

protected:

    Steinberg::tresult run(Block& b)
    {
        return plugin->process(b.in, 2, b.out, 2, static_cast<Steinberg::int32>(b.inL.size()));
    }

    std::unique_ptr<host::Module> module;
    host::ClassInfo info;
    std::unique_ptr<host::Plugin> plugin;
};

// A field of a state; zero, and a failure, when the state is too short to hold it.
template <typename T>
T fieldAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    T v{};
    if (bytes.size() < offset + sizeof(T)) {
        ADD_FAILURE() << "a state of " << bytes.size() << " bytes has no field at " << offset;
        return v;
    }
    std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

// Writes a field of a state; a failure, and nothing written, when the state is too short.
template <typename T>
void putField(std::vector<uint8_t>& bytes, size_t offset, T v)
{
    if (bytes.size() < offset + sizeof(T)) {
        ADD_FAILURE() << "a state of " << bytes.size() << " bytes has no field at " << offset;
        return;
    }
    std::memcpy(bytes.data() + offset, &v, sizeof(T));
}

// Byte offsets in the amplifier's 90-byte state.
constexpr size_t kStateSize = 90;
inline size_t controlOffset(size_t position)
{
    return 8 + 4 * position;
}
constexpr size_t kBypassOffset = 80;
constexpr size_t kJoystickXOffset = 82;
constexpr size_t kJoystickYOffset = 86;

// Little-endian bytes of the amplifier's defaults, which are also its factory preset.
inline std::vector<uint8_t> defaultStream()
{
    std::vector<uint8_t> s(kStateSize, 0);
    putField<uint64_t>(s, 0, 1);
    const float floats[] = {1.f, 30.f, 1.f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.8f};
    for (size_t k = 0; k < 10; ++k)
        putField<float>(s, controlOffset(k), floats[k]);
    putField<int32_t>(s, controlOffset(10), 0);
    putField<int32_t>(s, controlOffset(11), 1);
    putField<float>(s, controlOffset(12), 1.f);
    putField<int32_t>(s, controlOffset(13), 1);
    putField<float>(s, controlOffset(14), 0.f);
    putField<int32_t>(s, controlOffset(15), 0);
    putField<float>(s, controlOffset(16), 0.5f);
    putField<uint32_t>(s, controlOffset(17), 1); // loudspeaker "Cab1" after the design step
    putField<int16_t>(s, kBypassOffset, 0);
    putField<float>(s, kJoystickXOffset, 0.f);
    putField<float>(s, kJoystickYOffset, 0.f);
    return s;
}

// The centre of the faceplate's view of a class bound to a control tag, in window coordinates,
// read from the bundle's description (the faceplate's views sit directly in its template).
inline bool viewCentre(const std::string& className, const std::string& tag, int& x, int& y)
{
    std::ifstream in(std::string(VLK_BUNDLE_DIR) + "/Contents/Resources/Sorbel.uidesc");
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("class=\"" + className + "\"") == std::string::npos ||
            line.find("control-tag=\"" + tag + "\"") == std::string::npos)
            continue;
        const auto pair = [&](const char* name, int& a, int& b) {
            const size_t at = line.find(std::string(name) + "=\"");
            return at != std::string::npos &&
                   std::sscanf(line.c_str() + at + std::strlen(name) + 2, "%d, %d", &a, &b) == 2;
        };
        int left, top, width, height;
        if (!pair("origin", left, top) || !pair("size", width, height))
            return false;
        x = left + width / 2;
        y = top + height / 2;
        return true;
    }
    return false;
}

} // namespace test
} // namespace vlk
