// CPlugIn: the base class of every plug-in written against the framework.
//
// A plug-in describes its controls in initUI (descriptors appended to m_controlList, each bound to
// one of its members), reacts to control changes in userInterfaceChange and processes audio in one
// of the processing hooks. The host binding owns one object for its whole life and drives it only
// through the virtual hooks and the parameter family below. A control's position in the list is its
// index everywhere (host parameter id, m_ctrlTable index, outbound record); its control id is the
// plug-in's own number, passed to userInterfaceChange.
//
// Every write of a control value from outside (host, state, preset) goes through the parameter
// family, which limits it to the control's range and ignores values that are not finite.
#pragma once

#include "pluginconstants.h"
#include "pluginobjects.h"
#include "synthfunctions.h"

// The bundle's file-system path, filled by the module entry before InitModule.
extern char gPath[kBundlePathSize];

class CPlugIn {
public:
    CPlugIn();
    CPlugIn(const CPlugIn&) = delete;
    CPlugIn& operator=(const CPlugIn&) = delete;

    // Hooks, in slot order. Unless noted the base bodies ignore their arguments and return true.
    virtual ~CPlugIn();
    // Called on: main thread (set-up, activation). Starts the smoothers. false: the plug-in
    // cannot run at m_sampleRate, and the binding refuses the host's set-up or activation.
    virtual bool prepareForPlay();
    // Called on: audio thread, once per sample frame when m_blockProcessing is clear.
    virtual bool processAudioFrame(float* inputFrame, float* outputFrame, unsigned inputChannels,
                                   unsigned outputChannels);
    // Called on: the thread that wrote the control; after its member (or smoothing target) is set.
    virtual bool userInterfaceChange(int controlId);
    // Called on: main thread, once after construction.
    virtual bool initialize();
    // Called on: the thread that moved the joystick. The vector-joystick mix.
    virtual bool joystickControlChange(float A, float B, float C, float D, float ACMix,
                                       float BDMix);
    virtual bool processSorbelAudioBuffer(float* input, float* output, unsigned inputChannels,
                                          unsigned outputChannels, unsigned frames);
    // Called on: audio thread, once per block when m_blockProcessing is set, with 1 to
    // kMaxBlockFrames frames: the host binding hands longer host blocks over in pieces.
    virtual bool processVSTAudioBuffer(float** inputs, float** outputs, unsigned channels,
                                       int frames);
    static constexpr int kMaxBlockFrames = 8192;
    // Called on: audio thread (MIDI hooks).
    virtual bool midiNoteOn(unsigned channel, unsigned note, unsigned velocity);
    virtual bool midiNoteOff(unsigned channel, unsigned note, unsigned velocity, bool allNotesOff);
    virtual bool midiModWheel(unsigned channel, unsigned value);
    virtual bool midiPitchBend(unsigned channel, int value, float normalizedValue);
    virtual bool midiClock();
    virtual bool midiMessage(unsigned char channel, unsigned char status, unsigned char data1,
                             unsigned char data2);
    // Called on: main thread, from the derived constructor. Fills the list and builds the tables.
    virtual bool initUI();
    // Called on: audio thread (codes 0, 1, 2) or main thread (5). See kMsg* codes.
    virtual void processSorbelMessage(unsigned code, PROCESS_INFO& info);
    // Called on: main thread. Reports controls that must follow a changed one; base: false.
    virtual bool checkUpdateGUI(int controlId, float value, CLinkedList<GUI_PARAMETER>& list,
                                bool loadingPreset);
    virtual void clearUpdateGUIParameters(CLinkedList<GUI_PARAMETER>& list);
    // Called on: main thread. info points at a VSTGUI_VIEW_INFO; see VIEW_MSG_* codes.
    virtual void* showGUI(void* info);
    // Called on: audio thread, before the processing hook, when the side chain is on.
    virtual bool processAuxInputBus(audioProcessData* data);
    // Called on: audio thread. false when the binding stops handing blocks to the processing
    // hooks (bypass), true when it hands them again.
    virtual bool activate(bool active);

    // Parameter family. Index forms do nothing (or return 0 / null) for an index outside the
    // control table.
    int getControlCount() const;
    CUICtrl* getUICtrlByListIndex(unsigned position) const;
    CUICtrl* getUICtrlByControlID(unsigned controlId) const;
    void copyControlList(CUIControlList* destination) const;
    void setNormalizedParameter(unsigned index, float normalized, bool ignoreSmoothing);
    void setNormalizedParameter(CUICtrl* ctrl, float normalized, bool ignoreSmoothing);
    void setParameterValue(unsigned index, float plain);
    void setParameterValue(CUICtrl* ctrl, float plain);
    float getParameterValue(unsigned index) const;
    // The plain value that setParameterValue(index, plain) leaves in the control (the smoothing
    // target of a smoothed control): limited to the range, whole for int and list controls. The
    // current value for a value that is not finite or an index without a control.
    float storedParameterValue(unsigned index, float plain) const;
    float getNormalizedParameter(unsigned index) const;

    // Smoothing: one step of one control, or of every control and of the joystick (call once per
    // sample frame when smoothing).
    void smoothParameterValue(CUICtrl* ctrl);
    void smoothParameterValues();
    // Called on: audio thread. Pulls the next value of every control's sample-accurate queue.
    void doVSTSampleAccurateParamUpdates();

    // Vector joystick. Axes are limited to -1..1; values that are not finite are ignored.
    void setVectorJSXValue(float x, bool rotated);
    void setVectorJSYValue(float y, bool rotated);
    void getVectorJSValues(float& x, float& y) const;

    // The folder holding the bundle (gPath up to its last '/'), as a new char[kBundlePathSize]
    // the caller releases with delete[]; null when the path is empty.
    char* getMyDLLDirectory() const;

    bool m_outputOnly = false;      // no audio input bus; dummy silent input
    bool m_passRawMidi = false;     // non-note MIDI events go to midiMessage
    bool m_blockProcessing = false; // processVSTAudioBuffer per block, else processAudioFrame
    int m_sampleRate = 44100;       // written by the host binding before prepareForPlay
    float* m_presetJsPrograms[kPresetSlots] = {}; // kJsProgramSize floats each, owned
    const char* m_presetNames[kPresetSlots] = {}; // not owned
    float* m_presetExtras[kPresetSlots] = {};     // owned arrays
    const char* m_pluginName = "Name Not Set.";
    bool m_hasEditor = false;
    // [2] knob mode, [4] side-chain bus, [5] sample-accurate queues, [6] queue granularity,
    // [7] 1 = infinite tail
    int m_optionInts[kOptionSlots] = {};
    float m_optionFloats[kOptionSlots] = {}; // [0] latency in samples, [1] tail in ms
    const char* m_optionStrings[kOptionSlots] = {};
    const char* m_buttonLabel1 = "B1";
    const char* m_buttonLabel2 = "B2";
    const char* m_buttonLabel3 = "B3";
    float m_midiNoteHz[kMidiNotes] = {};
    float* m_jsProgram = nullptr; // kJsProgramSize floats, owned
    CUICtrl m_jsX;
    CUICtrl m_jsY;
    HOST_TIMING_INFO m_hostTiming;
    CUICtrl** m_ctrlTable = nullptr; // m_ctrlCount + 2 entries, pointing into m_controlList
    unsigned m_ctrlCount = 0;
    GUI_PARAMETER* m_outTable = nullptr; // m_ctrlCount + 2 records
    CUIControlList m_controlList;

protected:
    // The end of every initUI: sets m_ctrlCount and rebuilds m_ctrlTable and m_outTable from
    // m_controlList.
    void buildControlTables();

private:
    // Writes one joystick axis: to the smoothing target when viaSmoother, else to the value.
    static void writeJoystickAxis(CUICtrl& axis, float value, bool viaSmoother);
    void deliverJoystickMix();
    // Writes v (already within the range) to the control's member or smoothing target; int
    // controls take intValue (v rounded or truncated), list controls v rounded.
    void storeValue(CUICtrl* c, float v, double intValue, bool viaSmoother);
    void applyInboundRecords(PROCESS_INFO& info);
    void reportMeters(PROCESS_INFO& info);
    CUICtrl* tableEntry(unsigned index) const;
};
