/*
 * Loads a VST 2 effect from a shared object, drives it through its dispatcher and sends the
 * effect's calls back to the owning Vst2Plugin. load resolves the shared object, calls its entry
 * with hostCallback, then stores the wrapper in the effect's host_internal so later callbacks find
 * their owner; while the entry runs, the thread-local gLoading stands in for that link. Callbacks
 * are recorded in hostCalls, except time queries, which are answered from transport. start and
 * stop bracket processing: renderFileVst2 hands them, with the settings, to a BlockRenderer, and
 * applySettingsVst2 runs one silent block between them. Destruction closes the effect before
 * unloading the library.
 */
#include "vst2host.h"

#include "hostlib.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace vlk {
namespace host {

namespace {

// The effect being made: VSTPluginMain calls the host before the effect exists.
thread_local Vst2Plugin* gLoading = nullptr;

} // namespace

intptr_t Vst2Plugin::hostCallback(vst_effect* effect, int32_t opcode, int32_t index,
                                  intptr_t value, void* /*ptr*/, float opt)
{
    // Callbacks made inside the entry call come before host_internal is set, so the loading
    // pointer is used; outside load, with neither set, self is null and nothing is recorded.
    Vst2Plugin* self = effect && effect->host_internal
                           ? static_cast<Vst2Plugin*>(effect->host_internal)
                           : gLoading;
    // Time queries return the transport pointer itself (0 while it is null) and are left out of
    // hostCalls, since they arrive from processing on the audio thread.
    if (opcode == kHostGetTime)
        return self ? reinterpret_cast<intptr_t>(self->transport) : 0;
    const HostCall call{opcode, index, opt, value};
    if (self)
        self->hostCalls.push_back(call);
    // The version query is still recorded above, but it never reaches hostHook.
    if (opcode == kHostVersion)
        return 2400;
    // Every other opcode gets hostHook's answer, or 0 when there is no hook or no owner.
    return self && self->hostHook ? self->hostHook(call) : 0;
}

std::unique_ptr<Vst2Plugin> Vst2Plugin::load(const std::string& path, std::string& error)
{
    std::unique_ptr<Vst2Plugin> p(new Vst2Plugin);
    const std::string so = sharedObjectOf(path);
    p->handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!p->handle) {
        const char* why = dlerror();
        error = "cannot load " + so + ": " + (why ? why : "unknown error");
        // Returning drops p; with no handle, its destructor neither closes nor unloads anything.
        return nullptr;
    }
    using EntryProc = vst_effect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<EntryProc>(dlsym(p->handle, "VSTPluginMain"));
    if (!entry) {
        error = so + " exports no VSTPluginMain";
        return nullptr;
    }
    // Set only around the entry call, so that later callbacks on this thread are not sent to a
    // plugin that may be gone.
    gLoading = p.get();
    p->fx = entry(&Vst2Plugin::hostCallback);
    gLoading = nullptr;
    // fx is cleared on rejection so the destructor sends no close to something that was never
    // opened, while the still-set handle is unloaded.
    if (!p->fx || p->fx->magic_number != ('V' << 24 | 's' << 16 | 't' << 8 | 'P')) {
        p->fx = nullptr;
        error = so + " made no VST 2 effect";
        return nullptr;
    }
    // From here on, callbacks find their owner through the effect rather than gLoading.
    p->fx->host_internal = p.get();
    p->dispatch(kEffOpen);
    return p;
}

Vst2Plugin::~Vst2Plugin()
{
    // fx stays non-null only for an effect that passed the check and was sent kEffOpen, so each
    // close matches an open.
    if (fx)
        dispatch(kEffClose);
    if (handle)
        dlclose(handle);
}

intptr_t Vst2Plugin::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                              float opt) const
{
    // Requires fx; a Vst2Plugin exists outside load only after a successful load, so fx is set.
    return fx->control(fx, static_cast<VST_EFFECT_OPCODE>(opcode), index, value, ptr, opt);
}

std::string Vst2Plugin::text(int32_t opcode, int32_t index) const
{
    // Larger than any text the interface allows, and terminated whatever the effect writes.
    char buffer[257] = {};
    dispatch(opcode, index, 0, buffer);
    buffer[256] = '\0';
    return buffer;
}

bool Vst2Plugin::findParameter(const std::string& key, int32_t& index, std::string& error) const
{
    char* end = nullptr;
    const long number = std::strtol(key.c_str(), &end, 10);
    // A decimal key in range is taken as an index. With 8 parameters, "3" gives 3, while "12" or
    // "3x" falls through to the name search. Without the empty check, an empty key would parse as
    // parameter 0.
    if (!key.empty() && end && *end == '\0' && number >= 0 && number < fx->num_params) {
        index = static_cast<int32_t>(number);
        return true;
    }
    for (int32_t i = 0; i < fx->num_params; ++i) {
        // The first parameter whose name matches exactly wins when names repeat.
        if (text(kEffGetParamName, i) == key) {
            index = i;
            return true;
        }
    }
    error = "no parameter " + key;
    return false;
}

bool Vst2Plugin::start(float sampleRate, int32_t maxBlock)
{
    dispatch(kEffSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(kEffSetBlockSize, 0, maxBlock);
    // The resume's nonzero answer is taken as "the effect runs".
    return dispatch(kEffMainsChanged, 0, 1) != 0;
}

std::string Vst2Plugin::refusedRateMessage(float sampleRate, int32_t maxBlock)
{
    // Each rate that refusalMessage tries is started and then stopped at once, which leaves the
    // effect suspended.
    return refusalMessage("to resume", sampleRate, [this, maxBlock](double r) {
        const bool started = start(static_cast<float>(r), maxBlock);
        stop();
        return started;
    });
}

void Vst2Plugin::stop()
{
    dispatch(kEffMainsChanged, 0, 0);
}

bool Vst2Plugin::getChunk(std::vector<uint8_t>& bytes, std::string& error) const
{
    void* data = nullptr;
    const intptr_t size = dispatch(kEffGetChunk, 0, 0, &data);
    // The effect answers with the size and writes its data pointer through &data; either missing
    // counts as no chunk.
    if (size <= 0 || !data) {
        error = "the effect gave no chunk";
        return false;
    }
    const auto* begin = static_cast<const uint8_t*>(data);
    bytes.assign(begin, begin + size);
    return true;
}

bool Vst2Plugin::setChunk(std::vector<uint8_t> bytes) const
{
    // An empty chunk is refused without asking the effect, and only an answer of exactly 1 counts
    // as accepted.
    return !bytes.empty() &&
           dispatch(kEffSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.data()) == 1;
}

bool renderFileVst2(Vst2Plugin& plugin, const std::string& inPath, const std::string& outPath,
                    double rate, int32_t block, const std::vector<Vst2Setting>& settings,
                    std::string& error)
{
    vst_effect* fx = plugin.effect();
    BlockRenderer r;
    // Runs once the file's rate is known; the settings follow the resume so they reach a running
    // effect.
    r.start = [&](double fileRate, std::string& why) {
        if (!plugin.start(static_cast<float>(fileRate), block)) {
            why = plugin.refusedRateMessage(static_cast<float>(fileRate), block);
            return false;
        }
        for (const Vst2Setting& s : settings)
            fx->set_parameter(fx, static_cast<uint32_t>(s.index), s.value);
        return true;
    };
    r.process = [&](float** in, float** out, int32_t n) {
        fx->process_float(fx, in, out, n);
        return true;
    };
    r.stop = [&] { plugin.stop(); };
    // A negative input count is treated as no inputs.
    return renderBlocks(inPath, outPath, rate, block, std::max(fx->num_inputs, 0),
                        fx->num_outputs, r, error);
}

bool applySettingsVst2(Vst2Plugin& plugin, float rate, int32_t block,
                       const std::vector<Vst2Setting>& settings)
{
    // Rejected before starting, so the effect is never resumed for an empty block; the caller
    // tells this case apart by checking the block itself.
    if (block < 1)
        return false;
    vst_effect* fx = plugin.effect();
    if (!plugin.start(rate, block))
        return false;
    for (const Vst2Setting& s : settings)
        fx->set_parameter(fx, static_cast<uint32_t>(s.index), s.value);
    const auto n = static_cast<size_t>(block);
    // Zeroed buffers, inputs first and outputs after them. With 2 inputs and 2 outputs, buffers 0
    // and 1 feed the effect and 2 and 3 receive its output.
    std::vector<std::vector<float>> bufs(
        static_cast<size_t>(std::max(fx->num_inputs, 0) + fx->num_outputs),
        std::vector<float>(n, 0.0f));
    std::vector<const float*> in;
    std::vector<float*> out;
    for (int32_t c = 0; c < fx->num_inputs; ++c)
        in.push_back(bufs[static_cast<size_t>(c)].data());
    for (int32_t c = 0; c < fx->num_outputs; ++c)
        out.push_back(bufs[static_cast<size_t>(std::max(fx->num_inputs, 0) + c)].data());
    fx->process_float(fx, in.data(), out.data(), block);
    // Suspended again after the one block; the parameters remain in the effect's state for a later
    // chunk save.
    plugin.stop();
    return true;
}

} // namespace host
} // namespace vlk
