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
// The VST 3 SDK defines VST_VERSION as a macro; the header names an enumeration so.
#pragma push_macro("VST_VERSION")
#undef VST_VERSION
#include "vst.h"
#pragma pop_macro("VST_VERSION")

// The host's callback. It is declared here with its last argument as a float, as hosts pass it
// (the header declares an integer there, which would move a value such as an automated
// parameter's into the wrong register).
using audioMasterCallback = intptr_t (*)(vst_effect* effect, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt);

// Host callback opcodes used by the wrapper.
enum Vst2HostOpcode : int32_t {
    kHostAutomate = 0,       // index: parameter, opt: normalized value
    kHostVersion = 1,        // answers the host's VST version, 0 for none
    kHostGetTime = 7,        // value: the Vst2TimeFlags asked for; answers a Vst2TimeInfo* or 0
    kHostIoChanged = 13,     // the effect's delay or channel counts changed
    kHostSizeWindow = 15,    // index: width, value: height of the editor; 1 when done
    kHostUpdateDisplay = 42, // parameter values or names changed
    kHostBeginEdit = 43,     // index: parameter
    kHostEndEdit = 44,       // index: parameter
};

// Dispatcher opcodes of the effect, named where the header leaves them numbered.
enum Vst2EffectOpcode : int32_t {
    kEffOpen = VST_EFFECT_OPCODE_CREATE,
    kEffClose = VST_EFFECT_OPCODE_DESTROY,
    kEffSetProgram = 0x02,     // value: program index
    kEffGetProgram = 0x03,
    kEffSetProgramName = 0x04, // ptr: text
    kEffGetProgramName = 0x05, // ptr: 24-byte buffer
    kEffGetParamLabel = VST_EFFECT_OPCODE_PARAM_GETLABEL,   // ptr: 8-byte buffer
    kEffGetParamDisplay = VST_EFFECT_OPCODE_PARAM_GETVALUE, // ptr: 8-byte buffer
    kEffGetParamName = VST_EFFECT_OPCODE_PARAM_GETNAME,     // ptr: 8-byte buffer
    kEffSetSampleRate = VST_EFFECT_OPCODE_SET_SAMPLE_RATE,  // opt: rate
    kEffSetBlockSize = VST_EFFECT_OPCODE_SET_BLOCK_SIZE,    // value: largest block
    kEffMainsChanged = VST_EFFECT_OPCODE_SUSPEND,           // value 1: resume, 0: suspend
    kEffEditGetRect = VST_EFFECT_OPCODE_WINDOW_GETRECT,
    kEffEditOpen = VST_EFFECT_OPCODE_WINDOW_CREATE,
    kEffEditClose = VST_EFFECT_OPCODE_WINDOW_DESTROY,
    kEffEditIdle = 0x13,
    kEffGetChunk = 0x17, // ptr: where to store the data pointer; answers the size
    kEffSetChunk = 0x18, // ptr: data, value: size
    kEffProcessEvents = VST_EFFECT_OPCODE_19, // ptr: Vst2Events for the next block
    kEffCanBeAutomated = VST_EFFECT_OPCODE_PARAM_ISAUTOMATABLE,
    kEffGetProgramNameIndexed = 0x1D, // index: program, ptr: 24-byte buffer
    kEffGetPlugCategory = VST_EFFECT_OPCODE_EFFECT_CATEGORY,
    // value: the input's Vst2SpeakerArrangement*, ptr: the output's; 1 when taken
    kEffSetSpeakerArrangement = VST_EFFECT_OPCODE_SET_SPEAKER_ARRANGEMENT,
    kEffGetEffectName = VST_EFFECT_OPCODE_EFFECT_NAME,     // ptr: 32-byte buffer
    kEffGetVendorString = VST_EFFECT_OPCODE_VENDOR_NAME,   // ptr: 64-byte buffer
    kEffGetProductString = VST_EFFECT_OPCODE_PRODUCT_NAME, // ptr: 64-byte buffer
    kEffGetVendorVersion = VST_EFFECT_OPCODE_VENDOR_VERSION,
    kEffCanDo = VST_EFFECT_OPCODE_SUPPORTS, // ptr: text
    kEffGetTailSize = VST_EFFECT_OPCODE_TAIL_SAMPLES,
    kEffGetVstVersion = VST_EFFECT_OPCODE_VST_VERSION,
};

// Structures of the binary interface that the header leaves out.

// One event of the host (kEffProcessEvents); its type says which structure it is.
struct Vst2Event
{
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames; // sample offset in the next block
    int32_t flags;
    char data[16];
};

// A MIDI message: status byte and up to two data bytes.
constexpr int32_t kVst2MidiType = 1;
struct Vst2MidiEvent
{
    int32_t type; // kVst2MidiType
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    unsigned char midiData[4];
    char detune;
    unsigned char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// The host's events for the next block: numEvents pointers from events[0] on.
struct Vst2Events
{
    int32_t numEvents;
    intptr_t reserved;
    Vst2Event* events[2];
};

// The head of a speaker arrangement the host names (kEffSetSpeakerArrangement): its layout and
// channel count, each 32 bits wide. (The header's structure holds the layout in an enumeration
// that C++ widens to 64 bits.)
struct Vst2SpeakerArrangement
{
    int32_t type;
    int32_t numChannels;
};
constexpr int32_t kVst2ArrangementMono = 0;
constexpr int32_t kVst2ArrangementStereo = 1;

// The host's transport (kHostGetTime). The flags say which fields hold values.
struct Vst2TimeInfo
{
    double samplePos;   // of the block's first sample
    double sampleRate;
    double nanoSeconds; // system time
    double ppqPos;      // musical position in quarter notes
    double tempo;       // beats per minute
    double barStartPos; // position of the last bar start, in quarter notes
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

enum Vst2TimeFlags : int32_t {
    kVst2TransportChanged = 1 << 0,
    kVst2TransportPlaying = 1 << 1,
    kVst2TransportCycleActive = 1 << 2,
    kVst2TransportRecording = 1 << 3,
    kVst2NanosValid = 1 << 8,
    kVst2PpqPosValid = 1 << 9,
    kVst2TempoValid = 1 << 10,
    kVst2BarsValid = 1 << 11,
    kVst2CyclePosValid = 1 << 12,
    kVst2TimeSigValid = 1 << 13,
};

// Effect flags.
constexpr int32_t kEffFlagHasEditor = 1 << 0;
constexpr int32_t kEffFlagCanReplacing = 1 << 4;
constexpr int32_t kEffFlagProgramChunks = 1 << 5;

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
