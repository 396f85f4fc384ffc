// Messages to the plug-in: processing messages 0, 1, 2 and the rest, GUI dispatch, converters and
// the sample-accurate queue pull.
#include "SorbelGUIFactory.h"
#include "core_testplugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Fixture for the processing messages. It holds one inbound record per control plus two more for
// the joystick X and Y axes, and host timing at sample 4096, 120 BPM, 3/4.
class MessageTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, and p is declared before records, so
    // m_ctrlCount is already set here. The count of m_ctrlCount + 2 is the only size the inbound
    // and meter messages accept.
    MessageTest() : records(p.m_ctrlCount + 2) {
        timing.samplePosition = 4096;
        // Sample 4096 at 44.1 kHz gives 4096 / 44100 ≈ 0.0929 s.
        timing.seconds = 4096.0 / 44100.0;
        timing.tempo = 120.0;
        timing.timeSigNumerator = 3.f;
        timing.timeSigDenominator = 4;
        // The message points into the fixture's own vector and timing block, so both must outlive
        // every processSorbelMessage call.
        info.inParams = records.data();
        info.hostTiming = &timing;
        info.count = p.m_ctrlCount + 2;
    }

    // The joystick X record sits in the first slot after the controls, and Y in the second.
    GUI_PARAMETER& xRecord() { return records[p.m_ctrlCount]; }
    GUI_PARAMETER& yRecord() { return records[p.m_ctrlCount + 1]; }

    TestPlugIn p;
    std::vector<GUI_PARAMETER> records;
    HOST_TIMING_INFO timing;
    PROCESS_INFO info;
};

// Only records marked changed are applied. Float 0.5 on 0..10 gives 5 and list 1.0 on 0..5 gives
// 5. The unmarked double stays 0, and only ids 11 and 13 are announced.
TEST_F(MessageTest, InboundRecordsSetChangedControlsAndTiming) {
    records[TestPlugIn::kFloat].changed = true;
    records[TestPlugIn::kFloat].normalized = 0.5f;
    records[TestPlugIn::kList].changed = true;
    records[TestPlugIn::kList].normalized = 1.f;
    records[TestPlugIn::kDouble].normalized = 1.f; // not marked changed
    // Besides the controls, the inbound message copies the host timing into m_hostTiming.
    p.processSorbelMessage(kMsgApplyInbound, info);
    EXPECT_EQ(p.floatValue, 5.f);
    EXPECT_EQ(p.listValue, 5u);
    EXPECT_EQ(p.doubleValue, 0.0);
    EXPECT_EQ(p.changes, (std::vector<int>{11, 13}));
    EXPECT_EQ(p.m_hostTiming.samplePosition, 4096u);
    EXPECT_EQ(p.m_hostTiming.tempo, 120.0);
    EXPECT_EQ(p.m_hostTiming.timeSigDenominator, 4u);
    EXPECT_TRUE(p.mixes.empty()); // neither joystick record changed
}

// Each guard alone blocks the whole message: a count other than m_ctrlCount + 2, a null timing
// pointer, null records, or a plug-in built without tables. Controls, timing and joystick mix all
// stay untouched.
TEST_F(MessageTest, InboundGuardsChangeNothing) {
    records[TestPlugIn::kFloat].changed = true;
    records[TestPlugIn::kFloat].normalized = 0.5f;
    xRecord().changed = true;
    PROCESS_INFO shortCount = info;
    shortCount.count = p.m_ctrlCount + 1;
    PROCESS_INFO noTiming = info;
    noTiming.hostTiming = nullptr;
    PROCESS_INFO noRecords = info;
    noRecords.inParams = nullptr;
    for (PROCESS_INFO* m : {&shortCount, &noTiming, &noRecords})
        p.processSorbelMessage(kMsgApplyInbound, *m);
    // Built without tables, so the message finds nothing to write into.
    TestPlugIn noTables(false);
    noTables.processSorbelMessage(kMsgApplyInbound, info);
    EXPECT_EQ(p.floatValue, 0.f);
    EXPECT_EQ(p.m_hostTiming.samplePosition, 0u);
    EXPECT_EQ(noTables.m_hostTiming.samplePosition, 0u);
    EXPECT_TRUE(p.changes.empty());
    EXPECT_TRUE(p.mixes.empty());
}

// Only the Y record is marked: both axes still come from the records and both descriptors take
// the X record's rotated flag; without smoothing the mix is delivered at once.
TEST_F(MessageTest, JoystickRecordsSetBothAxes) {
    xRecord().plain = 0.5f;
    xRecord().jsRotated = true;
    yRecord().plain = -0.25f;
    yRecord().changed = true;
    yRecord().jsRotated = false;
    p.processSorbelMessage(kMsgApplyInbound, info);
    float x = 0.f, y = 0.f;
    p.getVectorJSValues(x, y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, -0.25f);
    // Both axis descriptors take X's rotated flag even though Y's record says false.
    EXPECT_TRUE(p.m_jsX.jsRotated);
    EXPECT_TRUE(p.m_jsY.jsRotated);
    ASSERT_EQ(p.mixes.size(), 1u);
    double A, B, C, D, AC, BD;
    // The expected mix comes from the same function with rotated true; mixes[0] holds A, B, C, D,
    // AC, BD in that order, and the first and last are checked.
    calculateSORBELVectorMixValues(0.5, -0.25, A, B, C, D, AC, BD, true);
    EXPECT_EQ(p.mixes[0][0], float(A));
    EXPECT_EQ(p.mixes[0][5], float(BD));
}

// With smoothing on, the records only move the axis targets. The values and the mix wait for
// smoothing.
TEST_F(MessageTest, SmoothedJoystickTakesTargetsUnlessSmoothingIsIgnored) {
    p.m_jsX.smoothOn = true;
    p.m_jsY.smoothOn = true;
    xRecord().plain = 1.f;
    xRecord().changed = true;
    yRecord().plain = 1.f;
    p.processSorbelMessage(kMsgApplyInbound, info);
    EXPECT_EQ(p.m_jsX.smoothTarget, 1.f);
    EXPECT_EQ(p.m_jsY.smoothTarget, 1.f);
    EXPECT_EQ(p.m_jsX.jsValue, 0.f);
    EXPECT_TRUE(p.mixes.empty());

    // Ignoring smoothing writes both axis values at once and delivers a mix, but leaves the
    // targets at their earlier 1.
    info.ignoreSmoothing = true;
    xRecord().plain = -1.f;
    p.processSorbelMessage(kMsgApplyInbound, info);
    EXPECT_EQ(p.m_jsX.jsValue, -1.f);
    EXPECT_EQ(p.m_jsY.jsValue, 1.f);
    EXPECT_EQ(p.m_jsX.smoothTarget, 1.f);
    EXPECT_EQ(p.mixes.size(), 1u);
}

// The meter message points outParams at the plug-in's outbound table. A meter row gets changed and
// its value. A non-meter row with an outbound record has its flag cleared. A row whose outIndex is
// -1 is left as it was.
TEST_F(MessageTest, MetersAreReportedThroughTheOutboundTable) {
    p.meterValue = 0.75f;
    p.m_outTable[TestPlugIn::kFloat].changed = true; // stale flag of a non-meter: cleared
    p.m_ctrlTable[TestPlugIn::kList]->outIndex = -1;
    p.m_outTable[TestPlugIn::kList].changed = true; // no outbound record: untouched
    p.processSorbelMessage(kMsgReportMeters, info);
    EXPECT_EQ(info.outParams, p.m_outTable);
    EXPECT_TRUE(p.m_outTable[TestPlugIn::kMeter].changed);
    EXPECT_EQ(p.m_outTable[TestPlugIn::kMeter].normalized, 0.75f);
    EXPECT_FALSE(p.m_outTable[TestPlugIn::kFloat].changed);
    EXPECT_TRUE(p.m_outTable[TestPlugIn::kList].changed);

    // A meter without a meter member reports no change.
    p.m_ctrlTable[TestPlugIn::kMeter]->pMeter = nullptr;
    p.processSorbelMessage(kMsgReportMeters, info);
    EXPECT_FALSE(p.m_outTable[TestPlugIn::kMeter].changed);
}

// The table has m_ctrlCount + 2 entries, so outIndex m_ctrlCount + 2 is one past the end.
TEST_F(MessageTest, MeterReportGuards) {
    p.meterValue = 0.5f;
    // An outbound index beyond the table is skipped, not written.
    p.m_ctrlTable[TestPlugIn::kMeter]->outIndex = int(p.m_ctrlCount + 2);
    p.processSorbelMessage(kMsgReportMeters, info);
    EXPECT_EQ(info.outParams, p.m_outTable);
    for (unsigned i = 0; i < p.m_ctrlCount + 2; ++i)
        EXPECT_FALSE(p.m_outTable[i].changed);

    p.m_ctrlTable[TestPlugIn::kMeter]->outIndex = TestPlugIn::kMeter;
    // The count is m_ctrlCount, two short, so outParams stays null and nothing is reported.
    PROCESS_INFO wrongCount;
    wrongCount.count = p.m_ctrlCount;
    p.processSorbelMessage(kMsgReportMeters, wrongCount);
    EXPECT_EQ(wrongCount.outParams, nullptr);
    EXPECT_FALSE(p.m_outTable[TestPlugIn::kMeter].changed);
}

// The timing message ignores count and only needs a non-null timing pointer. Codes 3 to 6 and the
// maximum unsigned code are ignored even with a changed record waiting.
TEST_F(MessageTest, TimingAndIgnoredCodes) {
    PROCESS_INFO timingOnly;
    timingOnly.count = 0xFFFFFFFFu;
    p.processSorbelMessage(kMsgHostTiming, timingOnly); // no record: nothing
    EXPECT_EQ(p.m_hostTiming.tempo, 0.0);
    timingOnly.hostTiming = &timing;
    p.processSorbelMessage(kMsgHostTiming, timingOnly);
    EXPECT_EQ(p.m_hostTiming.tempo, 120.0);
    EXPECT_EQ(p.m_hostTiming.timeSigNumerator, 3.f);

    records[TestPlugIn::kFloat].changed = true;
    records[TestPlugIn::kFloat].normalized = 1.f;
    for (unsigned code : {3u, 4u, 5u, 6u, 0xFFFFFFFFu})
        p.processSorbelMessage(code, info);
    EXPECT_EQ(p.floatValue, 0.f);
    EXPECT_TRUE(p.changes.empty());
}

// The base editor hook returns null for a null view and for every code tried, and never fills the
// view.
TEST(GuiMessages, BaseAnswersNothing) {
    TestPlugIn p;
    EXPECT_EQ(p.showGUI(nullptr), nullptr);
    for (unsigned code : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 9u, 10u, 11u, 12u, 13u, 99u}) {
        VSTGUI_VIEW_INFO view;
        view.message = code;
        EXPECT_EQ(p.showGUI(&view), nullptr) << code;
        EXPECT_FALSE(view.hasOwnGui);
        EXPECT_EQ(view.guiWidth, 0);
    }
    EXPECT_EQ(CSorbelViewFactory::createGUI(nullptr, &p), nullptr);
}

// 0.999 × 127 = 126.87 truncates to 126, and 0.5 gives 63. Display values map linearly: 1 + 0.5 ×
// (60 − 1) = 30.5, and the slider inverse gives (30.5 − 1) / 59 = 0.5.
TEST(Converters, UnipolarBipolarAndMidi) {
    EXPECT_EQ(unipolarToMIDI(1.0f), 127u);
    EXPECT_EQ(unipolarToMIDI(0.999f), 126u);
    EXPECT_EQ(unipolarToMIDI(0.5f), 63u);
    EXPECT_EQ(unipolarToMIDI(0.f), 0u);
    // Outside 0..1, and not a number, stay within the MIDI range.
    EXPECT_EQ(unipolarToMIDI(2.f), 127u);
    EXPECT_EQ(unipolarToMIDI(-0.5f), 0u);
    EXPECT_EQ(unipolarToMIDI(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(unipolarToMIDI(std::numeric_limits<float>::infinity()), 127u);
    // Bipolar is 2u − 1, so 0.5 maps to 0 and 1 maps to 1.
    EXPECT_EQ(unipolarToBipolar(0.5), 0.0);
    EXPECT_EQ(unipolarToBipolar(1.0), 1.0);
    EXPECT_EQ(bipolarToUnipolar(-1.0), 0.0);
    EXPECT_EQ(bipolarToUnipolar(1.0), 1.0);
    EXPECT_EQ(calcDisplayVariable(1.f, 60.f, 0.5f), 30.5f);
    EXPECT_EQ(calcSliderVariable(1.f, 60.f, 30.5f), 0.5f);
    EXPECT_EQ(calcSliderVariable(0.f, 1.f, 2.f), 2.f); // not clamped
}

// A fake queue that delivers one value, for the sample-accurate pull.
class OneValueQueue : public IParamUpdateQueue {
public:
    // Reports parameter index 1, the float row, and hands out its one value on the first
    // getNextValue call only.
    explicit OneValueQueue(double v) : m_value(v) {}
    int32_t getParameterIndex() override { return 1; }
    bool getValueAtOffset(long, double, double&) override { return false; }
    bool getNextValue(double& value) override {
        if (m_used)
            return false;
        m_used = true;
        value = m_value;
        return true;
    }

private:
    double m_value;
    bool m_used = false;
};

// The pulled 0.3 becomes 3 on 0..10 and is written straight to the member. smoothTarget stays 0
// despite smoothOn. A second pull finds the queue empty, so id 11 is announced once.
TEST(SampleAccurate, QueuesWriteTheMemberBypassingSmoothing) {
    TestPlugIn p;
    OneValueQueue queue(0.3);
    CUICtrl* c = p.m_ctrlTable[TestPlugIn::kFloat];
    c->smoothOn = true;
    c->paramQueue = &queue;
    p.doVSTSampleAccurateParamUpdates();
    EXPECT_FLOAT_EQ(p.floatValue, 3.f);
    EXPECT_EQ(c->smoothTarget, 0.f);
    p.doVSTSampleAccurateParamUpdates(); // nothing due
    EXPECT_EQ(p.changes, (std::vector<int>{11}));
}

} // namespace
