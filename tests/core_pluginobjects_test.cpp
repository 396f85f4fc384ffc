// Control descriptors, the control list, the change-record list and the parameter smoother.
#include "pluginobjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Builds a descriptor by value. The label pointer is stored as given; copies into a list make
// their own text.
CUICtrl makeCtrl(unsigned id, unsigned kind = kCtrlContinuous, const char* label = "") {
    CUICtrl c;
    c.ctrlId = id;
    c.kind = kind;
    c.label = label;
    return c;
}

// The list's ids in order, for comparing whole lists at once.
std::vector<unsigned> ids(const CUIControlList& list) {
    std::vector<unsigned> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back(list.getAt(i)->ctrlId);
    return out;
}

// outIndex −1 means no outbound record, which the meter report skips. Every text field starts as a
// non-null empty string.
TEST(ControlDescriptor, Defaults) {
    CUICtrl c;
    EXPECT_EQ(c.kind, 0u);
    EXPECT_EQ(c.ctrlId, 0u);
    EXPECT_EQ(c.meterMode, 2u);
    EXPECT_EQ(c.valueType, unsigned(kValueNone));
    EXPECT_EQ(c.smoothTimeMs, 100.f);
    EXPECT_FALSE(c.smoothOn);
    EXPECT_EQ(c.meterAttackMs, 10.f);
    EXPECT_EQ(c.meterReleaseMs, 500.f);
    EXPECT_EQ(c.midiStatus, 0xB0u);
    EXPECT_EQ(c.midiCc, 3u);
    EXPECT_EQ(c.outIndex, -1);
    EXPECT_EQ(c.pInt, nullptr);
    EXPECT_EQ(c.paramQueue, nullptr);
    EXPECT_EQ(c.smoother.a, 0.f);
    for (const char* text : {c.label, c.units, c.varName, c.enumList, c.extraText}) {
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
    }
}

// The copy duplicates each text into its own buffer while the source keeps the literal's address.
// Arrays such as presetValues and displayInts are copied by value.
TEST(ControlDescriptor, CopyOwnsItsTexts) {
    static const char kLiteral[] = "Gain";
    CUICtrl source = makeCtrl(7, kCtrlListChoice, kLiteral);
    source.enumList = "A,B";
    source.lowLimit = -1.f;
    source.presetValues[3] = 0.25;
    source.displayInts[16] = 2;
    CUICtrl copy(source);
    EXPECT_STREQ(copy.label, "Gain");
    EXPECT_NE(copy.label, kLiteral);
    EXPECT_EQ(source.label, kLiteral);
    EXPECT_STREQ(copy.enumList, "A,B");
    EXPECT_EQ(copy.ctrlId, 7u);
    EXPECT_EQ(copy.lowLimit, -1.f);
    EXPECT_EQ(copy.presetValues[3], 0.25);
    EXPECT_EQ(copy.displayInts[16], 2);

    // A copy of a copy points into its own buffers, not the first copy's.
    CUICtrl second(copy);
    EXPECT_NE(second.label, copy.label);
    EXPECT_STREQ(second.label, "Gain");
}

// A 2000-character text is cut to 1023 characters, and null texts become empty strings. Assignment
// applies the same rules.
TEST(ControlDescriptor, LongTextsAreCutAndNullTextsBecomeEmpty) {
    const std::string longText(2000, 'x');
    CUICtrl source;
    source.units = longText.c_str();
    source.label = nullptr;
    source.extraText = nullptr;
    CUICtrl copy(source);
    EXPECT_EQ(std::string(copy.units), std::string(1023, 'x'));
    EXPECT_STREQ(copy.label, "");
    EXPECT_STREQ(copy.extraText, "");
    CUICtrl assigned;
    assigned = source;
    EXPECT_EQ(std::string(assigned.units).size(), 1023u);
    EXPECT_STREQ(assigned.label, "");
}

// A queue that yields nothing; only its address is looked at.
class IdleQueue : public IParamUpdateQueue {
public:
    int32_t getParameterIndex() override { return 0; }
    bool getValueAtOffset(long, double, double&) override { return false; }
    bool getNextValue(double&) override { return false; }
};

// The smoothing state and the sample-accurate queue link are the control's own: the audio
// thread rewrites them while the main thread copies descriptors (the editor's list).
TEST(ControlDescriptor, CopyZeroesTheSmoothingAndTheQueueLinkAssignmentKeepsThem) {
    IdleQueue sourceQueue, ownQueue;
    CUICtrl source;
    source.smoother.initParamSmoother(100.f, 44100.f, 3.f);
    source.smoothTarget = 4.f;
    source.paramQueue = &sourceQueue;
    // Copy construction zeroes the smoother, the target and the queue link instead of taking the
    // source's.
    CUICtrl copy(source);
    EXPECT_EQ(copy.smoother.a, 0.f);
    EXPECT_EQ(copy.smoother.z, 0.f);
    EXPECT_EQ(copy.smoothTarget, 0.f);
    EXPECT_EQ(copy.paramQueue, nullptr);

    CUICtrl assigned;
    assigned.smoother.initParamSmoother(10.f, 48000.f, 7.f);
    assigned.smoothTarget = 8.f;
    assigned.paramQueue = &ownQueue;
    const float a = assigned.smoother.a;
    // Assignment keeps the destination's own smoother (z 7 from its init), its target 8 and its
    // queue, and copies the rest.
    assigned = source;
    EXPECT_EQ(assigned.smoother.a, a);
    EXPECT_EQ(assigned.smoother.z, 7.f);
    EXPECT_EQ(assigned.smoothTarget, 8.f);
    EXPECT_EQ(assigned.paramQueue, &ownQueue);

    // Self-assignment keeps the label pointer, so the text is neither freed nor reallocated.
    assigned.setLabel("self");
    const char* label = assigned.label;
    CUICtrl& alias = assigned;
    assigned = alias;
    EXPECT_EQ(assigned.label, label);
    EXPECT_STREQ(assigned.label, "self");
}

// Trace: append 1 and 3 gives [1, 3]; add_as_first 0 gives [0, 1, 3]; addafter(1) inserts 2;
// addafter(3), the tail, appends 4. Positions 5 and −1 are outside and ignored.
TEST(ControlList, AppendInsertAndGetAtTheEdges) {
    CUIControlList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.getAt(0), nullptr);
    list.addafter(0, makeCtrl(1)); // empty list: nothing
    EXPECT_EQ(list.count(), 0);
    list.append(makeCtrl(1));
    list.append(makeCtrl(3));
    list.add_as_first(makeCtrl(0));
    list.addafter(1, makeCtrl(2));
    list.addafter(3, makeCtrl(4)); // after the tail
    list.addafter(5, makeCtrl(9)); // past the end: nothing
    list.addafter(-1, makeCtrl(9));
    EXPECT_EQ(ids(list), (std::vector<unsigned>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.getAt(-1), nullptr);
    EXPECT_EQ(list.getAt(list.count()), nullptr);
    static_assert(!std::is_copy_constructible_v<CUIControlList>, "the list owns its nodes");
    static_assert(!std::is_copy_assignable_v<CUIControlList>, "the list owns its nodes");
}

// update and del act on the first node whose ctrlId matches, and the surviving nodes keep their
// addresses.
TEST(ControlList, UpdateAndDeleteTouchOnlyTheFirstMatch) {
    CUIControlList list;
    list.append(makeCtrl(1, kCtrlContinuous, "first"));
    list.append(makeCtrl(2, kCtrlContinuous, "other"));
    list.append(makeCtrl(1, kCtrlContinuous, "second"));
    CUICtrl* stable = list.getAt(1);

    list.update(makeCtrl(1, kCtrlMeter, "updated"));
    EXPECT_STREQ(list.getAt(0)->label, "updated");
    EXPECT_EQ(list.getAt(0)->kind, unsigned(kCtrlMeter));
    EXPECT_STREQ(list.getAt(2)->label, "second");
    list.update(makeCtrl(99)); // no match: nothing
    EXPECT_EQ(list.count(), 3);

    list.del(makeCtrl(1));
    ASSERT_EQ(list.count(), 2);
    EXPECT_STREQ(list.getAt(0)->label, "other");
    EXPECT_STREQ(list.getAt(1)->label, "second");
    EXPECT_EQ(list.getAt(0), stable); // other nodes stay where they are
    list.del(makeCtrl(42));
    ASSERT_EQ(list.count(), 2);
    // Passing a node's own descriptor as the key still deletes just that node.
    list.del(*list.getAt(1)); // a node's own descriptor as the key
    EXPECT_EQ(ids(list), (std::vector<unsigned>{2}));
}

// Kinds are given as raw numbers. Three of the six count for both the VST interface tally and the
// custom GUI tally.
TEST(ControlList, CountsOnlyContinuousAndListControls) {
    CUIControlList list;
    for (unsigned kind : {100u, 102u, 103u, 104u, 106u, 100u})
        list.append(makeCtrl(kind, kind));
    EXPECT_EQ(list.countLegalVSTIF(), 3);
    EXPECT_EQ(list.countLegalCustomVSTGUI(), 3);
}

// append stores a copy, so the copy constructor's zeroed smoother applies.
TEST(ControlList, StoredDescriptorsStartWithAZeroedSmoother) {
    CUICtrl source = makeCtrl(5);
    source.smoother.initParamSmoother(100.f, 44100.f, 1.f);
    CUIControlList list;
    list.append(source);
    EXPECT_EQ(list.getAt(0)->smoother.a, 0.f);
    EXPECT_EQ(list.getAt(0)->smoother.z, 0.f);
}

// deleteAt ignores positions outside 0..count−1. Deleting position 1 and then 0 from [0, 1, 2, 3]
// leaves [2, 3].
TEST(RecordList, OperationsAtTheEdges) {
    CLinkedList<GUI_PARAMETER> list;
    list.deleteAt(0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.getAt(0), nullptr);
    for (int i = 0; i < 4; ++i) {
        GUI_PARAMETER r;
        r.index = i;
        list.append(r);
    }
    list.deleteAt(4);
    list.deleteAt(-1);
    EXPECT_EQ(list.count(), 4);
    list.deleteAt(1);
    list.deleteAt(0);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.getAt(0)->index, 2);
    EXPECT_EQ(list.getAt(1)->index, 3);
    EXPECT_EQ(list.getAt(2), nullptr);
    list.deleteAll();
    EXPECT_EQ(list.count(), 0);
    static_assert(!std::is_copy_constructible_v<CLinkedList<GUI_PARAMETER>>, "owns its nodes");
}

// 100 ms at 44.1 kHz is 4410 samples, so a = exp(−2π / 4410) and b = 1 − a. The float and double
// states all start at the given 0.25.
TEST(Smoother, CoefficientsOfTheDefaultTime) {
    CFloatParamSmoother s;
    s.initParamSmoother(100.f, 44100.f, 0.25f);
    const float a = static_cast<float>(std::exp(static_cast<double>(-6.2831855f / 4410.f)));
    EXPECT_EQ(s.a, a);
    EXPECT_EQ(s.b, 1.f - a);
    EXPECT_EQ(s.aDouble, double(a));
    EXPECT_EQ(s.bDouble, double(1.f - a));
    EXPECT_EQ(s.z, 0.25f);
    EXPECT_EQ(s.lastOut, 0.25f);
    EXPECT_EQ(s.zDouble, 0.25);
    // The corner lies at 1000 / ms Hz: the pole of a one-pole low-pass at 10 Hz, 44.1 kHz.
    EXPECT_NEAR(s.a, std::exp(-2.0 * 3.141592653589793 * 10.0 / 44100.0), 1e-6);
}

// From 0 toward 1: moving at every step until two consecutive outputs are equal, then exactly 1
// and silent from then on; the output never overshoots.
TEST(Smoother, SettlesExactlyOnItsTarget) {
    CFloatParamSmoother s;
    s.initParamSmoother(100.f, 44100.f, 0.f);
    float out = 0.f, previous = 0.f;
    int steps = 0;
    // smoothParameter returns true while the output still moves, and false once it has settled.
    while (s.smoothParameter(1.f, out)) {
        ASSERT_GT(out, previous);
        ASSERT_LT(out, 1.f + 1e-6f);
        previous = out;
        ASSERT_LT(++steps, 1000000);
    }
    EXPECT_EQ(out, 1.f);
    EXPECT_GT(steps, 4410); // at least one time constant
    EXPECT_FALSE(s.smoothParameter(1.f, out));
    EXPECT_EQ(out, 1.f);

    double outD = 0.0;
    int stepsD = 0;
    // The double path keeps its own state and needs more steps before two outputs become equal.
    while (s.smoothDoubleParameter(1.0, outD))
        ASSERT_LT(++stepsD, 10000000);
    EXPECT_EQ(outD, 1.0);
    EXPECT_GT(stepsD, steps); // the double state resolves finer steps
}

// A time of zero or less, or a bad rate, must not give a pole on or outside the unit circle.
TEST(Smoother, DegenerateTimesJumpToTheTarget) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Negative, zero, NaN and hugely negative times, plus zero and negative rates.
    const float cases[][2] = {{-100.f, 44100.f}, {0.f, 44100.f}, {nan, 44100.f},
                              {100.f, 0.f},      {100.f, -1.f},  {-1e30f, 48000.f}};
    for (const auto& c : cases) {
        CFloatParamSmoother s;
        s.initParamSmoother(c[0], c[1], 0.f);
        // These give a = 0 and b = 1: the first step lands on the target and reports movement, and
        // the next reports none.
        EXPECT_EQ(s.a, 0.f);
        EXPECT_EQ(s.b, 1.f);
        float out = 0.f;
        EXPECT_TRUE(s.smoothParameter(2.f, out));
        EXPECT_EQ(out, 2.f);
        EXPECT_FALSE(s.smoothParameter(2.f, out));
        EXPECT_EQ(out, 2.f);
    }
}

} // namespace
