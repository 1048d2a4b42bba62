/*
 * Checks that the clock reads whole seconds since the epoch and can be swapped through
 * SetClockSource.
 */
#include "base/now_seconds.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {
std::int64_t AfterTwentyThirtyEight() { return 4102444800; } // 2100-01-01
} // namespace

TEST(NowSeconds, ToolkitClockCountsSecondsSinceTheEpoch)
{
    SetClockSource(nullptr);
    const std::int64_t before = std::time(nullptr);
    const std::int64_t now = NowSeconds();
    const std::int64_t after = std::time(nullptr);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(NowSeconds, SeamReplacesAndRestoresTheClock)
{
    SetClockSource(&AfterTwentyThirtyEight);
    EXPECT_EQ(NowSeconds(), 4102444800);
    // A null source brings the real clock back, also for tests that run later in this process.
    SetClockSource(nullptr);
    EXPECT_LT(NowSeconds(), 4102444800);
}
