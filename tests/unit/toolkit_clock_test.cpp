/*
 * Checks that NowSeconds follows the system clock beyond 32 bits and gives -1 for a time before
 * 1970. Each case stores its seconds for the replaced time() to return, and TearDown lets the real
 * clock through again.
 */
#include "base/now_seconds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <ostream>

namespace {

std::atomic<bool> forcing{false};
std::atomic<std::int64_t> forced{0};

} // namespace

// The toolkit reads the time through the C library's time(); this binary
// replaces it, so the real clock can be put past 2038 or before 1970.
extern "C" time_t time(time_t* out) noexcept
{
    // Read with clock_gettime, because calling time() here would only call this function again.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t value = forcing ? static_cast<time_t>(forced.load()) : now.tv_sec;
    if (out != nullptr)
        *out = value;
    return value;
}

namespace {

struct ClockCase {
    const char* what;
    std::int64_t systemSeconds;
    std::int64_t expected;
};

std::ostream& operator<<(std::ostream& out, const ClockCase& c)
{
    return out << c.what;
}

class ToolkitClockTest : public testing::TestWithParam<ClockCase> {
protected:
    void SetUp() override { SetClockSource(nullptr); }
    void TearDown() override { forcing = false; }
};

TEST_P(ToolkitClockTest, NowSecondsFollowsTheSystemClock)
{
    // Stored before forcing is set, so that time() does not return the value of an earlier case.
    forced = GetParam().systemSeconds;
    forcing = true;
    EXPECT_EQ(NowSeconds(), GetParam().expected);
}

const ClockCase Cases[] = {
    {"2001", 1000000000, 1000000000},
    {"last 32-bit second but one", 2147483646, 2147483646},
    {"last 32-bit second", 2147483647, 2147483647},
    {"2038 passed", 2147483648, 2147483648},
    {"year 2100", 4102444800, 4102444800},
    {"before 1970", -5, -1},
};

INSTANTIATE_TEST_SUITE_P(Seconds, ToolkitClockTest, testing::ValuesIn(Cases));

} // namespace
