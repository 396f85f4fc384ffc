/*
 * Fills the host-visible effect structure with static thunks and a back pointer to this object.
 * Each host call finds the object through effect_internal and forwards to its virtual operation. A
 * thunk returns 0 or does nothing when the structure points at no object. The destructor clears
 * the pointer and then runs an optional close hook.
 */
#include "vst2/audioeffect.h"

AudioEffect::AudioEffect(audioMasterCallback hostCallback) : hostCallback(hostCallback)
{
    // Four characters packed high byte first into one 32-bit magic number.
    effect.magic_number = 'V' << 24 | 's' << 16 | 't' << 8 | 'P';
    effect.control = &AudioEffect::dispatchThunk;
    effect.process = &AudioEffect::processThunk;
    effect.process_float = &AudioEffect::processReplacingThunk;
    effect.process_double = nullptr;
    effect.set_parameter = &AudioEffect::setParameterThunk;
    effect.get_parameter = &AudioEffect::getParameterThunk;
    effect.num_programs = 1;
    effect._unknown_float_00 = 1.f; // input/output ratio
    // The back pointer is what of reads to route every thunk to this object.
    effect.effect_internal = this;
}

AudioEffect::~AudioEffect()
{
    // The structure is unhooked from this object before the hook runs, so a thunk entered from
    // here on finds no object.
    effect.effect_internal = nullptr;
    if (closeHook)
        closeHook();
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) const
{
    // The structure is cast to non-const because the callback takes a mutable pointer; without a
    // callback every call answers 0.
    return hostCallback ? hostCallback(const_cast<vst_effect*>(&effect), opcode, index, value, ptr,
                                       opt)
                        : 0;
}

AudioEffect* AudioEffect::of(vst_effect* e)
{
    return e ? static_cast<AudioEffect*>(e->effect_internal) : nullptr;
}

intptr_t AudioEffect::dispatchThunk(vst_effect* e, VST_EFFECT_OPCODE opcode, int32_t index,
                                    intptr_t value, void* ptr, float opt)
{
    AudioEffect* self = of(e);
    return self ? self->dispatcher(static_cast<int32_t>(opcode), index, value, ptr, opt) : 0;
}

void AudioEffect::processThunk(vst_effect* e, const float* const* inputs, float** outputs,
                               int32_t frames)
{
    if (AudioEffect* self = of(e))
        self->process(inputs, outputs, frames);
}

void AudioEffect::processReplacingThunk(vst_effect* e, const float* const* inputs,
                                        float** outputs, int32_t frames)
{
    if (AudioEffect* self = of(e))
        self->processReplacing(inputs, outputs, frames);
}

void AudioEffect::setParameterThunk(vst_effect* e, uint32_t index, float value)
{
    if (AudioEffect* self = of(e))
        self->setParameter(index, value);
}

float AudioEffect::getParameterThunk(vst_effect* e, uint32_t index)
{
    AudioEffect* self = of(e);
    return self ? self->getParameter(index) : 0.f;
}
