// A VST 2 effect that drives a VST 3 single-component class (processor and controller in one
// object) through its VST 3 interfaces: set-up and activation, 32-bit processing, parameters,
// programs (the class's program-change parameter), chunks (the component state) and names; the
// host's MIDI (notes as events, controllers through the class's MIDI mapping) and transport.
//
// Threads: a VST 2 host may set parameters from either thread. Values go into wait-free slots;
// the audio thread hands the changed ones to the processor at the start of its next block, and
// the main thread hands them to the controller at its next idle, set-up or chunk call.
// The class's controller is called by one thread at a time, as VST 3 has it, though a VST 2 host
// may set a chunk on a thread of its own while its UI thread runs the editor: see ControllerCall.
#pragma once

#include "vst2/audioeffect.h"
#include "vst2/vst2events.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3/uncountedunknown.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Steinberg {
class MemoryStream;
namespace Vst {

class Vst2Editor;
class HostApplication;

class Vst2Wrapper final : public AudioEffect, public IComponentHandler
{
public:
    // Creates the class `classId` of the factory, initializes it and wraps it; null when the
    // class cannot be created or is not a single-component effect. Called on: main thread.
    static Vst2Wrapper* create(IPluginFactory* factory, const TUID classId, int32 uniqueId,
                               audioMasterCallback hostCallback);
    ~Vst2Wrapper() override;

    // IComponentHandler: edits from the controller go to the host as automation, once the
    // wrapper's call into the controller has ended. Called on: the thread in the controller.
    tresult PLUGIN_API beginEdit(ParamID id) SMTG_OVERRIDE;
    tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) SMTG_OVERRIDE;
    tresult PLUGIN_API endEdit(ParamID id) SMTG_OVERRIDE;
    tresult PLUGIN_API restartComponent(int32 flags) SMTG_OVERRIDE;
    // The wrapper's life is the host's effect life (until its close); references do not count.
    VLK_UNCOUNTED_UNKNOWN(IComponentHandler)

protected:
    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;
    void processReplacing(const float* const* inputs, float** outputs, int32_t frames) override;
    void process(const float* const* inputs, float** outputs, int32_t frames) override;
    void setParameter(uint32_t index, float value) override;
    float getParameter(uint32_t index) override;

private:
    explicit Vst2Wrapper(audioMasterCallback hostCallback);
    bool setUp(IPluginFactory* factory, const TUID classId, int32 uniqueId);
    void readParameters();
    // Position of a VST 3 parameter id in the slots; -1 for none.
    int32 slotOf(ParamID id) const;
    // The controller's information on the parameter of a slot; false (cleared) when it has none.
    bool infoOf(int32 slot, ParameterInfo& info) const;
    // Set-up, activation and processing start of the class; false (still suspended) when it
    // refuses the set-up or the activation. The host plays on regardless: until it suspends,
    // the effect then passes input channel 0 through to every output, unprocessed.
    bool resume();
    void suspend();
    // Whether the arrangements a host names are the ones the effect has (mono or stereo, with
    // its channel counts).
    bool takesArrangements(const Vst2SpeakerArrangement* in,
                           const Vst2SpeakerArrangement* out) const;
    void syncController();
    void readControllerValues();
    int32 currentProgram() const;
    bool setProgram(int32 program);
    bool programName(int32 program, char* text) const;
    intptr_t getChunk(void** data);
    intptr_t setChunk(const void* data, intptr_t size);
    intptr_t canDo(const char* what) const;
    // One piece of `frames` samples starting `first` samples into a host call of `total`.
    void processBlock(const float* const* inputs, float** outputs, int32 frames, int32 first,
                      int32 total);
    // Called on: audio thread, once per host call. The host's transport, when it gives one.
    void readTransport();
    // The parameter slot each MIDI controller drives on each channel, from the class's MIDI
    // mapping. Called on: main thread (set-up).
    void readMidiMapping();
    int32 controllerSlot(int16 channel, int16 controller) const;
    // Called on: audio thread. The host's MIDI of a call was handed on (or had nowhere to go).
    void dropMidi();
    // Every channel the effect announced has a buffer in the host's arrays.
    bool channelsPresent(const float* const* inputs, float* const* outputs) const;
    // Called on: audio thread, after a refused resume. Input channel 0 written to (or, adding,
    // added to) every output channel; silence without an input.
    void passInput(const float* const* inputs, float** outputs, int32 frames, bool adding) const;

    IPluginFactory* factory = nullptr;
    // The SDK's host application object does not count references: the wrapper owns it.
    std::unique_ptr<HostApplication> hostContext;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    bool initialized = false;

    // Slots: the VST 2 parameters in the controller's order, then the program-change parameter
    // (when the class has one), which the host sees only as programs.
    std::vector<ParamID> ids;
    int32 numParams = 0;
    int32 programSlot = -1;
    int32 programSteps = 0;
    // Normalized values as the controller has them (the host sees them narrowed to float), so
    // that the processor is given the controller's value itself, not its float rounding.
    std::unique_ptr<std::atomic<double>[]> values;
    std::unique_ptr<std::atomic<bool>[]> toProcessor;
    std::unique_ptr<std::atomic<bool>[]> toController;
    std::unique_ptr<Vst2ParameterChanges> changes;

    // MIDI: the host's messages for the next call, the notes of a block, and the slot of each
    // channel's controllers 0..129 (-1: none); only for a class with an event input.
    bool receivesMidi = false;
    std::unique_ptr<Vst2MidiInput> midi;
    std::unique_ptr<Vst2EventList> notes;
    std::vector<int32> controllerSlots;
    // Held by each of the wrapper's calls into the class's controller (its editor included),
    // which keeps its values, its restore report and its views for one thread at a time. What
    // the controller tells the host meanwhile reaches the host once the outermost call has ended,
    // on the same thread: hosts hold locks of their own around their calls into the effect, and
    // one that waits for this lock on one thread while another thread calls it back would wait
    // forever. The same thread may nest calls.
    class ControllerCall
    {
    public:
        explicit ControllerCall(Vst2Wrapper& wrapper);
        ~ControllerCall();
        ControllerCall(const ControllerCall&) = delete;
        ControllerCall& operator=(const ControllerCall&) = delete;

    private:
        Vst2Wrapper& w;
    };
    struct HostNote
    {
        int32_t opcode, index;
        float opt;
    };
    // A call to the host that answers nothing the wrapper needs: made at once, or, from inside a
    // call into the controller, when that has ended.
    void tellHost(int32_t opcode, int32_t index = 0, float opt = 0.f);
    bool inControllerCall() const;
    // Asks the host to size the editor's window, with the controller let go meanwhile.
    bool sizeWindow(int32 width, int32 height);
    std::mutex controllerLock;
    std::atomic<std::thread::id> controllerThread{};
    // The holder's: how deep its calls nest, and what the host is told when they end.
    int controllerDepth = 0;
    std::vector<HostNote> heldNotes;

    // The current host call's transport: valid when the host answered kHostGetTime.
    Vst2TimeInfo transport{};
    bool timed = false;
    ProcessContext context{};

    std::string effectName, vendorName;
    char ownProgramName[24] = "Default";
    int32 inputChannels = 0;
    int32 outputChannels = 0;
    double sampleRate = 44100.0;
    int32 maxBlock = 1024;
    std::atomic<bool> active{false}; // resumed; read by the audio thread
    // Resumed by the host, refused by the class: blocks pass their input through. The refusal
    // is told on standard error once per effect.
    std::atomic<bool> passing{false};
    bool refusalTold = false;
    std::vector<float> accumulate; // the deprecated adding process's own output
    std::unique_ptr<MemoryStream> chunk;
    // A chunk is being set (in a call into the controller); its edits do not reach the host.
    bool settingChunk = false;
    // The class's editor, when it has one (the has-editor flag); null otherwise.
    std::unique_ptr<Vst2Editor> editor;
};

} // namespace Vst
} // namespace Steinberg
