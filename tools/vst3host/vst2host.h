// Our command-line host's VST 2 side: loads a module through its VST 2 entry VSTPluginMain with
// a host callback, drives the effect through its dispatcher and processReplacing, renders files
// through it and moves its chunks. Every failure is answered with false and a message.
#pragma once

#include "vst2/audioeffect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vlk {
namespace host {

// One effect made by a module's VST 2 entry; closed and unloaded on destruction.
class Vst2Plugin
{
public:
    // `path` is a .vst3 bundle folder or a shared object.
    static std::unique_ptr<Vst2Plugin> load(const std::string& path, std::string& error);
    ~Vst2Plugin();

    vst_effect* effect() const { return fx; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) const;
    // A text the effect writes into a host buffer (names, labels, displays).
    std::string text(int32_t opcode, int32_t index = 0) const;
    // A parameter by its index (decimal) or its name as the effect gives it.
    bool findParameter(const std::string& key, int32_t& index, std::string& error) const;

    // Sample rate, largest block and resume; false when the effect does not run (the answer
    // to the resume). suspend.
    bool start(float sampleRate, int32_t maxBlock);
    void stop();
    // The message for a start that failed at `sampleRate`; tries the common rates on the way
    // and leaves the effect suspended.
    std::string refusedRateMessage(float sampleRate, int32_t maxBlock);

    bool getChunk(std::vector<uint8_t>& bytes, std::string& error) const;
    bool setChunk(std::vector<uint8_t> bytes) const;

    // The transport the host answers kHostGetTime with; none while null. The effect asks for it
    // from its processing, on the audio thread.
    Vst2TimeInfo* transport = nullptr;

    // What the effect told the host through its callback (its questions for the transport
    // are not kept).
    struct HostCall
    {
        int32_t opcode, index;
        float opt;
        intptr_t value = 0;
    };
    std::vector<HostCall> hostCalls;
    // Answers the calls the recording does not (the editor mode's edits and window sizes).
    std::function<intptr_t(const HostCall&)> hostHook;

private:
    Vst2Plugin() = default;
    static intptr_t hostCallback(vst_effect* effect, int32_t opcode, int32_t index,
                                 intptr_t value, void* ptr, float opt);
    void* handle = nullptr;
    vst_effect* fx = nullptr;
};

struct Vst2Setting
{
    int32_t index;
    float value;
};

// Whole files through a VST 2 effect, as renderFile does for VST 3: `inPath` read with
// libsndfile, blocks of `block` samples at `rate` (0: the file's rate), the settings made before
// the first block, 32-bit float WAV written to `outPath`.
bool renderFileVst2(Vst2Plugin& plugin, const std::string& inPath, const std::string& outPath,
                    double rate, int32_t block, const std::vector<Vst2Setting>& settings,
                    std::string& error);

// The settings made before one silent block of `block` samples at `rate`, so that the effect's
// processor holds them (and its chunk carries them); false when the effect does not start.
bool applySettingsVst2(Vst2Plugin& plugin, float rate, int32_t block,
                       const std::vector<Vst2Setting>& settings);

// The tool's VST 2 mode (`vst3host --vst2 ...`); answers the exit status.
int vst2Main(int argc, char** argv);

} // namespace host
} // namespace vlk
