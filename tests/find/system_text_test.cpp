#include "core/request_cycle.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

// The card-failure line on standard error, which a terminal shows: a card
// named by whoever set up the system is escaped as a camera's name is.
TEST(PrintCardFailure, EscapesTheCardsName)
{
    const NetworkCard card{"e\x1b]0;x\x07\xff", 0x0AC90001, 24, 0x0AC900FF, 3};
    testing::internal::CaptureStderr();
    RequestCycle::PrintCardFailure(card, -ENETUNREACH);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line, "request to 10.201.0.255 on e\\x1b]0;x\\x07\xEF\xBF\xBD (10.201.0.1/24) not "
                    "sent: Network is unreachable\n");
}

} // namespace
