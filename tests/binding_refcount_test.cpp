// The reference count of every SDK object under threads: each change of the count answers the
// count it produced, so that exactly one of several threads releasing at once sees zero.
#include "threads_support.h"

#include "pluginterfaces/base/funknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace Steinberg;

namespace {

constexpr int kThreads = 8;
constexpr int kSteps = 100000;

TEST(ReferenceCount, EveryIncrementAnswersADifferentCount)
{
    int32 count = 0;
    std::vector<std::vector<int32>> seen(kThreads);
    vlk::test::runTogether(kThreads, [&](int t) {
        seen[static_cast<size_t>(t)].reserve(kSteps);
        for (int i = 0; i < kSteps; ++i)
            seen[static_cast<size_t>(t)].push_back(FUnknownPrivate::atomicAdd(count, 1));
    });
    std::vector<int32> all;
    for (const auto& s : seen)
        all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(count, kThreads * kSteps);
    EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end())
        << "two increments answered the same count";
    EXPECT_EQ(all.front(), 1);
    EXPECT_EQ(all.back(), kThreads * kSteps);
}

TEST(ReferenceCount, ExactlyOneOfManyReleasesSeesZero)
{
    for (int round = 0; round < 200; ++round) {
        int32 count = kThreads * 50;
        std::atomic<int> zeros{0};
        vlk::test::runTogether(kThreads, [&](int) {
            for (int i = 0; i < 50; ++i)
                if (FUnknownPrivate::atomicAdd(count, -1) == 0)
                    zeros.fetch_add(1);
        });
        ASSERT_EQ(zeros.load(), 1) << "round " << round;
    }
}

} // namespace
