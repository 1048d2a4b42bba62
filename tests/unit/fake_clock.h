#pragma once

#include "base/now_seconds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

// A settable clock behind the clock seam. The read count lets a test tell
// how many times the code under test asked for the time.
struct FakeClock {
    static inline std::atomic<std::int64_t> now{0};
    static inline std::atomic<int> reads{0};

    static std::int64_t Read()
    {
        const std::int64_t value = now.load();
        ++reads;
        return value;
    }
};

class FakeClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        FakeClock::now = 1000;
        FakeClock::reads = 0;
        SetClockSource(&FakeClock::Read);
    }
    void TearDown() override { SetClockSource(nullptr); }
};
