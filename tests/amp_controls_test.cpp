// The amplifier's control table, presets, framework options and tables.
#include "VellicorClean.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One expected control: its ID, member name, label, kind, value type, limits, default, and the
// value stored in preset slot 0.
struct Row {
    unsigned ctrlId;
    const char* varName;
    const char* label;
    unsigned kind;
    unsigned valueType;
    float minimum, maximum, defaultValue;
    double preset0;
};

// Rows are in list order, so a row's position is also the list index passed to
// getUICtrlByListIndex and getParameterValue. The last row sits at list index 17 but carries
// control ID 41. Its default of 0 differs from its preset value of 1.
const Row kExpected[] = {
    {0, "m_preGainClean", "Gain Clean", 100, 1, 0.f, 10.f, 1.f, 1.0},
    {1, "m_preGainDirty", "Gain Drive", 100, 1, 1.f, 60.f, 30.f, 30.0},
    {2, "m_FlavorDrive", "Flavor Drive", 100, 1, 0.f, 2.f, 1.f, 1.0},
    {3, "m_fCleanBass", "Clean Bass", 100, 1, 0.f, 1.f, 0.5f, 0.5},
    {4, "m_fCleanMedium", "Clean Medium", 100, 1, 0.f, 1.f, 0.5f, 0.5},
    {5, "m_fCleanHigh", "Clean High", 100, 1, 0.f, 1.f, 0.5f, 0.5},
    {6, "m_DriveBass", "Drive Bass", 100, 1, 0.f, 1.f, 0.5f, 0.5},
    {7, "m_DriveMedium", "Drive Medium", 100, 1, 0.f, 1.f, 0.5f, 0.5},
    {8, "m_DriveHigh", "Drive High", 100, 1, 0.f, 1.f, 0.5f, 0.5},
    {9, "m_cleanVolume", "Clean Volume", 100, 1, 0.f, 1.f, 0.8f, 0.8},
    {10, "m_canal", "channel switch", 100, 0, 0.f, 1.f, 0.f, 0.0},
    {11, "m_fhp", "HP", 100, 0, 1.f, 4.f, 1.f, 1.0},
    {12, "m_drivevolume", "Drive volume", 100, 1, 0.f, 2.f, 1.f, 1.0},
    {13, "m_reverbtype", "reverb_type", 100, 0, 0.f, 1.f, 1.f, 1.0},
    {14, "m_freverb_gain", "reverb", 100, 1, 0.f, 0.03f, 0.f, 0.0},
    {15, "m_HQverb", "HQverb", 100, 0, 0.f, 1.f, 0.f, 0.0},
    {16, "m_fpresence", "Presence", 100, 1, 0.f, 1.f, 0.5f, 0.5},
    {41, "m_uMyHp", "Loudspeaker", 102, 3, 0.f, 5.f, 0.f, 1.0},
};
// Eighteen rows; this count also bounds the loops and sizes the member table below.
constexpr unsigned kRows = sizeof kExpected / sizeof kExpected[0];

// The address each row must be bound to.
const void* member(CVellicorClean& a, unsigned row) {
    // Member addresses are listed in the same order as kExpected and are taken from the given
    // instance on each call.
    const void* members[kRows] = {
        &a.m_preGainClean, &a.m_preGainDirty, &a.m_FlavorDrive, &a.m_fCleanBass, &a.m_fCleanMedium,
        &a.m_fCleanHigh,   &a.m_DriveBass,    &a.m_DriveMedium, &a.m_DriveHigh,  &a.m_cleanVolume,
        &a.m_canal,        &a.m_fhp,          &a.m_drivevolume, &a.m_reverbtype, &a.m_freverb_gain,
        &a.m_HQverb,       &a.m_fpresence,    &a.m_uMyHp};
    // Only row values below kRows are valid.
    return members[row];
}

class AmpControls : public ::testing::Test {
protected:
    // Each test gets a freshly constructed instance, so the table checks in TheWholeTable rely on
    // the constructor alone having built the controls, with no extra initUI call.
    std::unique_ptr<CVellicorClean> amp = std::make_unique<CVellicorClean>();
};

TEST_F(AmpControls, TheWholeTable) {
    // The count is checked both through the accessor and through the raw field, so the two must
    // agree.
    ASSERT_EQ(amp->getControlCount(), int(kRows));
    ASSERT_EQ(amp->m_ctrlCount, kRows);
    for (unsigned i = 0; i < kRows; ++i) {
        SCOPED_TRACE(kExpected[i].label);
        const Row& r = kExpected[i];
        const CUICtrl* c = amp->getUICtrlByListIndex(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ctrlId, r.ctrlId);
        EXPECT_STREQ(c->label, r.label);
        EXPECT_STREQ(c->varName, r.varName);
        EXPECT_EQ(c->kind, r.kind);
        EXPECT_EQ(c->valueType, r.valueType);
        EXPECT_EQ(c->lowLimit, r.minimum);
        EXPECT_EQ(c->highLimit, r.maximum);
        // The default is read back through getParameterValue, which goes through the bound member
        // rather than the stored init value.
        EXPECT_EQ(amp->getParameterValue(i), r.defaultValue);
        EXPECT_EQ(c->presetValues[0], r.preset0);
        // Only preset slot 0 is filled; every later slot must stay 0.
        for (int k = 1; k < kPresetSlots; ++k)
            EXPECT_EQ(c->presetValues[k], 0.0);
        EXPECT_STREQ(c->units, "");
        // List index 17, the loudspeaker, carries six cabinet entries; every other control keeps
        // the same generic list.
        EXPECT_STREQ(c->enumList, i == 17 ? "NoCab,Cab1,Cab2,Cab3,Cab4,Cab5" : "SEL1,SEL2,SEL3");
        EXPECT_FALSE(c->logScale);
        EXPECT_EQ(c->voltOctave, i == 1); // Gain Drive maps volt-per-octave
        EXPECT_FALSE(c->smoothOn);
        EXPECT_EQ(c->smoothTimeMs, 100.f);
        EXPECT_FALSE(c->midiCcOn);
        EXPECT_EQ(c->midiStatus, 0xB0u);
        EXPECT_EQ(c->midiCc, 3u);
        EXPECT_EQ(c->midiChannel, 0u);
        // The outbound index equals the list index; the two joystick axes continue the numbering
        // at 18 and 19.
        EXPECT_EQ(c->outIndex, int(i));
        // The reverb level's small range shows four decimals, the cabinet list none.
        EXPECT_EQ(c->displayInts[16], i == 17 ? 0 : (i == 14 ? 4 : 2));
        EXPECT_EQ(c->pDouble, nullptr);
        EXPECT_EQ(c->pMeter, nullptr);

        // Exactly the matching member pointer, bound to the right member; init value of that type.
        const void* bound = nullptr;
        // Exactly one of the three value pointers may be set, chosen by the row's value type, and
        // only the init field of that type may hold the default. Any value type other than int or
        // float is treated as unsigned.
        switch (r.valueType) {
        case kValueInt:
            bound = c->pInt;
            EXPECT_EQ(c->pFloat, nullptr);
            EXPECT_EQ(c->pUnsigned, nullptr);
            EXPECT_EQ(c->initInt, r.defaultValue);
            // Adding the other two init fields checks both of them against zero in a single
            // comparison.
            EXPECT_EQ(c->initFloat + c->initUnsigned, 0.f);
            break;
        case kValueFloat:
            bound = c->pFloat;
            EXPECT_EQ(c->pInt, nullptr);
            EXPECT_EQ(c->pUnsigned, nullptr);
            EXPECT_EQ(c->initFloat, r.defaultValue);
            EXPECT_EQ(c->initInt + c->initUnsigned, 0.f);
            break;
        default:
            bound = c->pUnsigned;
            EXPECT_EQ(c->pInt, nullptr);
            EXPECT_EQ(c->pFloat, nullptr);
            EXPECT_EQ(c->initUnsigned, r.defaultValue);
            EXPECT_EQ(c->initInt + c->initFloat, 0.f);
            break;
        }
        EXPECT_EQ(c->initDouble, 0.f);
        // Pointer identity is compared, so a control bound to a copy or to a neighbouring member
        // fails even when the values match.
        EXPECT_EQ(bound, member(*amp, i));
    }
    // The clean volume member itself already holds 0.8, matching the default in row 9.
    EXPECT_EQ(amp->m_cleanVolume, 0.8f);
    EXPECT_EQ(kExpected[9].preset0, 0.8);
}

TEST_F(AmpControls, ControlAndOutboundTables) {
    for (unsigned i = 0; i < kRows; ++i) {
        // The control table holds the same pointers as the list, at the same positions.
        EXPECT_EQ(amp->m_ctrlTable[i], amp->m_controlList.getAt(int(i)));
        const GUI_PARAMETER& r = amp->m_outTable[i];
        EXPECT_EQ(r.index, int(i));
        EXPECT_EQ(r.ctrlId, kExpected[i].ctrlId);
        EXPECT_EQ(r.normalized, 0.f);
        EXPECT_EQ(r.plain, 0.f);
        EXPECT_FALSE(r.changed);
        EXPECT_FALSE(r.jsRotated);
    }
    // Both tables extend at least two slots past the last control. Those slots must be null or
    // all-zero bytes, and memcmp also compares any padding.
    const GUI_PARAMETER zero{};
    for (unsigned i : {kRows, kRows + 1}) {
        EXPECT_EQ(amp->m_ctrlTable[i], nullptr);
        EXPECT_EQ(std::memcmp(&amp->m_outTable[i], &zero, sizeof zero), 0);
    }
    // Lookup is by control ID, not by position: ID 41 resolves to list slot 17, while 17 is used
    // by no control and yields null.
    EXPECT_EQ(amp->getUICtrlByControlID(41), amp->m_ctrlTable[17]);
    EXPECT_EQ(amp->getUICtrlByControlID(17), nullptr);
}

TEST_F(AmpControls, JoystickPresetsAndOptions) {
    // The joystick axes are separate members outside the control list; only their MIDI CC numbers,
    // labels, IDs and outbound indices differ.
    const CUICtrl* axes[2] = {&amp->m_jsX, &amp->m_jsY};
    for (int k = 0; k < 2; ++k) {
        const CUICtrl& a = *axes[k];
        EXPECT_STREQ(a.label, k == 0 ? "MIDI JS X" : "MIDI JS Y");
        EXPECT_EQ(a.ctrlId, k == 0 ? 0x8005u : 0x8006u);
        EXPECT_EQ(a.valueType, unsigned(kValueFloat));
        EXPECT_FALSE(a.midiCcOn);
        EXPECT_EQ(a.midiStatus, 0xB0u);
        EXPECT_EQ(a.midiCc, k == 0 ? 16u : 17u);
        EXPECT_EQ(a.jsValue, 0.f);
        EXPECT_TRUE(a.jsRotated);
        EXPECT_EQ(a.outIndex, 18 + k);
        EXPECT_FALSE(a.smoothOn);
        EXPECT_EQ(a.smoothTimeMs, 100.f);
        for (double v : a.presetValues)
            EXPECT_EQ(v, 0.0);
    }

    // Only the first preset slot is named.
    EXPECT_STREQ(amp->m_presetNames[0], "Factory Preset");
    for (int k = 0; k < kPresetSlots; ++k) {
        if (k > 0) {
            EXPECT_STREQ(amp->m_presetNames[k], "");
        }
        // Every preset slot owns a joystick program buffer that starts zeroed, and no slot has
        // extras.
        ASSERT_NE(amp->m_presetJsPrograms[k], nullptr);
        for (int i = 0; i < kJsProgramSize; ++i)
            ASSERT_EQ(amp->m_presetJsPrograms[k][i], 0.f);
        EXPECT_EQ(amp->m_presetExtras[k], nullptr);
    }
    for (int i = 0; i < kJsProgramSize; ++i)
        ASSERT_EQ(amp->m_jsProgram[i], 0.f);

    EXPECT_STREQ(amp->m_pluginName, "Vellicor");
    EXPECT_TRUE(amp->m_hasEditor);
    EXPECT_FALSE(amp->m_outputOnly);
    EXPECT_FALSE(amp->m_passRawMidi);
    EXPECT_TRUE(amp->m_blockProcessing);
    EXPECT_STREQ(amp->m_buttonLabel1, "B1");
    EXPECT_STREQ(amp->m_buttonLabel3, "B3");
    for (int i = 0; i < kOptionSlots; ++i) {
        EXPECT_EQ(amp->m_optionInts[i], i == 2 ? 2 : 0);
        // Option float slot 1 holds the tail length, and option int slot 2 is the only nonzero
        // int.
        EXPECT_EQ(amp->m_optionFloats[i], i == 1 ? CVellicorClean::kTailMs : 0.f);
        ASSERT_NE(amp->m_optionStrings[i], nullptr);
        EXPECT_STREQ(amp->m_optionStrings[i], "");
    }
}

// A repeated initUI must report success without rebuilding anything: the same tables, buffers and
// control objects remain, and member values set in between are kept.
TEST_F(AmpControls, SecondInitUIChangesNothing) {
    amp->m_preGainClean = 7.f; // a changed member must survive the second call
    CUICtrl** table = amp->m_ctrlTable;
    GUI_PARAMETER* out = amp->m_outTable;
    float* program = amp->m_presetJsPrograms[3];
    const CUICtrl* first = amp->getUICtrlByListIndex(0);
    EXPECT_TRUE(amp->initUI());
    EXPECT_EQ(amp->getControlCount(), int(kRows));
    EXPECT_EQ(amp->m_ctrlCount, kRows);
    EXPECT_EQ(amp->m_ctrlTable, table);
    EXPECT_EQ(amp->m_outTable, out);
    EXPECT_EQ(amp->m_presetJsPrograms[3], program);
    EXPECT_EQ(amp->getUICtrlByListIndex(0), first);
    EXPECT_EQ(amp->m_preGainClean, 7.f);
}

// A fresh instance holds loudspeaker 1 after the design step; the list control takes only its
// six entries, and only real changes are announced.
TEST_F(AmpControls, Loudspeaker) {
    // Before initialize the member still holds the table default of 0.
    EXPECT_EQ(amp->m_uMyHp, 0u);
    amp->initialize();
    EXPECT_EQ(amp->m_uMyHp, 1u);
    EXPECT_EQ(amp->getParameterValue(17), 1.f);
    // The normalized value is (1 - 0) / (5 - 0) = 0.2.
    EXPECT_FLOAT_EQ(amp->getNormalizedParameter(17), 0.2f);
    // Normalized 1 maps back to 0 + 1 × 5 = 5.
    amp->setNormalizedParameter(17u, 1.f, false);
    EXPECT_EQ(amp->m_uMyHp, 5u);
    // 9 exceeds the upper limit of 5, so the value stays at 5; below, -1 is raised to the lower
    // limit 0.
    amp->setParameterValue(17u, 9.f);
    EXPECT_EQ(amp->m_uMyHp, 5u);
    amp->setParameterValue(17u, -1.f);
    EXPECT_EQ(amp->m_uMyHp, 0u);
    // Writing preset 0's value back restores loudspeaker 1.
    amp->setParameterValue(17u, static_cast<float>(amp->m_ctrlTable[17]->presetValues[0]));
    EXPECT_EQ(amp->m_uMyHp, 1u);
}

TEST_F(AmpControls, HostWritesStayInRange) {
    // Plain writes are clamped to the control's limits: 1 becomes 0.03 here.
    amp->setParameterValue(14u, 1.f); // reverb level ends at 0.03
    EXPECT_EQ(amp->m_freverb_gain, 0.03f);
    // Normalized 0 maps to the minimum of 1, not to 0.
    amp->setNormalizedParameter(1u, 0.f, false); // drive gain starts at 1
    EXPECT_EQ(amp->m_preGainDirty, 1.f);
    // The integer channel switch is also clamped, so 2 lands on 1; below, 0 is raised to HP's
    // minimum of 1.
    amp->setParameterValue(10u, 2.f); // channel switch: 0 or 1 only
    EXPECT_EQ(amp->m_canal, 1);
    amp->setParameterValue(11u, 0.f); // HP: 1..4
    EXPECT_EQ(amp->m_fhp, 1);
}

TEST_F(AmpControls, PassesAudioThroughToBothChannels) {
    // The input ramp runs from -0.3 to 0.33, so the copy is checked on both negative and positive
    // samples.
    float in[64], left[64], right[64];
    for (int i = 0; i < 64; ++i)
        in[i] = 0.01f * float(i) - 0.3f;
    float* inputs[2] = {in, in};
    float* outputs[2] = {left, right};
    // The two channels share one input buffer. Each output must be a byte-exact copy of it, so no
    // gain or filtering is applied at default settings.
    EXPECT_TRUE(amp->processVSTAudioBuffer(inputs, outputs, 2, 64));
    EXPECT_EQ(std::memcmp(left, in, sizeof in), 0);
    EXPECT_EQ(std::memcmp(right, in, sizeof in), 0);
    // A null input array makes processing report failure; showGUI with no window returns null.
    EXPECT_FALSE(amp->processVSTAudioBuffer(nullptr, outputs, 2, 64));
    EXPECT_EQ(amp->showGUI(nullptr), nullptr);
}

} // namespace
