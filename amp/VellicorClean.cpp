/*
 * Turns the amplifier's control table into the framework's control descriptors and sets up the
 * framework options, the joystick axes and the preset slots; the remaining hooks pass audio
 * through or accept events without acting on them. Each table row names its member through a
 * pointer-to-member, and describe writes the row's default into that member while binding the
 * descriptor to it. That makes the members hold their defaults by the time initialize's design
 * step reads them. The constructor calls initUI first, and initUI builds everything only once.
 */
#include "VellicorClean.h"

#include "data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// The member a control drives; exactly one pointer is set, matching the value type.
struct MemberBinding {
    // Selects which of the three member pointers describe dereferences; the bound overloads keep
    // it matched to the pointer that is set.
    unsigned valueType;
    float CVellicorClean::*f;
    int CVellicorClean::*i;
    unsigned CVellicorClean::*u;
};

constexpr MemberBinding bound(float CVellicorClean::*m) {
    return {kValueFloat, m, nullptr, nullptr};
}
constexpr MemberBinding bound(int CVellicorClean::*m) {
    return {kValueInt, nullptr, m, nullptr};
}
constexpr MemberBinding bound(unsigned CVellicorClean::*m) {
    return {kValueUnsigned, nullptr, nullptr, m};
}

// One control: its position in kControls is both its output index and its place in the control
// list.
struct ControlRow {
    unsigned ctrlId;
    MemberBinding member;
    const char* varName;
    const char* label;
    unsigned kind;
    float minimum;
    float maximum;
    float defaultValue;
    double preset0; // the factory preset's value
    bool voltOctave;
    // Decimals of the host's display text. The reverb level spans only 0 to 0.03: with two
    // decimals its whole travel would read in four values and an audible 0.004 as 0.00.
    int decimals = 2;
};

// Chain-rate samples the resamplers and the cabinet need to settle after the reverb's return ends.
constexpr int kTailSettleSamples = 4096;
// With 8 partitions of 256 samples the convolution adds 2 * 8 * 256 = 4096 samples, and the
// settling time adds another 4096, so the tail is kIrLength + 8192 chain-rate samples.
constexpr int kTailSamples = kIrLength + 2 * CVellicorClean::kReverbPartitions *
                                             CVellicorClean::kReverbBlock +
                             kTailSettleSamples;

// Handed to every control that is not a list choice, so each descriptor carries a non-null entry
// list.
constexpr const char* kUnusedEntries = "SEL1,SEL2,SEL3";
constexpr const char* kLoudspeakers = "NoCab,Cab1,Cab2,Cab3,Cab4,Cab5";
// Must match the case in userInterfaceChange that loads a cabinet.
constexpr unsigned kLoudspeakerId = 41;

// The amplifier's controls, in list order: the row is the host parameter id and the position in
// the state stream; ctrlId is what userInterfaceChange receives (17 to 40 are unused).
const ControlRow kControls[] = {
    // ctrlId, member, member name, label, kind, minimum, maximum, default, preset 0, volt/octave
    // [, decimals]
    {0, bound(&CVellicorClean::m_preGainClean), "m_preGainClean", "Gain Clean", kCtrlContinuous,
     0.f, 10.f, 1.f, 1.0, false},
    {1, bound(&CVellicorClean::m_preGainDirty), "m_preGainDirty", "Gain Drive", kCtrlContinuous,
     1.f, 60.f, 30.f, 30.0, true},
    {2, bound(&CVellicorClean::m_FlavorDrive), "m_FlavorDrive", "Flavor Drive", kCtrlContinuous,
     0.f, 2.f, 1.f, 1.0, false},
    {3, bound(&CVellicorClean::m_fCleanBass), "m_fCleanBass", "Clean Bass", kCtrlContinuous, 0.f,
     1.f, 0.5f, 0.5, false},
    {4, bound(&CVellicorClean::m_fCleanMedium), "m_fCleanMedium", "Clean Medium", kCtrlContinuous,
     0.f, 1.f, 0.5f, 0.5, false},
    {5, bound(&CVellicorClean::m_fCleanHigh), "m_fCleanHigh", "Clean High", kCtrlContinuous, 0.f,
     1.f, 0.5f, 0.5, false},
    {6, bound(&CVellicorClean::m_DriveBass), "m_DriveBass", "Drive Bass", kCtrlContinuous, 0.f, 1.f,
     0.5f, 0.5, false},
    {7, bound(&CVellicorClean::m_DriveMedium), "m_DriveMedium", "Drive Medium", kCtrlContinuous,
     0.f, 1.f, 0.5f, 0.5, false},
    {8, bound(&CVellicorClean::m_DriveHigh), "m_DriveHigh", "Drive High", kCtrlContinuous, 0.f, 1.f,
     0.5f, 0.5, false},
    {9, bound(&CVellicorClean::m_cleanVolume), "m_cleanVolume", "Clean Volume", kCtrlContinuous,
     0.f, 1.f, 0.8f, 0.8, false},
    {10, bound(&CVellicorClean::m_canal), "m_canal", "channel switch", kCtrlContinuous, 0.f, 1.f,
     0.f, 0.0, false},
    {11, bound(&CVellicorClean::m_fhp), "m_fhp", "HP", kCtrlContinuous, 1.f, 4.f, 1.f, 1.0, false},
    {12, bound(&CVellicorClean::m_drivevolume), "m_drivevolume", "Drive volume", kCtrlContinuous,
     0.f, 2.f, 1.f, 1.0, false},
    {13, bound(&CVellicorClean::m_reverbtype), "m_reverbtype", "reverb_type", kCtrlContinuous, 0.f,
     1.f, 1.f, 1.0, false},
    {14, bound(&CVellicorClean::m_freverb_gain), "m_freverb_gain", "reverb", kCtrlContinuous, 0.f,
     0.03f, 0.f, 0.0, false, 4},
    {15, bound(&CVellicorClean::m_HQverb), "m_HQverb", "HQverb", kCtrlContinuous, 0.f, 1.f, 0.f,
     0.0, false},
    {16, bound(&CVellicorClean::m_fpresence), "m_fpresence", "Presence", kCtrlContinuous, 0.f, 1.f,
     0.5f, 0.5, false},
    {kLoudspeakerId, bound(&CVellicorClean::m_uMyHp), "m_uMyHp", "Loudspeaker", kCtrlListChoice,
     0.f, 5.f, 0.f, 1.0, false},
};

// Writes the row's default into its member, binds a descriptor to it and fills the descriptor.
CUICtrl describe(const ControlRow& row, CVellicorClean& amp, int outIndex) {
    // The switch's default branch serves kValueUnsigned, so a row must bind one of the three
    // member types.
    CUICtrl c;
    c.ctrlId = row.ctrlId;
    c.kind = row.kind;
    c.valueType = row.member.valueType;
    c.lowLimit = row.minimum;
    c.highLimit = row.maximum;
    switch (row.member.valueType) {
    case kValueFloat:
        amp.*row.member.f = row.defaultValue;
        c.pFloat = &(amp.*row.member.f);
        c.initFloat = row.defaultValue;
        break;
    case kValueInt:
        // The cast truncates toward zero, so an integer or unsigned control's default should be a
        // whole number.
        amp.*row.member.i = static_cast<int>(row.defaultValue);
        c.pInt = &(amp.*row.member.i);
        c.initInt = row.defaultValue;
        break;
    default:
        amp.*row.member.u = static_cast<unsigned>(row.defaultValue);
        c.pUnsigned = &(amp.*row.member.u);
        c.initUnsigned = row.defaultValue;
        break;
    }
    c.label = row.label;
    c.units = "";
    c.varName = row.varName;
    const bool isList = row.kind == kCtrlListChoice;
    // Only the loudspeaker row is a list choice, so it is the only one that gets the cabinet
    // names.
    c.enumList = isList ? kLoudspeakers : kUnusedEntries;
    c.voltOctave = row.voltOctave;
    c.outIndex = outIndex;
    // List choices get 0 here; every other row passes its decimals, which is 4 for the reverb
    // level and 2 for the rest.
    c.displayInts[16] = isList ? 0 : row.decimals;
    c.presetValues[0] = row.preset0;
    return c;
}

} // namespace

CVellicorClean::CVellicorClean() {
    // Runs before the name and flags are set, so the control members already hold their table
    // defaults once construction ends.
    initUI();
    m_pluginName = "Vellicor";
    m_hasEditor = true;
    m_outputOnly = false;
    m_passRawMidi = false;
    m_blockProcessing = true;
}

CVellicorClean::~CVellicorClean() = default;

// ---------------------------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------------------------

bool CVellicorClean::initUI() {
    // A second call leaves the controls, options and presets untouched, including any values the
    // controls have since been given.
    if (m_controlList.count() > 0)
        return true;
    addControls();
    setFrameworkOptions();
    // Every joystick program value starts at 0.
    std::fill(m_jsProgram, m_jsProgram + kJsProgramSize, 0.f);
    setUpJoystick();
    setUpPresets();
    buildControlTables();
    return true;
}

void CVellicorClean::addControls() {
    int outIndex = 0;
    for (const ControlRow& row : kControls)
        m_controlList.append(describe(row, *this, outIndex++));
}

// Dividing by 44100, the slowest chain rate, gives the longest duration; ceil rounds up so the
// stated tail never falls short of the samples.
const float CVellicorClean::kTailMs =
    std::ceil(1000.f * static_cast<float>(kTailSamples) / 44100.f);

void CVellicorClean::setFrameworkOptions() {
    m_buttonLabel1 = "B1";
    m_buttonLabel2 = "B2";
    m_buttonLabel3 = "B3";
    m_hasEditor = true;
    std::fill(std::begin(m_optionInts), std::end(m_optionInts), 0);
    m_optionInts[2] = 2; // knob mode: linear
    std::fill(std::begin(m_optionFloats), std::end(m_optionFloats), 0.f);
    // Stays 0 until prepareForPlay writes the rate conversion's delay, which is 0 at 44.1/48 kHz.
    m_optionFloats[0] = 0.f;   // latency in samples
    m_optionFloats[1] = kTailMs;
    std::fill(std::begin(m_optionStrings), std::end(m_optionStrings), "");
}

void CVellicorClean::setUpJoystick() {
    const unsigned ids[2] = {kJoystickXControlId, kJoystickYControlId};
    const unsigned ccs[2] = {16, 17};
    CUICtrl* axes[2] = {&m_jsX, &m_jsY};
    for (int k = 0; k < 2; ++k) {
        CUICtrl& axis = *axes[k];
        axis.ctrlId = ids[k];
        axis.valueType = kValueFloat;
        axis.midiCcOn = false;
        axis.midiStatus = 0xB0;
        axis.midiCc = ccs[k];
        axis.midiChannel = 0;
        axis.jsValue = 0.f;
        axis.jsRotated = true;
        // The axes take the indices just after the 18 table rows, 18 and 19.
        axis.outIndex = static_cast<int>(std::size(kControls)) + k;
        axis.smoothOn = false;
        axis.smoothTimeMs = 100.f;
        std::fill(std::begin(axis.presetValues), std::end(axis.presetValues), 0.0);
    }
}

void CVellicorClean::setUpPresets() {
    for (int k = 0; k < kPresetSlots; ++k) {
        m_presetNames[k] = k == 0 ? "Factory Preset" : "";
        // Releases the slot's earlier program before allocating a zero-filled one.
        delete[] m_presetJsPrograms[k];
        m_presetJsPrograms[k] = new float[kJsProgramSize]();
    }
}

// ---------------------------------------------------------------------------------------------
// Hooks that do not touch the sound (the chain is in VellicorChain.cpp)
// ---------------------------------------------------------------------------------------------

bool CVellicorClean::processAudioFrame(float* in, float* out, unsigned inputChannels,
                                       unsigned outputChannels) {
    // Smoothing advances even for a frame that has no buffers or channels.
    smoothParameterValues();
    if (!in || !out || inputChannels == 0 || outputChannels == 0)
        return true;
    out[0] = in[0];
    // A mono input goes to both output channels.
    if (outputChannels == 2)
        out[1] = inputChannels == 2 ? in[1] : in[0];
    return true;
}

bool CVellicorClean::processSorbelAudioBuffer(float* in, float* out, unsigned, unsigned,
                                              unsigned frames) {
    // Copies only one channel's worth of frames, and skips the copy when input and output share a
    // buffer.
    if (in && out && in != out)
        std::memmove(out, in, frames * sizeof(float));
    return true;
}

// These hooks accept the event and change no state.
bool CVellicorClean::processAuxInputBus(audioProcessData*) {
    return true;
}
bool CVellicorClean::joystickControlChange(float, float, float, float, float, float) {
    return true;
}
bool CVellicorClean::midiNoteOn(unsigned, unsigned, unsigned) {
    return true;
}
bool CVellicorClean::midiNoteOff(unsigned, unsigned, unsigned, bool) {
    return true;
}
bool CVellicorClean::midiModWheel(unsigned, unsigned) {
    return true;
}
bool CVellicorClean::midiPitchBend(unsigned, int, float) {
    return true;
}
bool CVellicorClean::midiClock() {
    return true;
}
bool CVellicorClean::midiMessage(unsigned char, unsigned char, unsigned char, unsigned char) {
    return true;
}

// The framework's own editor is used unchanged.
void* CVellicorClean::showGUI(void* info) {
    return CPlugIn::showGUI(info);
}
