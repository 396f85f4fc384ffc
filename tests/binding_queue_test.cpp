// The sample-accurate parameter queue: lines between the host's points, values due at segment
// ends and at multiples of the granularity, carried over from block to block.
#include "VSTParamUpdateQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "vst3/uncountedunknown.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Steinberg::Vst::Vodu2VST3;

namespace {

// The host's queue of one parameter in one block.
class HostQueue : public IParamValueQueue
{
public:
    explicit HostQueue(std::vector<std::pair<int32, ParamValue>> points, ParamID id = 7)
        : points(std::move(points)), id(id)
    {
    }
    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points[index].first;
        value = points[index].second;
        return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
    VLK_UNCOUNTED_UNKNOWN(IParamValueQueue)

    std::vector<std::pair<int32, ParamValue>> points;
    ParamID id;
};

constexpr int32 kBlock = 64;

// Runs one block through getNextValue and returns what was yielded, by offset.
std::map<int32, double> pull(CVSTParamUpdateQueue& q, HostQueue& host, int32 block = kBlock)
{
    q.setParamValueQueue(&host, block);
    std::map<int32, double> yielded;
    for (int32 x = 0; x < block; ++x) {
        double v = -1.0;
        if (q.getNextValue(v))
            yielded[x] = v;
    }
    return yielded;
}

// Two fresh queues on a granularity of 1, for what one host queue yields beside another.
struct QueuePair {
    QueuePair()
    {
        a.initialize(0.0, 0.0, 1.0, &granularity);
        b.initialize(0.0, 0.0, 1.0, &granularity);
    }
    int32 granularity = 1;
    CVSTParamUpdateQueue a, b;
};

struct QueueTest : ::testing::Test {
    void SetUp() override { q.initialize(0.5, 0.0, 1.0, &granularity); }
    int32 granularity = 1;
    CVSTParamUpdateQueue q;
};

} // namespace

TEST_F(QueueTest, RampOverTheBlockYieldsEveryOffsetButTheFirst)
{
    HostQueue host({{0, 0.2}, {63, 0.8}});
    auto y = pull(q, host);
    EXPECT_EQ(y.count(0), 0u); // 0.0 is due there, equal to the last value
    ASSERT_EQ(y.size(), 63u);
    for (int32 x = 1; x < 63; ++x)
        EXPECT_NEAR(y[x], 0.2 + 0.6 * x / 63.0, 1e-7) << x;
    EXPECT_EQ(y[63], 0.8);
    EXPECT_EQ(q.getParameterIndex(), 7);
}

TEST_F(QueueTest, SinglePointAfterARampIsFlatAndYieldsNothing)
{
    HostQueue first({{0, 0.2}, {63, 0.8}});
    pull(q, first);
    HostQueue flat({{0, 0.5}});
    EXPECT_TRUE(pull(q, flat).empty());
}

TEST_F(QueueTest, LaterPointsContinueFromThePreviousBlock)
{
    HostQueue first({{0, 0.2}, {63, 0.8}});
    pull(q, first);
    HostQueue second({{10, 0.3}, {40, 0.7}});
    auto y = pull(q, second);
    EXPECT_DOUBLE_EQ(y.at(0), 0.2);
    EXPECT_NEAR(y.at(1), 0.75, 1e-12);
    EXPECT_DOUBLE_EQ(y.at(10), 0.3);
    EXPECT_DOUBLE_EQ(y.at(40), 0.7);
    // The line continues past the last point: about 0.9933 at 62, and about 1.0067 at 63, which
    // the plug-in gets as 1.0.
    EXPECT_NEAR(y.at(62), 0.7 + 22 * 0.4 / 30.0, 1e-6);
    EXPECT_EQ(y.at(63), 1.0);
    for (const auto& [x, v] : y) {
        EXPECT_GE(v, 0.0) << x;
        EXPECT_LE(v, 1.0) << x;
    }
}

TEST_F(QueueTest, LineBeyondTheLastPointIsHeldInsideTheUnitRange)
{
    HostQueue host({{0, 0.2}, {31, 0.8}});
    auto y = pull(q, host);
    EXPECT_EQ(y.at(31), 0.8);
    // The line reaches 1.0 at offset 41 (0.2 + 0.6 x / 31); beyond it, about 1.4194 at 63, the
    // plug-in keeps 1.0.
    double last = 0.0;
    for (const auto& [x, v] : y) {
        EXPECT_LE(v, 1.0) << x;
        last = v;
    }
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(y.count(63), 0u);

    HostQueue falling({{0, 0.8}, {31, 0.2}});
    CVSTParamUpdateQueue down;
    down.initialize(0.0, 0.0, 1.0, &granularity);
    auto d = pull(down, falling);
    for (const auto& [x, v] : d)
        EXPECT_GE(v, 0.0) << x;
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.rbegin()->second, 0.0);
}

struct GranularityCase {
    int32 granularity;
    std::vector<std::pair<int32, ParamValue>> points;
    std::map<int32, double> expected;
};

class QueueGranularity : public ::testing::TestWithParam<GranularityCase>
{
};

TEST_P(QueueGranularity, YieldsAtSegmentEndsAndMultiples)
{
    const GranularityCase& c = GetParam();
    int32 g = c.granularity;
    CVSTParamUpdateQueue q;
    q.initialize(0.0, 0.0, 1.0, &g);
    HostQueue host(c.points);
    auto y = pull(q, host);
    ASSERT_EQ(y.size(), c.expected.size());
    for (const auto& [x, v] : c.expected)
        EXPECT_NEAR(y.at(x), v, 5e-5) << x;
}

INSTANTIATE_TEST_SUITE_P(
    Table, QueueGranularity,
    ::testing::Values(GranularityCase{0, {{0, 0.0}, {31, 1.0}}, {{31, 1.0}}},
                      GranularityCase{16,
                                      {{0, 0.0}, {63, 1.0}},
                                      {{16, 0.2540}, {32, 0.5079}, {48, 0.7619}, {63, 1.0}}}),
    [](const ::testing::TestParamInfo<GranularityCase>& info) {
        return "Granularity" + std::to_string(info.param.granularity);
    });

TEST_F(QueueTest, GranularityIsReadAtEveryStep)
{
    granularity = 0;
    HostQueue host({{0, 0.0}, {63, 1.0}});
    q.setParamValueQueue(&host, kBlock);
    double v = 0.0;
    EXPECT_FALSE(q.getNextValue(v)); // offset 0: the line is flat at its start value
    EXPECT_FALSE(q.getNextValue(v)); // 1: not a segment end
    granularity = 2;
    EXPECT_TRUE(q.getNextValue(v)); // 2: a multiple of the new granularity
    EXPECT_NEAR(v, 2.0 / 63.0, 1e-7);
}

TEST_F(QueueTest, GetValueAtOffsetMovesTheRunningOffset)
{
    HostQueue host({{0, 0.2}, {63, 0.8}});
    q.setParamValueQueue(&host, kBlock);
    double v = -1.0;
    EXPECT_FALSE(q.getValueAtOffset(0, 0.0, v));
    EXPECT_EQ(v, -1.0);
    EXPECT_TRUE(q.getValueAtOffset(21, 0.0, v));
    EXPECT_NEAR(v, 0.4, 1e-7);
    EXPECT_FALSE(q.getNextValue(v)); // offset 21 again: the same value is not handed out twice
    EXPECT_TRUE(q.getNextValue(v));
    EXPECT_NEAR(v, 0.2 + 0.6 * 22 / 63.0, 1e-7);

    // A plug-in handed the block from offset 40 on asks from there; a new block starts at 0.
    q.setBlockStart(40);
    EXPECT_TRUE(q.getValueAtOffset(2, 0.0, v));
    EXPECT_NEAR(v, 0.2 + 0.6 * 42 / 63.0, 1e-7);
    HostQueue next({{0, 0.8}, {63, 0.2}});
    q.setParamValueQueue(&next, kBlock);
    q.getValueAtOffset(0, 0.0, v);
    EXPECT_TRUE(q.getValueAtOffset(1, 0.0, v));
    EXPECT_NEAR(v, 0.8 - 0.6 / 63.0, 1e-7);
}

// Two points at one offset make a step, not a division by zero: the later point holds from that
// offset, and the line runs on from it to the next point.
TEST_F(QueueTest, PointsAtOneOffsetStepToTheLaterValue)
{
    HostQueue host({{0, 0.2}, {10, 0.3}, {10, 0.7}, {20, 0.9}});
    auto y = pull(q, host);
    EXPECT_DOUBLE_EQ(y.at(10), 0.7);
    EXPECT_NEAR(y.at(15), 0.8, 1e-7);
    EXPECT_DOUBLE_EQ(y.at(20), 0.9);
    for (const auto& [x, v] : y)
        EXPECT_TRUE(std::isfinite(v)) << x;

    HostQueue atStart({{0, 0.1}, {0, 0.6}});
    CVSTParamUpdateQueue s;
    s.initialize(0.0, 0.0, 1.0, &granularity);
    auto ys = pull(s, atStart);
    EXPECT_EQ(ys.size(), 1u);
    EXPECT_DOUBLE_EQ(ys.at(0), 0.6);

    HostQueue trailing({{5, 0.4}, {5, 0.9}});
    CVSTParamUpdateQueue t;
    t.initialize(0.0, 0.0, 1.0, &granularity);
    auto yt = pull(t, trailing);
    EXPECT_DOUBLE_EQ(yt.at(5), 0.9);
    EXPECT_DOUBLE_EQ(yt.rbegin()->second, 0.9);
}

TEST_F(QueueTest, WithoutAHostQueueNothingIsDue)
{
    EXPECT_EQ(q.getParameterIndex(), -1);
    double v = -1.0;
    for (int32 x = 0; x < 4; ++x)
        EXPECT_FALSE(q.getNextValue(v));
    q.setParamValueQueue(nullptr, kBlock);
    EXPECT_FALSE(q.getValueAtOffset(0, 0.0, v));
    EXPECT_EQ(v, -1.0);

    HostQueue empty({});
    EXPECT_TRUE(pull(q, empty).empty());

    // A queue detached after its block yields nothing, whatever line it held.
    HostQueue ramp({{0, 0.2}, {63, 0.8}});
    pull(q, ramp);
    q.setParamValueQueue(nullptr, kBlock);
    for (int32 x = 0; x < kBlock; ++x)
        EXPECT_FALSE(q.getNextValue(v)) << x;
}

TEST_F(QueueTest, ValuesThatAreNotNumbersAreNeverHandedOut)
{
    HostQueue host({{0, 0.2}, {31, std::nan("")}});
    auto y = pull(q, host);
    for (const auto& [x, v] : y)
        EXPECT_TRUE(v >= 0.0 && v <= 1.0) << x;
}

// Host points that are not finite numbers are passed over, as the block's own change passes them
// over: the queue yields what the same queue without them yields, in its block and the next.
TEST(QueueNonFinitePoints, YieldAsIfTheyWereNotThere)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const struct
    {
        const char* name;
        std::vector<std::pair<int32, ParamValue>> withThem, without;
    } cases[] = {
        {"last not a number", {{0, 0.2}, {31, nan}}, {{0, 0.2}}},
        {"infinite between two", {{0, 0.2}, {20, inf}, {40, 0.8}}, {{0, 0.2}, {40, 0.8}}},
        {"first not a number", {{0, nan}, {0, 0.3}, {63, 0.9}}, {{0, 0.3}, {63, 0.9}}},
        {"later points only", {{10, 0.4}, {30, -inf}, {50, nan}}, {{10, 0.4}}},
        {"none finite", {{5, nan}, {9, inf}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueuePair q;
        HostQueue withThem(c.withThem), without(c.without);
        EXPECT_EQ(pull(q.a, withThem), pull(q.b, without));
        HostQueue next({{10, 0.6}, {50, 0.1}});
        EXPECT_EQ(pull(q.a, next), pull(q.b, next));
    }
}

// A host queue whose count claims 2^31 - 1 points and that answers every index past the points
// it holds: with its last point again (an index clamped), or with a point that is not a number
// at the last point's offset. Every read is counted.
class ClaimingHostQueue : public HostQueue
{
public:
    ClaimingHostQueue(std::vector<std::pair<int32, ParamValue>> held, bool notANumber)
        : HostQueue(std::move(held)), notANumber(notANumber)
    {
    }
    int32 PLUGIN_API getPointCount() override { return std::numeric_limits<int32>::max(); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        ++reads;
        if (index < 0)
            return kResultFalse;
        const size_t last = points.size() - 1;
        const size_t held = std::min(static_cast<size_t>(index), last);
        offset = points[held].first;
        value = notANumber && held != static_cast<size_t>(index) ? std::nan("")
                                                                  : points[held].second;
        return kResultOk;
    }

    bool notANumber;
    int64_t reads = 0;
};

// Such a queue costs one block no more reads than the block can use, and yields what a queue
// that holds a few of the repeated points with an honest count yields.
TEST(QueueClaimingPoints, ReadsStayWithinTheBlock)
{
    const double nan = std::nan("");
    const struct
    {
        const char* name;
        bool notANumber;
        std::vector<std::pair<int32, ParamValue>> honest;
    } cases[] = {
        {"index clamped", false, {{0, 0.2}, {40, 0.8}, {40, 0.8}, {40, 0.8}}},
        {"not a number past the last", true, {{0, 0.2}, {40, 0.8}, {40, nan}, {40, nan}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueuePair q;
        ClaimingHostQueue claiming({{0, 0.2}, {40, 0.8}}, c.notANumber);
        HostQueue honest(c.honest);
        EXPECT_EQ(pull(q.a, claiming), pull(q.b, honest));
        EXPECT_LE(claiming.reads, 2 * (kBlock + 64)) << claiming.reads;
    }
}
