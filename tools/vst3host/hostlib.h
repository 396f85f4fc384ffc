// Our command-line VST 3 host as a library: loads any bundle through dlopen, ModuleEntry and
// GetPluginFactory, creates a class, lists what it offers, runs audio blocks with parameter
// changes through it and moves its component state. Every failure is answered with false and a
// message; nothing here throws.
#pragma once

#include "paramchanges.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vlk {
namespace host {

struct FactoryInfo
{
    std::string vendor, url, email;
    Steinberg::int32 flags = 0;
};

struct ClassInfo
{
    Steinberg::TUID cid{};
    std::string cidText; // 32 hex digits
    Steinberg::int32 cardinality = 0;
    std::string category, name, subCategories, vendor, version, sdkVersion;
    Steinberg::uint32 classFlags = 0;
};

struct BusRow
{
    Steinberg::Vst::MediaType mediaType = 0;
    Steinberg::Vst::BusDirection direction = 0;
    Steinberg::int32 index = 0;
    std::string name;
    Steinberg::int32 channelCount = 0;
    Steinberg::Vst::BusType busType = 0;
    Steinberg::uint32 flags = 0;
};

struct ParamRow
{
    Steinberg::Vst::ParamID id = 0;
    std::string title, units;
    Steinberg::int32 stepCount = 0;
    double defaultNormalized = 0.0;
    Steinberg::int32 flags = 0;
    Steinberg::Vst::UnitID unitId = 0;
};

// One loaded module. The factory reference and the module entry are given back on destruction.
class Module
{
public:
    // `path` is a .vst3 bundle folder or a shared object.
    static std::unique_ptr<Module> load(const std::string& path, std::string& error);
    ~Module();

    Steinberg::IPluginFactory* factory() const { return factoryPtr; }
    const std::string& sharedObjectPath() const { return soPath; }
    FactoryInfo factoryInfo() const;
    std::vector<ClassInfo> classes() const;
    // The class whose name or index (as text) is `key`, or the first audio effect class.
    bool findClass(const std::string& key, ClassInfo& info, std::string& error) const;

private:
    Module() = default;
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factoryPtr = nullptr;
    std::string soPath;
};

class Plugin
{
public:
    // Creates and initializes the class; the module must outlive the plug-in.
    static std::unique_ptr<Plugin> create(Module& module, const ClassInfo& info,
                                          std::string& error);
    // Takes over a component made in this process (the caller's reference) and initializes it
    // as create does; its controller must be the component itself.
    static std::unique_ptr<Plugin> adopt(Steinberg::Vst::IComponent* component,
                                         std::string& error);
    ~Plugin();

    Steinberg::Vst::IComponent* component() const { return comp; }
    Steinberg::Vst::IAudioProcessor* processor() const { return proc; }
    Steinberg::Vst::IEditController* controller() const { return ctrl; }

    std::vector<BusRow> buses() const;
    std::vector<ParamRow> parameters() const;
    std::string displayText(Steinberg::Vst::ParamID id, double normalized) const;
    // A parameter by its id (decimal or 0x hex) or its exact title.
    bool findParameter(const std::string& key, Steinberg::Vst::ParamID& id,
                       std::string& error) const;

    // What start does when the plug-in refuses its set-up or activation: stop with a message
    // naming the common rates it takes, or go on as a careless host does.
    enum class Refusal { Stop, GoOn };
    // Set-up, bus activation, activation and processing start, for 32-bit blocks.
    bool start(double sampleRate, Steinberg::int32 maxBlock, std::string& error,
               Refusal refusal = Refusal::Stop);
    void stop();

    // Changes given to the next process call (points at their offsets in that block).
    ParameterChanges& inputChanges() { return inChanges; }
    ParameterChanges& outputChanges() { return outChanges; }

    // One block: `in` and `out` hold the main buses' channels (null arrays for missing buffers,
    // as a host may send). Answers the plug-in's result.
    Steinberg::tresult process(float** in, Steinberg::int32 inChannels, float** out,
                               Steinberg::int32 outChannels, Steinberg::int32 numSamples);

    bool getState(std::vector<uint8_t>& bytes, std::string& error) const;
    // Sets the component state and, for a separate controller, the controller's view of it.
    Steinberg::tresult setState(const std::vector<uint8_t>& bytes) const;

private:
    Plugin() = default;
    // The message for a start refused at `sampleRate`; tries the common rates on the way.
    std::string refusedRateMessage(const std::string& refused, double sampleRate,
                                   Steinberg::int32 maxBlock);
    static std::unique_ptr<Plugin> take(Steinberg::Vst::IComponent* component,
                                        Steinberg::IPluginFactory* factory,
                                        const std::string& name, std::string& error);
    Steinberg::Vst::IComponent* comp = nullptr;
    Steinberg::Vst::IAudioProcessor* proc = nullptr;
    Steinberg::Vst::IEditController* ctrl = nullptr;
    bool separateController = false;
    bool active = false;
    bool processing = false;
    double rate = 44100.0;
    ParameterChanges inChanges;
    ParameterChanges outChanges;
    Steinberg::Vst::ProcessContext context{};
};

// Whole files through a plug-in: reads `inPath` with libsndfile, runs it in blocks of `block`
// samples at `rate` (0: the file's own rate), with the changes of `settings` as points at
// offset 0 of the first block, and writes 32-bit float WAV to `outPath`.
struct ParamSetting
{
    Steinberg::Vst::ParamID id;
    double normalized;
};
// The file loop shared by the VST 3 and VST 2 renderers: start at the rate chosen, one call per
// block of de-interleaved channels, stop at the end or on a failure.
struct BlockRenderer
{
    std::function<bool(double rate, std::string& error)> start;
    std::function<bool(float** in, float** out, Steinberg::int32 frames)> process;
    std::function<void()> stop;
};
bool renderBlocks(const std::string& inPath, const std::string& outPath, double rate,
                  Steinberg::int32 block, Steinberg::int32 inChannels,
                  Steinberg::int32 outChannels, const BlockRenderer& renderer,
                  std::string& error);

bool renderFile(Plugin& plugin, const std::string& inPath, const std::string& outPath,
                double rate, Steinberg::int32 block, const std::vector<ParamSetting>& settings,
                std::string& error);

// The same changes without a file: one silent block of `block` samples at `rate` carries them.
bool applySettings(Plugin& plugin, double rate, Steinberg::int32 block,
                   const std::vector<ParamSetting>& settings, std::string& error);

// The shared object of a .vst3 bundle folder; any other path as it is.
std::string sharedObjectOf(const std::string& path);

// The message for a plug-in that refused `refused` ("its set-up", "activation") at `rate`:
// it names the common sample rates at which `starts` (a trial start) succeeds.
std::string refusalMessage(const std::string& refused, double rate,
                           const std::function<bool(double rate)>& starts);

// A whole command-line argument read as a finite number; false for anything else.
bool parseNumber(const std::string& text, double& value);
// The largest --block and --rate values: a block buffer of 1 Mi samples, a rate that a WAV file
// can state.
constexpr double kMaxBlockArgument = 1 << 20;
constexpr double kMaxRateArgument = 2147483647.0;

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

std::string toUtf8(const Steinberg::Vst::TChar* text, size_t maxChars);

} // namespace host
} // namespace vlk
