// The framework's VST 3 binding: one Processor per plug-in instance. It is a single-component
// effect (audio processor and edit controller in one object) that owns one CPlugIn, turns its
// controls into host parameters, carries the host's parameter changes, timing and audio to it and
// saves and restores its state.
//
// Threads: the host calls process on its audio thread and everything else on its main thread;
// some hosts save and restore the component state (getState, setState) on a thread of their own.
// The controller's calls (parameters, setComponentState, the editor) come from the main thread
// alone, as VST 3 has it.
// While the processor is active the plug-in object belongs to the audio thread: main-thread
// writes (state restore, preset load) are handed over through a wait-free triple buffer and
// applied at the start of the next block, and the main thread reads the plug-in's values only
// from atomic copies that the owning thread keeps up to date, and from what it handed over that
// the audio thread has not yet applied. While inactive the main thread owns it; blocks that a
// host processes after a refused activation leave it alone, and the values they hand over wait,
// wait-free, for the next activation. So do blocks while an activation made while active
// prepares the plug-in again: the main thread takes it back once the block under way has ended.
#pragma once

#include "VSTMidiEventList.h"
#include "VSTParamUpdateQueue.h"
#include "core/plugin.h"

#include "vst3/singlecomponenteffect.h"
#include "vstgui/plugin-bindings/vst3editordelegate.h"

#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

// Host parameter ids of the framework's fixed parameters; a control's id is its list position.
enum : ParamID {
    kParamPitchBend = 0x800,
    kParamModWheel = 0x801,
    kParamMidiVolume = 0x802,
    kParamMidiPan = 0x803,
    kParamMidiExpression = 0x804,
    kParamSustainPedal = 0x805,
    kParamChannelPressure = 0x806,
    kParamAllNotesOff = 0x807,
    kParamBypass = 0x808,
    kParamButton1 = 0x8000,
    kParamButton2 = 0x8001,
    kParamButton3 = 0x8002,
    kParamJoystickX = 0x8005,
    kParamJoystickY = 0x8006,
    kParamPresets = 0x70727374, // 'prst'
};

// Version written at the head of the component state.
constexpr uint64 VSTPluginVersion = 1;

// Control values from the main thread waiting for the audio thread: values by list position
// (where present is set), the bypass and the joystick point, and the number of the newest
// publication they hold.
struct PendingControlWrites
{
    std::vector<float> values;    // by list position
    std::vector<uint8_t> present; // 1 where values holds a value to apply
    bool hasBypass = false;
    bool bypass = false;
    bool hasJoystick = false;
    float joystickX = 0.f;
    float joystickY = 0.f;
    uint64_t serial = 0;

    // Room for `controls` values, nothing to apply.
    void allocate(size_t controls);
    void clear();
    // Takes every value the newer set holds; keeps this set's others.
    void mergeFrom(const PendingControlWrites& newer);
};

// Wait-free handoff of main-thread writes (state restore, preset load) to the audio thread: one
// writer, one reader, three slots. The writer fills a set of its own and publishes it; the reader
// swaps the newest published set for its own slot before a block and applies it. Sets published
// between two blocks merge (the last write of each control wins): the writer takes a set that the
// reader has not taken back and adds the new writes to it, so that a restore and a preset load
// before one block both arrive whole, the restored bypass included.
//
// The writer also keeps everything published that the reader has not yet applied, so that the
// main thread can answer with the values the plug-in is about to hold.
class ControlWriteHandoff
{
public:
    // Called on: main thread, before the reader runs.
    void allocate(size_t controls);
    // Called on: main thread (one writer at a time).
    void publish(const PendingControlWrites& writes);
    // Called on: the thread that owns the plug-in. The newest published set, or null; then
    // markApplied with it once applied.
    PendingControlWrites* take();
    void markApplied(const PendingControlWrites& applied);
    // Called on: main thread. Every published write the reader has not yet applied (an empty
    // set once it has caught up).
    const PendingControlWrites& unapplied();

private:
    static constexpr int kFresh = 4;
    bool caughtUp() const;

    PendingControlWrites slots[3];
    int back = 0;
    int front = 1;
    std::atomic<int> middle{2};
    // Writer side.
    PendingControlWrites pending;
    uint64_t published = 0;
    // Reader side: the serial of the last set applied.
    std::atomic<uint64_t> applied{0};
};

// The product's controls and the framework's fixed parameters are host parameters; the host also
// asks it which parameter a MIDI controller drives (IMidiMapping) and for its units and program
// list (IUnitInfo). It makes the editor and, as the editor's delegate, its custom views and
// sub-controllers; that half of the class is defined with the editor (source/editor/).
class Processor : public SingleComponentEffect,
                  public IMidiMapping,
                  public IUnitInfo,
                  public VSTGUI::VST3EditorDelegate
{
public:
    Processor();
    // Binds a plug-in made elsewhere; the Processor owns it from here on. Called on: main thread.
    explicit Processor(CPlugIn* plugIn);
    ~Processor() override;

    // The factory's create function: a new Processor seen as its IAudioProcessor.
    static FUnknown* createInstance(void* context);
    static FUID cid;

    // Called on: main thread. terminate ends processing and activation first.
    tresult PLUGIN_API initialize(FUnknown* context) SMTG_OVERRIDE;
    tresult PLUGIN_API terminate() SMTG_OVERRIDE;
    // Activation prepares the plug-in for the stored set-up, which is then in force. Refused
    // (kResultFalse, the processor stays inactive) when the host offered set-ups and none was
    // accepted, or when a set-up made while active names a rate the plug-in cannot run at (the
    // set-up in force stays); blocks then pass input channel 0 through, and their parameter
    // changes are held for the plug-in until an activation succeeds. An activation while active
    // (some hosts activate again, without deactivating, after a set-up made while active) takes
    // a set-up stored since the one in force, at another rate, as deactivating and activating
    // would; with nothing new it changes nothing.
    // A plug-in stating a latency above 4 s at the highest rate a set-up may name is refused too.
    tresult PLUGIN_API setActive(TBool state) SMTG_OVERRIDE;
    // The state. A state of a version newer than VSTPluginVersion is refused (kResultFalse) and
    // changes nothing. setComponentState (the controller's) is called on: main thread. setState
    // and getState (the component's) on: main thread, or another thread but the audio thread:
    // hosts save on one thread while they restore on another.
    tresult PLUGIN_API setComponentState(IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API setState(IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API getState(IBStream* state) SMTG_OVERRIDE;
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                          SpeakerArrangement* outputs,
                                          int32 numOuts) SMTG_OVERRIDE;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) SMTG_OVERRIDE;
    // The plug-in's latency and tail at the rate of the set-up in force; a change of latency is
    // announced to the host with restartComponent(kLatencyChanged).
    uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
    uint32 PLUGIN_API getTailSamples() SMTG_OVERRIDE;
    // Refuses (kResultFalse) 64-bit samples, rates that are not a positive finite number up to
    // 1 MHz, and rates the plug-in cannot run at (its prepareForPlay answers false); a refused
    // set-up changes nothing, and the last accepted one stays in force. The plug-in takes the
    // rate rounded to the nearest integer. Until the host's first set-up the default one
    // (44.1 kHz) is in force. A set-up made while active is stored and takes effect at the next
    // activation.
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) SMTG_OVERRIDE;
    // Called on: audio thread. 32-bit blocks only (64-bit: kResultFalse, buffers untouched).
    // Every output channel the host hands over on the buses the processor has is written, with
    // the bus's silence flags: processed, a copy of the processed channel (channel 1 of a mono
    // block), or silence (no input, channels beyond two, buses after the first). A block
    // longer than the plug-in takes at once (CPlugIn::kMaxBlockFrames) goes to it in pieces that
    // start at the offsets of its parameter changes. Once the input has been exactly zero, and
    // without note events, for longer than a finite tail, the output is written as exact zeros
    // and its silence flags set. Bypassed, the output is the input delayed by the latency;
    // where bypass switches off, the plug-in's output takes over at once, without a gap.
    tresult PLUGIN_API process(ProcessData& data) SMTG_OVERRIDE;

    // Host queries with the host's arguments checked. Called on: main thread.
    // An index outside the parameter list: kInvalidArgument.
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) SMTG_OVERRIDE;
    // The value is held to 0..1 (not a number: the parameter's default). A control's text names
    // the value the plug-in takes for it: integer and list controls their rounded value.
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                             String128 string) SMTG_OVERRIDE;
    // A text of at most 127 characters; a number (its units may follow) must be finite and
    // inside the parameter's plain range, else the text is refused (kResultFalse).
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                             ParamValue& valueNormalized) SMTG_OVERRIDE;
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id,
                                                 ParamValue valueNormalized) SMTG_OVERRIDE;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) SMTG_OVERRIDE;
    // A peer's "TextMessage" goes to receiveText; its text is read to at most 255 characters,
    // terminated whatever the host's getString leaves.
    tresult PLUGIN_API notify(IMessage* message) SMTG_OVERRIDE;

    // Main-thread writes to the plug-in (state restore, preset load), in a set made by
    // newControlWrites: while active they reach the plug-in at the start of the next block, on
    // the audio thread; while inactive at once. Called on: any thread but the audio thread.
    PendingControlWrites newControlWrites() const;
    void commitControlWrites(const PendingControlWrites& writes);

    // Sets one controller parameter from a plain value through the SDK controller (no preset
    // logic). Called on: main thread.
    tresult setParamNormalizedFromFile(ParamID id, ParamValue plainValue);

    // Value mappings between host-normalized values and the framework's linear 0..1.
    static float calcLogPluginValue(float hostValue);
    static float calcLogParameter(float linear);
    static float calcVoltOctavePluginValue(float hostValue, const CUICtrl* ctrl);
    static float calcVoltOctaveParameter(float plain, const CUICtrl* ctrl);
    static float getNormalizedSorbelVariable(float plain, const CUICtrl* ctrl, float& hostValue);
    // The plain value a control takes for a host-normalized value: linear and list controls
    // linear and volt/octave controls on their curve, both in double precision as their host
    // parameters show them; log controls by calcLogPluginValue. Int and list controls take the
    // nearest whole number.
    static float plainFromHostValue(const CUICtrl* ctrl, double hostValue);
    static float fastlog2(float x);
    static float fastpow2(float p);
    // Entry `index` of a comma-separated list as a new array (delete[] by the caller), or null;
    // "SWITCH_OFF" and "SWITCH_ON" read "OFF" and "ON".
    static char* getEnumString(const char* list, int index);
    // The text (at most 127 characters) as one finite number (blanks around it allowed, in any
    // locale), followed by nothing or by the units as a parameter's display shows them
    // ("0.5 dB"); false for anything else.
    static bool readNumber(const TChar* text, const TChar* units, double& number);
    // strncpy of n characters, then a terminator at position n (dst holds n + 1).
    static char* vst_strncpy(char* dst, const char* src, size_t n);

    // IMidiMapping: controllers 1, 7, 10, 11, 64, 123, aftertouch and pitch bend drive the MIDI
    // parameters; any other controller the control that asks for it. Called on: main thread.
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                   CtrlNumber midiControllerNumber,
                                                   ParamID& id) SMTG_OVERRIDE;

    // IUnitInfo: "RootUnit" and, with named presets, "PresetsUnit" carrying the program list
    // 'prst' read from the "Factory Presets" parameter. Called on: main thread.
    int32 PLUGIN_API getUnitCount() SMTG_OVERRIDE;
    tresult PLUGIN_API getUnitInfo(int32 unitIndex, UnitInfo& info) SMTG_OVERRIDE;
    int32 PLUGIN_API getProgramListCount() SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramName(ProgramListID listId, int32 programIndex,
                                      String128 name) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramInfo(ProgramListID listId, int32 programIndex,
                                      CString attributeId, String128 attributeValue) SMTG_OVERRIDE;
    tresult PLUGIN_API hasProgramPitchNames(ProgramListID listId,
                                            int32 programIndex) SMTG_OVERRIDE;
    tresult PLUGIN_API getProgramPitchName(ProgramListID listId, int32 programIndex,
                                           int16 midiPitch, String128 name) SMTG_OVERRIDE;
    UnitID PLUGIN_API getSelectedUnit() SMTG_OVERRIDE;
    tresult PLUGIN_API selectUnit(UnitID unitId) SMTG_OVERRIDE;
    tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex,
                                    int32 channel, UnitID& unitId) SMTG_OVERRIDE;
    tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex,
                                          IBStream* data) SMTG_OVERRIDE;

    // Program lists of a plug-in's own; the Processor takes over the caller's reference.
    // Called on: main thread.
    bool addUnit(Unit* unit);
    bool addProgramList(ProgramList* list);
    ProgramList* getProgramList(ProgramListID listId) const;
    tresult setProgramName(ProgramListID listId, int32 programIndex, const String128 name);
    tresult notifyUnitSelection();
    tresult notifyPogramListChange(ProgramListID listId, int32 programIndex = kAllProgramInvalid);
    // A program list of ours changed. Called on: main thread.
    void PLUGIN_API update(FUnknown* changedUnknown, int32 message) SMTG_OVERRIDE;

    // The controller's parameter set. A value of the "Factory Presets" parameter that selects
    // another entry than the one it shows loads that preset into the plug-in and the controller
    // and reports every value it sets to the host as an edit; one that selects the entry it
    // shows changes nothing (hosts re-write the program parameter with the value it holds). A
    // value that changes a control, the bypass or the joystick is in the state getState writes
    // from here on, until a block takes a newer value of it from the host or a restore or preset
    // load replaces it; the plug-in itself takes it when the host hands it over with a block.
    // Every value also reaches the plug-in's own GUI (message 13). Called on: main thread.
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) SMTG_OVERRIDE;
    // The musician chose the "Factory Presets" entry for `value` in the editor (the preset
    // button, a list): that preset loads whatever the plug-in holds, the host hears every value
    // it sets as an edit, and then the choice itself (performEdit of the parameter, inside the
    // editor's gesture). kResultFalse without the parameter. Called on: main thread.
    tresult choosePreset(ParamValue value);
    // The editor's texts: "VSTGUITimerPing" becomes GUI message 2, "RecreateView" message 0.
    // Called on: main thread.
    tresult receiveText(const char* text) SMTG_OVERRIDE;
    // GUI message 13 with a parameter's id and normalized value. Called on: main thread.
    void setPureCustomGUIParamNormalized(uint32 id, double value);
    // Reports to the host the controls that the plug-in links to a changed one, each edit framed
    // by beginEdit and endEdit. Called on: main thread.
    void checkSendUpdateGUI(int controlId, float plainValue, bool loadingPreset);
    // The same report for any controller: `positionOf` turns a record's control id into its list
    // position (its parameter id), negative for none.
    static void sendLinkedControls(EditController& controller, CPlugIn& plugIn, int controlId,
                                   float plainValue, bool loadingPreset,
                                   const std::function<int(uint32)>& positionOf);
    // The linked-control check for every control with the controller's value. Called on: main
    // thread.
    void doBulkCheckUpdateGUI();
    // List position of the first control with this id; -1 for none.
    int getGUI_UICtrlIndexByControlID(uint32 controlId) const;
    // x' = (x - y) / 1.41421356, y' = (x + y) / 1.41421356.
    static void RotatePoint45CCW(double& x, double& y);

    // The host's "editor" view: null without a plug-in, for another view type, when the
    // plug-in has no editor, or when the description file cannot be read (then with a line on
    // stderr naming the folder searched); the description-file editor otherwise.
    // Called on: main thread.
    IPlugView* PLUGIN_API createView(FIDString name) SMTG_OVERRIDE;
    // VST3EditorDelegate: the framework's custom views and pad sub-controllers by name, and GUI
    // messages 0 and 1 when the editor has opened or is closing. Called on: main thread, while
    // the editor builds, opens or closes its views.
    VSTGUI::CView* createCustomView(VSTGUI::UTF8StringPtr name,
                                    const VSTGUI::UIAttributes& attributes,
                                    const VSTGUI::IUIDescription* description,
                                    VSTGUI::VST3Editor* editor) override;
    VSTGUI::IController* createSubController(VSTGUI::UTF8StringPtr name,
                                             const VSTGUI::IUIDescription* description,
                                             VSTGUI::VST3Editor* editor) override;
    void didOpen(VSTGUI::VST3Editor* editor) override;
    void willClose(VSTGUI::VST3Editor* editor) override;
    // Two decimal integers around the first comma ("10, 20"), each read like strtol and limited
    // to the description's coordinate range. False, and the point unchanged, without a comma.
    static bool parseSize(const std::string& text, VSTGUI::CPoint& point);

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
    OBJ_METHODS(Processor, SingleComponentEffect)
    REFCOUNT_METHODS(SingleComponentEffect)

protected:
    // Where a block's parameter changes go: to the plug-in, or, while the main thread owns it
    // (a refused activation), held for it until the next activation.
    enum class ChangesTo { PlugIn, Held };
    // Called on: audio thread. Applies the block's inbound parameter changes: the last point of
    // each queue; in a block handed over in pieces, the last point before `pieceEnd` of each
    // queue not yet applied. The list ends at the first index without a queue, a queue at the
    // first point it refuses, whatever the host's counts claim; no more queues are read than
    // queuesUsable gives, nor more points of a queue than the block can use (pointsUsable).
    bool doControlUpdate(ProcessData& data, int32 pieceEnd = 0, ChangesTo to = ChangesTo::PlugIn);
    // One host value (within 0..1) of a parameter to the plug-in; on the thread that owns it.
    void applyHostValue(ParamID id, ParamValue v);
    // Called on: audio thread. One event to the plug-in's MIDI hooks (per-frame mode).
    bool doProcessEvent(Event& event);
    // Called on: audio thread. One output point per meter control.
    void updateMeters(ProcessData& data, bool zero);

private:
    void createPlugIn();
    void bindPlugIn(CPlugIn* plugIn);
    void addControlParameter(int32 position, CUICtrl* ctrl);
    void addFixedParameters();
    void addUnitsAndPresets();
    // Room for the handoff and for the controller values kept for getState; at binding.
    void allocateStateRecords();
    // Applies a published set of control writes; on the thread that owns the plug-in.
    void applyPendingWrites();
    // Refreshes the atomic copies the main thread reads; on the thread that owns the plug-in.
    void showControlValue(int32 position);
    void showJoystick();
    // Reads a whole component state into the handoff's write slot; false when it is short or
    // of a version newer than VSTPluginVersion. A field that is not a number takes its control's
    // default (the joystick its fresh point); every other value is held to its control's range
    // (the joystick to -1..1).
    bool readState(IBStream* state, PendingControlWrites& into);
    // What the audio path carries from one piece of a host block to the next.
    struct BlockProgress
    {
        bool eventsAttached = false; // the block's events were handed to the plug-in
        Event event{};               // per-frame mode: the next event to deliver, if pending
        bool pending = false;
        int32 next = 0;
        bool metersZero = true; // the last piece reports every meter as 0.0
        bool silenced = true;   // every piece was written as silence past the tail
        // The tail's scan for note events (findNoteEvents): the events before notesFrom lie
        // before the piece under way; notesInOrder once the first scan found the list in
        // offset order; reads left for the block, -1 before its first scan.
        int32 notesFrom = 0;
        bool notesInOrder = false;
        int64_t noteReads = -1;
    };
    // Called on: audio thread. Samples [start, start + frames) of a block on one or two
    // channels: in[1] and out[1] are set when channels is 2 (in[1] repeats in[0] for a mono
    // input); in is unused for an output-only plug-in.
    void processAudio(ProcessData& data, float* const in[2], float* const out[2],
                      int32 channels, int32 start, int32 frames, BlockProgress& progress);
    // Called on: audio thread. A block longer than the plug-in takes at once, in pieces: each
    // starts at a parameter change's offset or kMaxBlockFrames after the last, and its changes
    // are applied at its start.
    void processInPieces(ProcessData& data, float* const in[2], float* const out[2],
                         int32 channels, BlockProgress& progress);
    // Called on: audio thread, in a block handed over in pieces (m_queueCursors). The last
    // point before `end` of queue k that is not yet applied, if any; and the first offset after
    // `start` at which a point not yet applied lies (`limit` if none does before it). A point's
    // offset outside the block counts as the block's nearest end.
    bool takePointsBefore(ProcessData& data, int32 k, int32 end, ParamValue& value);
    int32 nextChangeAfter(ProcessData& data, int32 start, int32 limit);
    // Called on: audio thread. Moves first and last (as silenceAfterTail takes them) to the
    // note events of a block's list (of `frames` samples) that lie in the piece of n samples
    // from `start`; reads no more events than the block can use (eventsUsable). A list out of
    // offset order that has spent the block's reads in earlier pieces counts as sound
    // throughout the piece.
    void findNoteEvents(IEventList* list, int32 frames, int32 start, int32 n,
                        BlockProgress& progress, int32& first, int32& last);
    // Called on: audio thread. Writes silence over the samples of a piece's output (out points
    // at its first sample) where the input has been zero for more than `tail` samples (0:
    // never); first and last are the first and last samples of the piece at which the input,
    // read before processing, is not zero or a note event lies (last < first for none). True
    // when that is every sample.
    bool silenceAfterTail(float* const out[2], int32 channels, int32 frames, uint32 tail,
                          int32 first, int32 last);
    // Re-reads the tail after which silent input gives silent output (none for an output-only
    // plug-in, or without a finite tail). Called on: main thread.
    void updateSilenceGate();
    // Called on: audio thread. processVSTAudioBuffer of an output-only plug-in, on silent
    // inputs of its own.
    void processWithoutInput(float* const out[2], int32 channels, int32 frames);
    // Re-reads the plug-in's latency after it was prepared; announces a change.
    void updateLatency();
    // Called on: main thread, at activation. Sizes the bypass delay for the latency and fills
    // it with silence. False, with no delay held, for a latency above 4 s at the highest rate a
    // set-up may name, or one whose delay cannot be allocated: the activation is then refused.
    bool resetBypassDelay();
    // Called on: audio thread. A piece's input (both channels; in[1] repeats in[0] for a mono
    // input) into the bypass delay, and what leaves it to out: both channels, channel 0 only
    // (out[1] null), or nowhere (both null) for a processed piece.
    void runBypassDelay(float* const in[2], float* const out[2], int32 frames);
    // Called on: audio thread, in the first piece processed after bypassed ones. Tells the
    // plug-in with activate(true) and, with a latency, plays it the input the bypass delay
    // holds (twice the latency, the output thrown away), so that its output takes over from
    // the delayed input at once, as it does without a latency. The plug-in costs nothing while
    // bypassed (a musician may bypass it to save its cost) and, once, twice its latency at the
    // switch; its own output takes over, with no crossfade, as at every rate. The block's
    // parameter queues and events are hidden from the plug-in meanwhile.
    void resumeAfterBypass(ProcessData& data, int32 channels, const BlockProgress& progress);
    // Gives the plug-in the host rate and prepares it; false when it cannot run at that rate.
    // Called on: main thread, while it owns the plug-in (inactive, or after takePlugIn).
    bool prepareAt(int rate);
    // A set-up was refused: with none accepted before, activation is refused from here on.
    void noteRefusedSetUp();
    // Called on: main thread, while active. Takes the plug-in from the audio thread, as
    // deactivation hands it back: blocks from here on leave it alone and hold their changes,
    // the block under way ends first, and what a restore handed over goes in.
    void takePlugIn();
    // Called on: main thread, at the end of an activation that succeeded. Gives the plug-in to
    // the audio thread, with the changes that blocks held in the meantime.
    void handPlugInBack();
    // Called on: main thread. Waits until no block is under way; answers m_blocks then.
    uint64_t waitForBlocks() const;
    // Called on: audio thread. Counts a block in m_blocks from its start to its return.
    class BlockUnderWay;
    // Applies the held values that no restore or preset load handed over since is newer than,
    // and forgets them. Called on: main thread, while it owns the plug-in (inactive, or after
    // takePlugIn).
    void applyHeldChanges();
    // The MIDI event list (handed to the plug-in) and, with sample-accurate updates, one
    // parameter queue per control; made by initialize, released by terminate.
    void createEventListAndQueues();
    void releaseEventListAndQueues();
    // Called on: audio thread. The host's queue of a control for this block; the control's own
    // queue when sample-accurate updates are on, else null.
    IParamUpdateQueue* attachQueue(int32 position, IParamValueQueue* hostQueue, int32 frames);
    // Called on: audio thread. Lets go of the previous block's host queues and event list.
    void detachHostLists(int32 frames);
    // Loads factory preset `entry` into the plug-in and the controller.
    void loadFactoryPreset(int32 entry);
    // Tells the host of controller values as edits, each framed like a knob turn, and keeps
    // them as values the host may still hand to the processor. Called on: main thread.
    void reportEdits(const std::vector<std::pair<ParamID, ParamValue>>& edits);
    // After `restored` was restored into the controller, whose values before it `before` holds
    // (the parameters the restore set): tells the host, as edits, every value the restore set
    // that its own copy may hold otherwise, in the host value under which the plug-in plays the
    // restored value (the mapping of a preset's report). The host's copy may hold what the
    // controller showed, a value reported to it and not yet surely handed to the processor, or
    // a value it handed to the processor alone since it last heard of the parameter. A value
    // is not sent when none of them would have the plug-in play otherwise. Called on: main
    // thread.
    void reportRestoredValues(const PendingControlWrites& restored,
                              const std::vector<std::pair<ParamID, ParamValue>>& before);
    // Forgets the reported values once the processor has surely been handed them.
    void forgetDeliveredReports();
    // The host's copy of the parameter follows the controller from here on: the host wrote it
    // there or heard it reported. Called on: main thread.
    void noteHeard(ParamID id);
    // A controller value that changed a control, the bypass or the joystick, for getState.
    // Called on: main thread.
    void keepControllerValue(ParamID id, const CUICtrl* ctrl, ParamValue hostValue);
    // Called on: audio thread. A block took the host value v (0..1) of this parameter: held
    // for the plug-in while the main thread owns it, or played. Recorded, dated by the block, by
    // the parameter's place among the values getState writes (other parameters are passed over).
    void noteHostValue(ParamID id, ParamValue v, bool held);
    // What getState writes for a host value of a control, the bypass or a joystick axis.
    static float stateValueOf(ParamID id, const CUICtrl* ctrl, ParamValue hostValue);
    // The place of a parameter among the values getState writes (controls, then the bypass and
    // the joystick's X and Y); -1 for one that is not written.
    int32 stateSlotOf(ParamID id) const;
    // The host value under which the plug-in plays a control's plain value: the parameter's own
    // mapping, in double precision, so that the controller shows exactly that plain value; a log
    // control's by the audio path's curve, which the plug-in applies to the host value it is sent
    // back. Within 0..1 (0 for a value that is not a number).
    ParamValue playedHostValue(ParamID id, const CUICtrl* ctrl, float plain);
    // showGUI with m_guiInfo, whose pointers are cleared once the plug-in has answered; returns
    // the answer.
    void* sendGuiInfo();
    // GUI message 0 (editor opened) or 1 (editor closing) with m_guiInfo.
    void sendEditorNotice(uint32 message);
    // GUI message 3: the plug-in's own view for a custom-view name, or null.
    VSTGUI::CView* customViewFromPlugIn(VSTGUI::UTF8StringPtr name,
                                        const VSTGUI::UIAttributes& attributes,
                                        const VSTGUI::IUIDescription* description);

    uint32 m_latencySamples = 0;
    CPlugIn* m_plugIn = nullptr;
    double m_joystickX = 0.5;
    double m_joystickY = 0.5;
    std::atomic<bool> m_bypass{false};
    std::vector<int32> m_meterParams;
    bool m_sideChain = false;
    bool m_unitsViewsOn = true;
    int32 m_queueGranularity = 1;
    bool m_sampleAccurate = false;
    std::vector<std::unique_ptr<CVSTParamUpdateQueue>> m_paramQueues;
    std::unique_ptr<CVSTMidiEventList> m_midiEventList;
    std::vector<IPtr<Unit>> m_units;
    std::vector<IPtr<ProgramList>> m_programLists;
    std::map<ProgramListID, int32> m_programIndexMap;
    int32 m_selectedUnit = 0;
    VSTGUI_VIEW_INFO m_guiInfo{};

    // The entry the "Factory Presets" parameter shows; kNoPreset without the parameter.
    static constexpr int32 kNoPreset = -1;
    int32 shownPreset();

    // Values reported to the host as edits (a preset load) since the processor last took a
    // block's changes for certain: hosts queue a reported edit for the processor and hand it
    // over with their next block, after a restore made in between (some set a session's program
    // on the controller first, then restore its state). m_reportedAt is the count of blocks
    // taken when the newest of them had been reported; the audio thread counts the blocks whose
    // changes it has taken in m_blocksTaken.
    //
    // Reports are made by a preset load and by setComponentState, both controller calls, which
    // VST 3 hosts make on their main thread alone and the VST 2 entry makes one at a time (a
    // VST 2 host may set a chunk on a thread of its own while its UI thread runs the editor):
    // the record, like m_heardAt, is the controller's. The audio thread only counts blocks.
    std::map<ParamID, ParamValue> m_reported;
    uint64_t m_reportedAt = 0;
    std::atomic<uint64_t> m_blocksTaken{0};
    // Hosts hand a reported edit to the processor with their next process call: a block under
    // way at the report may have been handed its changes before it, the one after it was
    // handed every report. So the reports are delivered once this many blocks more have taken
    // their changes.
    static constexpr uint64_t kBlocksToDeliverReports = 2;

    // The records of each state slot's newest value that getState weighs, each dated on one
    // clock that every block (at its start), every controller value kept and every restore or
    // preset load handed over advances: the newest dated record wins.
    // - The host value a block took last (m_hostValueAt, the block's date, written by the audio
    //   thread), m_hostValues: held for the plug-in while the main thread owned it (m_held),
    //   or played.
    // - A controller value kept (keepControllerValue; m_keptAt), guarded by m_handoffWriter.
    // - A restore or preset load handed over (m_handedAt), guarded by m_handoffWriter: its own
    //   value until the audio thread has applied it, then what the plug-in holds.
    std::vector<float> m_keptValues;
    std::vector<uint8_t> m_kept;
    std::vector<uint64_t> m_keptAt;
    std::unique_ptr<std::atomic<uint64_t>[]> m_hostValueAt;
    std::vector<uint64_t> m_handedAt;
    std::atomic<uint64_t> m_stateClock{0};
    // Audio thread: the date of the block under way.
    uint64_t m_blockDate = 0;
    // By state slot: the host value of the block dated m_hostValueAt, and the date (on
    // m_stateClock) when the host last wrote the parameter on the controller or heard it
    // reported. A host value taken by a later block is one the host handed to the processor
    // alone (automation and control surfaces go there first), which its copy holds.
    std::unique_ptr<std::atomic<double>[]> m_hostValues;
    std::vector<uint64_t> m_heardAt;

    std::atomic<bool> m_active{false};
    // The set-up the plug-in is prepared for: the last one accepted while inactive or taken at
    // an activation (the default one before any); its rate sets the latency, the tail and the
    // silence after it. Main thread.
    ProcessSetup m_setUpInForce = processSetup;
    // Whether the host's set-ups were accepted: none offered yet (the default one is in force),
    // only refused ones (activation is refused), or one accepted. Main thread.
    enum class SetUpHistory { None, Refused, Accepted };
    SetUpHistory m_setUps = SetUpHistory::None;
    // The last activation was refused, or one made while active is preparing the plug-in
    // again. A host that processes regardless hears input channel 0 unprocessed, and the audio
    // thread leaves the plug-in to the main thread, which owns it.
    std::atomic<bool> m_refused{false};
    // Blocks under way (kBlockUnderWay each, from before a block reads m_refused until it
    // returns) and a count of the blocks that held their changes (kBlockHeld each, added as
    // they return). The main thread takes the plug-in from an active processor once no block
    // is under way, and hands it back only if no block held a change after it applied the held
    // ones.
    static constexpr uint64_t kBlockUnderWay = 1;
    static constexpr uint64_t kBlockHeld = uint64_t{1} << 32;
    std::atomic<uint64_t> m_blocks{0};
    // By state slot: the block of m_hostValueAt took its host value (m_hostValues) while the
    // main thread owned the plug-in, and the value waits for it. Set by the audio thread, taken
    // (cleared) by the main thread when it applies the held values at an activation.
    std::unique_ptr<std::atomic<bool>[]> m_held;
    // Audio thread: the last block was bypassed (the plug-in was told with activate(false)).
    bool m_bypassing = false;
    // The bypassed output is the input delayed by the latency, as the processed output is, so
    // that a host compensating the latency keeps the track in place when bypass switches. The
    // line holds the input of the last 2 * m_bypassDelay samples of two channels (channel c
    // from c * 2 * m_bypassDelay), the oldest at m_bypassAt; the bypassed output is the sample
    // m_bypassDelay after it. It is fed by processed pieces too, so that the samples leaving it
    // when bypass switches on are the input of the last samples played; like the plug-in's own
    // delay it advances only with the samples the plug-in is handed or bypassed. Its older half
    // is what the plug-in hears again before it takes over (resumeAfterBypass): a delay that
    // starts from silence (as a rate conversion does) would otherwise play silence for the
    // latency, and one whose response reaches as far before its centre as after it is only
    // filled by twice the latency. Sized and cleared at activation (m_bypassDelay is the
    // latency it was sized for).
    std::vector<float> m_bypassLine;
    int32 m_bypassDelay = 0;
    int32 m_bypassAt = 0;
    // Input and output channels for the plug-in while it hears the line again, kResumeFrames
    // each (two in, two out); sized with the line.
    static constexpr int32 kResumeFrames = 256;
    std::vector<float> m_resumeBuffers;
    // Silent input channels for an output-only plug-in, kSilentFrames each.
    static constexpr int32 kSilentFrames = 512;
    std::vector<float> m_silence;
    // Audio thread, in a block handed over in pieces: the next point of each host queue (by
    // position in the block's list) not yet applied. Queues beyond kTrackedQueues take their
    // last point at the block's start.
    static constexpr int32 kTrackedQueues = 256;
    std::array<int32, kTrackedQueues> m_queueCursors{};
    // Called on: audio thread. How many queues of a block's changes are read: the host's count,
    // but no more than m_queueLimit. A host gives one queue for each parameter it changes, so
    // queues past the processor's parameters repeat one or name ids it does not have; the
    // limit (kTrackedQueues at least) is set at initialize.
    int32 queuesUsable(IParameterChanges* changes) const;
    int32 m_queueLimit = kTrackedQueues;
    // Input frames of exact silence after which the output is silent; 0 for never.
    std::atomic<uint32> m_silenceAfter{0};
    // Audio thread: input frames of exact silence processed since the last sound or note event
    // (bypassed blocks do not count); restarted at activation.
    uint64_t m_silentFrames = 0;
    ControlWriteHandoff m_handoff;
    // Serializes the main-thread side of the handoff, the controller values kept for getState
    // and the reads of both (hosts may save on one thread while they restore on another); the
    // audio thread never takes it.
    std::mutex m_handoffWriter;
    // Plain values of the controls and the joystick point as the plug-in holds them.
    std::unique_ptr<std::atomic<float>[]> m_shownValues;
    size_t m_shownCount = 0;
    std::atomic<float> m_shownJoystickX{0.f};
    std::atomic<float> m_shownJoystickY{0.f};
    // The plain values and the joystick point of the plug-in as it was made.
    std::vector<float> m_defaultValues;
    float m_defaultJoystickX = 0.f;
    float m_defaultJoystickY = 0.f;
};

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
