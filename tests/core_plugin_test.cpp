// The plug-in base class: parameter family, smoothing, lookup, note table, bundle directory.
#include "core_testplugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

namespace {

// Non-finite inputs for the setter tests.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Equal temperament from A4: note 69 is exactly 440 Hz, note 0 is 440 × 2^(−69/12) ≈ 8.1758 Hz,
// and note 60 ≈ 261.63 Hz.
TEST(PlugInBase, MidiNoteTable) {
    TestPlugIn p;
    EXPECT_NEAR(p.m_midiNoteHz[0], 8.1757994f, 1e-6);
    EXPECT_NEAR(p.m_midiNoteHz[60], 261.62558f, 1e-4);
    EXPECT_EQ(p.m_midiNoteHz[69], 440.0f);
    EXPECT_NEAR(p.m_midiNoteHz[127], 12543.854f, 1e-2);
}

// A bare base plug-in has placeholder names, a zeroed joystick program of kJsProgramSize floats,
// joystick CCs 16 and 17 on status 0xB0, and no tables. Copying is disabled.
TEST(PlugInBase, ConstructorDefaults) {
    CPlugIn p;
    EXPECT_FALSE(p.m_outputOnly);
    EXPECT_FALSE(p.m_blockProcessing);
    EXPECT_FALSE(p.m_hasEditor);
    EXPECT_EQ(p.m_sampleRate, 44100);
    EXPECT_STREQ(p.m_pluginName, "Name Not Set.");
    EXPECT_STREQ(p.m_buttonLabel2, "B2");
    ASSERT_NE(p.m_jsProgram, nullptr);
    for (int i = 0; i < kJsProgramSize; ++i)
        ASSERT_EQ(p.m_jsProgram[i], 0.f);
    EXPECT_STREQ(p.m_jsX.label, "MIDI JS X");
    EXPECT_STREQ(p.m_jsY.label, "MIDI JS Y");
    EXPECT_EQ(p.m_jsX.midiCc, 16u);
    EXPECT_EQ(p.m_jsY.midiCc, 17u);
    EXPECT_EQ(p.m_jsX.midiStatus, 0xB0u);
    EXPECT_FALSE(p.m_jsX.midiCcOn);
    EXPECT_EQ(p.m_ctrlTable, nullptr);
    EXPECT_EQ(p.m_outTable, nullptr);
    EXPECT_EQ(p.m_ctrlCount, 0u);
    static_assert(!std::is_copy_constructible_v<CPlugIn>, "a plug-in owns its tables");
}

// Base hooks report success. checkUpdateGUI reports no update and leaves the list alone, and
// clearUpdateGUIParameters empties it.
TEST(PlugInBase, BaseHooksAnswerTheirDefaults) {
    CPlugIn p;
    float frame[2] = {};
    EXPECT_TRUE(p.prepareForPlay()); // no table yet
    EXPECT_TRUE(p.processAudioFrame(frame, frame, 2, 2));
    EXPECT_TRUE(p.processVSTAudioBuffer(nullptr, nullptr, 2, 16));
    EXPECT_TRUE(p.midiPitchBend(0, 8192, 0.5f));
    EXPECT_TRUE(p.activate(true));
    CLinkedList<GUI_PARAMETER> list;
    list.append(GUI_PARAMETER{});
    EXPECT_FALSE(p.checkUpdateGUI(0, 1.f, list, false));
    EXPECT_EQ(list.count(), 1);
    p.clearUpdateGUIParameters(list);
    EXPECT_EQ(list.count(), 0);
}

// m_ctrlTable holds the list's own node addresses in list order, and outbound record i carries
// index i and that row's id.
TEST(PlugInBase, TablesFollowTheList) {
    TestPlugIn p;
    ASSERT_EQ(p.m_ctrlCount, unsigned(TestPlugIn::kRows));
    for (unsigned i = 0; i < p.m_ctrlCount; ++i) {
        EXPECT_EQ(p.m_ctrlTable[i], p.m_controlList.getAt(int(i)));
        EXPECT_EQ(p.m_outTable[i].index, int(i));
        EXPECT_EQ(p.m_outTable[i].ctrlId, TestPlugIn::kIds[i]);
    }
    // The two slots past the controls are the joystick slots: null descriptors and outbound id 0.
    EXPECT_EQ(p.m_ctrlTable[p.m_ctrlCount], nullptr);
    EXPECT_EQ(p.m_ctrlTable[p.m_ctrlCount + 1], nullptr);
    EXPECT_EQ(p.m_outTable[p.m_ctrlCount].ctrlId, 0u);
}

// Rounding of int and list controls, truncation of plain ints, and the limits of every control.
struct ValueCase {
    // Case name, also used as the generated test name.
    const char* name;
    bool normalized; // normalized set, else plain set
    int row;
    float value;
    double expected; // stored plain value
};

class ParameterValues : public ::testing::TestWithParam<ValueCase> {};

// Sets one row by the chosen path, then reads the backing member. The default branch covers
// kIntWide.
TEST_P(ParameterValues, StoreTheExpectedPlainValue) {
    const ValueCase& c = GetParam();
    TestPlugIn p;
    if (c.normalized)
        p.setNormalizedParameter(unsigned(c.row), c.value, false);
    else
        p.setParameterValue(unsigned(c.row), c.value);
    double stored = 0.0;
    // Each row writes a member of its own type, so the read picks the member by row.
    switch (c.row) {
    case TestPlugIn::kInt01:
        stored = p.intValue;
        break;
    case TestPlugIn::kFloat:
        stored = p.floatValue;
        break;
    case TestPlugIn::kDouble:
        stored = p.doubleValue;
        break;
    case TestPlugIn::kList:
        stored = p.listValue;
        break;
    default:
        stored = p.wideIntValue;
        break;
    }
    EXPECT_DOUBLE_EQ(stored, c.expected);
    EXPECT_FLOAT_EQ(p.getParameterValue(unsigned(c.row)), float(c.expected));
}

// Ranges traced: kIntWide −5..5, so 0.25 × 10 − 5 = −2.5, then +0.5 floors to −2. kDouble −1..1,
// so −1 + 0.75 × 2 = 0.5. Normalized sets round int and list rows; plain sets truncate ints toward
// zero but round lists; every path clamps to the limits.
const ValueCase kValueCases[] = {
    {"NormHalfOnIntRoundsUp", true, TestPlugIn::kInt01, 0.5f, 1},
    {"NormBelowHalfOnIntRoundsDown", true, TestPlugIn::kInt01, 0.49f, 0},
    {"NormOnWideInt", true, TestPlugIn::kIntWide, 0.25f, -2},     // -2.5 + 0.5 floors to -2
    {"NormHalfOnListRoundsUp", true, TestPlugIn::kList, 0.5f, 3}, // 2.5 -> 3
    {"NormOnFloat", true, TestPlugIn::kFloat, 0.25f, 2.5},
    {"NormOnDouble", true, TestPlugIn::kDouble, 0.75f, 0.5},
    {"NormAboveOneClampsFloat", true, TestPlugIn::kFloat, 1.5f, 10},
    {"NormBelowZeroClampsDouble", true, TestPlugIn::kDouble, -0.5f, -1},
    {"NormAboveOneClampsList", true, TestPlugIn::kList, 7.f, 5},
    {"NormAboveOneClampsInt", true, TestPlugIn::kIntWide, 2.f, 5},
    {"PlainTruncatesInt", false, TestPlugIn::kIntWide, 2.9f, 2},
    {"PlainTruncatesNegativeIntTowardZero", false, TestPlugIn::kIntWide, -2.9f, -2},
    {"PlainRoundsList", false, TestPlugIn::kList, 2.9f, 3},
    {"PlainHalfOnListRoundsUp", false, TestPlugIn::kList, 2.5f, 3},
    {"PlainNegativeOnListClampsToZero", false, TestPlugIn::kList, -2.5f, 0},
    {"PlainAboveOnListClamps", false, TestPlugIn::kList, 9.f, 5},
    {"PlainAboveOnIntClamps", false, TestPlugIn::kIntWide, 70000.f, 5},
    {"PlainBelowOnIntClamps", false, TestPlugIn::kInt01, -3.f, 0},
    {"PlainAboveOnFloatClamps", false, TestPlugIn::kFloat, 11.f, 10},
    {"PlainBelowOnDoubleClamps", false, TestPlugIn::kDouble, -1e30f, -1},
    {"PlainFloatInside", false, TestPlugIn::kFloat, 3.25f, 3.25},
};

// Each instance is named by the case's name field.
INSTANTIATE_TEST_SUITE_P(Table, ParameterValues, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// NaN and ±infinity are dropped by both setters on every row: members keep their values and
// nothing is announced.
TEST(PlugInParameters, NonFiniteValuesAreIgnored) {
    TestPlugIn p;
    p.floatValue = 4.f;
    p.listValue = 2;
    p.wideIntValue = 1;
    for (float bad : {kNaN, kInf, -kInf}) {
        for (unsigned row = 0; row < p.m_ctrlCount; ++row) {
            p.setNormalizedParameter(row, bad, true);
            p.setParameterValue(row, bad);
        }
    }
    EXPECT_EQ(p.floatValue, 4.f);
    EXPECT_EQ(p.listValue, 2u);
    EXPECT_EQ(p.wideIntValue, 1);
    EXPECT_TRUE(p.changes.empty());
}

// Indices from m_ctrlCount upward, including the two joystick slots, are rejected. Getters return
// 0 and the lookup returns null.
TEST(PlugInParameters, OutOfRangeIndexChangesNothing) {
    TestPlugIn p;
    p.floatValue = 4.f;
    for (unsigned index : {p.m_ctrlCount, p.m_ctrlCount + 1, 1000u, 0xFFFFFFFFu}) {
        p.setNormalizedParameter(index, 0.5f, true);
        p.setParameterValue(index, 1.f);
        EXPECT_EQ(p.getParameterValue(index), 0.f);
        EXPECT_EQ(p.getNormalizedParameter(index), 0.f);
    }
    EXPECT_TRUE(p.changes.empty());
    EXPECT_EQ(p.getUICtrlByListIndex(p.m_ctrlCount), nullptr);
    EXPECT_EQ(p.getUICtrlByListIndex(0xFFFFFFFFu), nullptr);
}

// A list row announces only when the clamped value differs: 0 onto 0 is silent, 9 clamps to 5 and
// announces id 13, then 5 again is silent.
TEST(PlugInParameters, ListControlsAnnounceOnlyRealChanges) {
    TestPlugIn p;
    p.setParameterValue(TestPlugIn::kList, 0.f); // already 0
    p.setNormalizedParameter(TestPlugIn::kList, 0.f, false);
    p.setParameterValue(TestPlugIn::kList, 9.f); // clamps to 5, a change
    p.setParameterValue(TestPlugIn::kList, 5.f); // same again
    EXPECT_EQ(p.changes, (std::vector<int>{13}));
    p.changes.clear();
    // Int, float and double controls announce every set, even without a change.
    p.setParameterValue(TestPlugIn::kInt01, 0.f);
    p.setParameterValue(TestPlugIn::kFloat, 0.f);
    p.setNormalizedParameter(TestPlugIn::kDouble, 0.5f, false);
    EXPECT_EQ(p.changes, (std::vector<int>{10, 11, 12}));
    p.changes.clear();
    p.setParameterValue(TestPlugIn::kMeter, 0.5f); // value type none
    EXPECT_TRUE(p.changes.empty());
}

// Readback inverts the range: (0.5 + 1) / 2 = 0.75, 2.5 / 10 = 0.25 and 4 / 5 = 0.8. A meter has
// no value and reads 0.
TEST(PlugInParameters, NormalizedReadBack) {
    TestPlugIn p;
    p.doubleValue = 0.5;
    p.floatValue = 2.5f;
    p.listValue = 4;
    EXPECT_FLOAT_EQ(p.getNormalizedParameter(TestPlugIn::kDouble), 0.75f);
    EXPECT_FLOAT_EQ(p.getNormalizedParameter(TestPlugIn::kFloat), 0.25f);
    EXPECT_FLOAT_EQ(p.getNormalizedParameter(TestPlugIn::kList), 0.8f);
    EXPECT_EQ(p.getNormalizedParameter(TestPlugIn::kMeter), 0.f);
}

// Without tables, the count and the list-index lookup still answer from the control list. Setters,
// getters, the id lookup, the list copy and smoothing do nothing.
TEST(PlugInParameters, BeforeTheTablesExistEverySetterIsANoOp) {
    TestPlugIn p(false);
    EXPECT_EQ(p.getControlCount(), int(TestPlugIn::kRows));
    ASSERT_NE(p.getUICtrlByListIndex(1), nullptr);
    EXPECT_STREQ(p.getUICtrlByListIndex(1)->label, "float 0..10");
    p.setParameterValue(1u, 5.f);
    p.setNormalizedParameter(1u, 0.5f, true);
    EXPECT_EQ(p.floatValue, 0.f);
    // The member now holds 3, yet the getter still returns 0, since reads go through the absent
    // table.
    p.floatValue = 3.f;
    EXPECT_EQ(p.getParameterValue(1u), 0.f);
    EXPECT_EQ(p.getNormalizedParameter(1u), 0.f);
    EXPECT_EQ(p.getUICtrlByControlID(11), nullptr);
    CUIControlList copy;
    p.copyControlList(&copy);
    EXPECT_EQ(copy.count(), 0);
    EXPECT_TRUE(p.prepareForPlay());
    p.smoothParameterValues();
    EXPECT_TRUE(p.changes.empty());
}

// With two rows sharing id 11, the float row, which sits earlier in the table, is returned.
TEST(PlugInParameters, LookupByControlIdTakesTheLowerPosition) {
    TestPlugIn p;
    EXPECT_EQ(p.getUICtrlByControlID(13), p.m_ctrlTable[TestPlugIn::kList]);
    EXPECT_EQ(p.getUICtrlByControlID(99), nullptr);
    p.m_ctrlTable[TestPlugIn::kMeter]->ctrlId = 11;
    p.m_ctrlTable[TestPlugIn::kFloat]->ctrlId = 11;
    EXPECT_EQ(p.getUICtrlByControlID(11), p.m_ctrlTable[TestPlugIn::kFloat]);
}

// Each copy is a new node with its own label buffer, in table order. A null destination is
// ignored.
TEST(PlugInParameters, CopyControlListMakesOwnCopiesInOrder) {
    TestPlugIn p;
    CUIControlList copy;
    p.copyControlList(&copy);
    p.copyControlList(nullptr);
    ASSERT_EQ(copy.count(), int(p.m_ctrlCount));
    for (unsigned i = 0; i < p.m_ctrlCount; ++i) {
        const CUICtrl* c = copy.getAt(int(i));
        EXPECT_NE(c, p.m_ctrlTable[i]);
        EXPECT_EQ(c->ctrlId, p.m_ctrlTable[i]->ctrlId);
        EXPECT_STREQ(c->label, p.m_ctrlTable[i]->label);
        EXPECT_NE(c->label, p.m_ctrlTable[i]->label);
    }
}

// A float control with smoothing: the normalized set with the ignore flag writes the member and
// leaves the target; without it only the target moves and the member glides there.
TEST(PlugInSmoothing, TargetsAndStepsOfASmoothedControl) {
    TestPlugIn p;
    CUICtrl* c = p.m_ctrlTable[TestPlugIn::kFloat];
    c->smoothOn = true;
    p.floatValue = 2.f;
    // prepareForPlay seeds the target and the smoother state from the member's current 2.
    ASSERT_TRUE(p.prepareForPlay());
    EXPECT_EQ(c->smoothTarget, 2.f);
    EXPECT_EQ(c->smoother.z, 2.f);

    // The third argument true bypasses smoothing: the member becomes 0.8 × 10 = 8 and the target
    // stays 2.
    p.setNormalizedParameter(TestPlugIn::kFloat, 0.8f, true);
    EXPECT_EQ(p.floatValue, 8.f);
    EXPECT_EQ(c->smoothTarget, 2.f);

    // Without the bypass only the target moves (0.4 × 10 = 4). A plain set below behaves the same.
    p.setNormalizedParameter(TestPlugIn::kFloat, 0.4f, false);
    EXPECT_EQ(p.floatValue, 8.f);
    EXPECT_EQ(c->smoothTarget, 4.f);
    p.setParameterValue(TestPlugIn::kFloat, 6.f);
    EXPECT_EQ(c->smoothTarget, 6.f);
    EXPECT_EQ(p.floatValue, 8.f);

    // The smoother started at 2 and glides toward 6, announcing while it moves.
    p.changes.clear();
    // The smoother state is still 2 from prepareForPlay, not the directly written 8, so the first
    // step lands between 2 and 6.
    p.smoothParameterValues();
    EXPECT_GT(p.floatValue, 2.f);
    EXPECT_LT(p.floatValue, 6.f);
    int steps = 1;
    size_t before = 0;
    // Step until a call adds no announcement; the cap of a million steps stops a smoother that
    // never settles.
    do {
        before = p.changes.size();
        p.smoothParameterValues();
        ++steps;
    } while (p.changes.size() != before && steps < 1000000);
    EXPECT_EQ(p.floatValue, 6.f); // the settling step writes the exact target, silently
    // With the default 100 ms time, settling takes well over 100 steps.
    EXPECT_GT(steps, 100);
    p.smoothParameterValues();
    EXPECT_EQ(p.changes.size(), before);
    EXPECT_EQ(p.floatValue, 6.f);
}

// A 1 ms time settles quickly. The double row uses the double smoothing state, so it reaches
// exactly 1.0.
TEST(PlugInSmoothing, DoubleControlSmoothsOnTheDoubleState) {
    TestPlugIn p;
    CUICtrl* c = p.m_ctrlTable[TestPlugIn::kDouble];
    c->smoothOn = true;
    c->smoothTimeMs = 1.f;
    p.doubleValue = 0.0;
    p.prepareForPlay();
    p.setParameterValue(TestPlugIn::kDouble, 1.f);
    for (int i = 0; i < 100000 && p.doubleValue != 1.0; ++i)
        p.smoothParameterValues();
    EXPECT_EQ(p.doubleValue, 1.0);
}

// The result is a new char array freed with delete[] through unique_ptr<char[]>. It is cut at the
// last '/': a slash at position 0 leaves an empty string, and a path with no slash comes back
// whole.
TEST(PlugInBundle, DirectoryOfTheBundlePath) {
    TestPlugIn p;
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/home/u/.vst3/Vellicor.vst3", "/home/u/.vst3"},
        {"/Vellicor.vst3", ""},
        {"Vellicor.vst3", "Vellicor.vst3"},
    };
    for (const Case& c : cases) {
        std::strcpy(gPath, c.path);
        std::unique_ptr<char[]> dir(p.getMyDLLDirectory());
        ASSERT_NE(dir, nullptr) << c.path;
        EXPECT_STREQ(dir.get(), c.expected);
    }
    // An empty bundle path gives null.
    gPath[0] = '\0';
    EXPECT_EQ(p.getMyDLLDirectory(), nullptr);
}

// gPath holds no terminator: a slash at 10 yields the ten characters before it. With no slash, the
// copy stops at kBundlePathSize − 1 characters and is terminated.
TEST(PlugInBundle, UnterminatedPathIsCopiedWithinBounds) {
    TestPlugIn p;
    std::memset(gPath, 'a', sizeof gPath);
    gPath[10] = '/';
    std::unique_ptr<char[]> dir(p.getMyDLLDirectory());
    ASSERT_NE(dir, nullptr);
    EXPECT_STREQ(dir.get(), "aaaaaaaaaa");
    gPath[10] = 'a';
    dir.reset(p.getMyDLLDirectory());
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(std::strlen(dir.get()), size_t(kBundlePathSize - 1));
    // Reset so later tests see an empty bundle path.
    gPath[0] = '\0';
}

} // namespace
