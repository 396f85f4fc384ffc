// Constants and plain message records shared by the plug-in core, the host binding and the editor.
// Nothing here depends on the VST 3 SDK or on VSTGUI: the one type of VSTGUI that a message block
// names is only declared.
#pragma once

#include <cstdint>

namespace VSTGUI {
struct CColor;
}
class IMidiEventList;

// How a plug-in's own GUI reports edits: it receives this interface with GUI message 6 and calls
// it by parameter index (the host parameter id), framing each gesture by beginValueChange and
// endValueChange. The host view behind it passes the edits on to the host. Called on: main
// thread.
class CVSTParameterConnector {
public:
    virtual void beginValueChange(int /*index*/) {}
    virtual void endValueChange(int /*index*/) {}
    virtual void guiControlValueChanged(int /*index*/, float /*normalizedValue*/) {}

protected:
    ~CVSTParameterConnector() = default;
};

// Control kinds (CUICtrl::kind). 104 and 106 become host parameters like a continuous control.
enum : unsigned {
    kCtrlContinuous = 100,
    kCtrlListChoice = 102,
    kCtrlMeter = 103,
    kCtrlContinuousAlt1 = 104,
    kCtrlContinuousAlt2 = 106,
};

// Type of the plug-in member a control is bound to (CUICtrl::valueType).
enum : unsigned {
    kValueInt = 0,
    kValueFloat = 1,
    kValueDouble = 2,
    kValueUnsigned = 3, // index into a list control's entries
    kValueNone = 4,
};

// Codes of CPlugIn::processSorbelMessage.
enum : unsigned {
    kMsgApplyInbound = 0,  // a full set of inbound change records
    kMsgReportMeters = 1,  // meter values out through the outbound table
    kMsgHostTiming = 2,    // host transport for the coming block (or frame)
    kMsgMidiEventList = 5, // the binding hands over its MIDI event list
};

// Codes of CPlugIn::showGUI (VSTGUI_VIEW_INFO::message). 4 and 8 are not used.
enum : unsigned {
    VIEW_MSG_EDITOR_OPENED = 0,
    VIEW_MSG_EDITOR_CLOSING = 1,
    VIEW_MSG_TIMER = 2,
    VIEW_MSG_CUSTOM_VIEW = 3,
    VIEW_MSG_QUERY_OWN_GUI = 5,
    VIEW_MSG_OPEN_OWN_GUI = 6,
    VIEW_MSG_CLOSE_OWN_GUI = 7,
    VIEW_MSG_CREATE_GUI = 9,
    VIEW_MSG_DESTROY_GUI = 10,
    VIEW_MSG_INIT_CONTROLS = 11,
    VIEW_MSG_SYNC_GUI = 12,
    VIEW_MSG_PARAM_CHANGED = 13,
};

// Control ids the framework itself delivers to userInterfaceChange, and the joystick's ids.
enum : unsigned {
    kAssignableButton1 = 50,
    kAssignableButton2 = 51,
    kAssignableButton3 = 52,
    kJoystickXControlId = 0x8005,
    kJoystickYControlId = 0x8006,
};

constexpr int kPresetSlots = 16;
constexpr int kOptionSlots = 64;
constexpr int kMidiNotes = 128;
constexpr int kJsProgramRows = 7;
constexpr int kJsProgramSteps = 16;
constexpr int kJsProgramSize = kJsProgramRows * kJsProgramSteps; // 112 floats
constexpr int kCtrlTextSize = 1024;
constexpr int kBundlePathSize = 2048;

// One change record: an inbound control change, an outbound meter value, or a control that must
// follow another one (checkUpdateGUI).
struct GUI_PARAMETER {
    int32_t index = 0;      // position of the control in the control table
    uint32_t ctrlId = 0;    // the plug-in's control id
    float normalized = 0.f; // 0..1 (inbound change; meter value outbound)
    float plain = 0.f;      // plain value (joystick records, checkUpdateGUI records)
    bool changed = false;
    bool jsRotated = false; // joystick point given in the 45-degree (AC/BD) frame
    int32_t spare = 0;
};

// Host transport, copied whole into CPlugIn::m_hostTiming.
struct HOST_TIMING_INFO {
    uint64_t samplePosition = 0;
    double seconds = 0.0;
    double tempo = 0.0;
    float timeSigNumerator = 0.f;
    uint32_t timeSigDenominator = 0;
};

// Block of CPlugIn::processSorbelMessage; the sender zeroes it before filling it.
struct PROCESS_INFO {
    GUI_PARAMETER* inParams = nullptr;  // message 0: one record per control, then joystick X, Y
    GUI_PARAMETER* outParams = nullptr; // set by message 1 to the outbound table
    HOST_TIMING_INFO* hostTiming = nullptr;
    IMidiEventList* midiEventList = nullptr; // message 5
    uint32_t count = 0;                      // messages 0 and 1: control count + 2
    bool ignoreSmoothing = false;            // message 0: write members, not smoothing targets
};

// Block of CPlugIn::showGUI. Which message fills which field is noted beside it.
struct VSTGUI_VIEW_INFO {
    uint32_t message = 0;
    const char* viewName = nullptr; // 3: custom-view name; "" for 0 and 1
    int32_t controlTag = -1;        // 3
    int32_t viewRect[4] = {};       // 3: left, top, bottom, right
    int32_t offset[2] = {};         // 3: background offset x, y
    const char* bitmapFile = nullptr;
    const char* handleBitmapFile = nullptr;
    const char* offBitmapFile = nullptr;
    const char* orientation = nullptr;
    VSTGUI::CColor* backColor = nullptr;
    VSTGUI::CColor* frameColor = nullptr;
    VSTGUI::CColor* fontColor = nullptr;
    int32_t frameWidth = 0;
    int32_t roundRectRadius = 0;
    bool noFrame = false;
    bool roundRect = false;
    int32_t frameHeight = 0;
    int32_t subPixmaps = 0;
    const char* spareText = nullptr;
    void* editor = nullptr;   // 6: the view hosting the plug-in's own GUI
    void* window = nullptr;   // 6, 7: the host's parent window
    void* listener = nullptr; // 3: control listener of the view's tag
    int32_t platformType = 0; // 6
    double paramValue = 0.0;  // 13: normalized value
    int32_t paramIndex = 0;   // 13: host parameter id
    void* sparePointer = nullptr;
    void* moduleHandle = nullptr;                     // 6, 7
    CVSTParameterConnector* paramConnector = nullptr; // 6
    bool hasOwnGui = false;                           // answer to 5
    int32_t guiWidth = 0;                             // answer to 6
    int32_t guiHeight = 0;                            // answer to 6
};

// Side-chain input handed to CPlugIn::processAuxInputBus.
struct audioProcessData {
    uint32_t count = 0;     // 1 from the binding; not read
    float* frame = nullptr; // per-frame mode: this frame's side-chain samples
    void* spare = nullptr;
    float** buffers = nullptr; // block mode: the side-chain channel buffers
    uint32_t channels = 0;
    uint32_t spareCount = 0;
    bool valid = false; // a side-chain bus exists and is active
};

// Sample-accurate values of one host parameter, implemented by the host binding.
class IParamUpdateQueue {
public:
    virtual int32_t getParameterIndex() = 0;
    virtual bool getValueAtOffset(long sampleOffset, double previousValue, double& value) = 0;
    virtual bool getNextValue(double& value) = 0;

protected:
    ~IParamUpdateQueue() = default;
};

// The MIDI events of the current block, implemented by the host binding.
class IMidiEventList {
public:
    virtual int32_t getEventCount() = 0;
    virtual bool fireMidiEvent(unsigned sampleOffset) = 0;

protected:
    ~IMidiEventList() = default;
};
