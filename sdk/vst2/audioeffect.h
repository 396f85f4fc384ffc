// The VST 2 side of an effect: the effect structure a VST 2 host holds, its host callback, and
// the functions the structure points at, which forward to the virtual operations below. The
// binary interface is the one of the vst.h header that Debian's dpf-source package ships.
#pragma once

#include <cstddef>
#include <cstdint>

// The header marks its function pointers with a Windows calling convention; x86-64 Linux has one.
#ifndef __cdecl
#define __cdecl
#endif
#include "vst.h"

// The host's callback. It is declared here with its last argument as a float, as hosts pass it
// (the header declares an integer there, which would move a value such as an automated
// parameter's into the wrong register).
using audioMasterCallback = intptr_t (*)(vst_effect* effect, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt);

// Host callback opcodes used by the wrapper.
enum Vst2HostOpcode : int32_t {
    kHostAutomate = 0,       // index: parameter, opt: normalized value
    kHostVersion = 1,        // answers the host's VST version, 0 for none
    kHostIoChanged = 13,     // the effect's delay or channel counts changed
    kHostUpdateDisplay = 42, // parameter values or names changed
    kHostBeginEdit = 43,     // index: parameter
    kHostEndEdit = 44,       // index: parameter
};

class AudioEffect
{
public:
    explicit AudioEffect(audioMasterCallback hostCallback);
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The structure handed to the host; valid until the host closes the effect.
    vst_effect* getEffect() { return &effect; }

    // Runs once the effect is destroyed (the module's exit after the host's close).
    void setCloseHook(void (*hook)()) { closeHook = hook; }

protected:
    // Called on: main thread, except where a host calls it from its audio thread.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt) = 0;
    // Called on: audio thread. Writes `frames` samples of every output channel.
    virtual void processReplacing(const float* const* inputs, float** outputs,
                                  int32_t frames) = 0;
    // Called on: audio thread. Adds the effect's output to what the outputs hold.
    virtual void process(const float* const* inputs, float** outputs, int32_t frames) = 0;
    // Called on: either thread.
    virtual void setParameter(uint32_t index, float value) = 0;
    virtual float getParameter(uint32_t index) = 0;

    // Calls the host; 0 without a callback.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) const;

    vst_effect effect{};

private:
    static AudioEffect* of(vst_effect* e);
    static intptr_t dispatchThunk(vst_effect* e, VST_EFFECT_OPCODE opcode, int32_t index,
                                  intptr_t value, void* ptr, float opt);
    static void processThunk(vst_effect* e, const float* const* inputs, float** outputs,
                             int32_t frames);
    static void processReplacingThunk(vst_effect* e, const float* const* inputs, float** outputs,
                                      int32_t frames);
    static void setParameterThunk(vst_effect* e, uint32_t index, float value);
    static float getParameterThunk(vst_effect* e, uint32_t index);

    audioMasterCallback hostCallback;
    void (*closeHook)() = nullptr;
};

// The plug-in's hook that makes its effect for a VST 2 host; null when it cannot.
// Called on: main thread, from VSTPluginMain.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

extern "C" {
// The VST 2 entry: asks the host for its VST version (no effect when it answers 0), enters the
// module and makes the effect through createEffectInstance. Called on: main thread.
__attribute__((visibility("default"))) vst_effect* VSTPluginMain(audioMasterCallback audioMaster);
}
