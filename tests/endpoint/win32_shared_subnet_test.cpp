// The Winsock endpoint under wine on two cards of one subnet, in the
// namespace that run_win32_shared_subnet_test.sh lays out: eth0
// 10.220.0.1/22 on one wire with a camera at 10.220.0.10, eth1
// 10.220.0.2/22 on another with a camera at 10.220.0.11, and no other host
// answering ARP.
#include "discovery/discovery_request.h"
#include "net/network_cards.h"
#include "net/send_error.h"
#include "net/udp_endpoint.h"

#include <gtest/gtest.h>
#include <winsock2.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
constexpr std::uint32_t SubnetBroadcast = 0x0ADC03FFu; // 10.220.3.255

// Who answered, and on which card.
class Answers {
public:
    static void Record(void* context, const std::uint8_t*, std::size_t, std::uint32_t sender,
                       std::uint32_t arrival)
    {
        auto* self = static_cast<Answers*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen.emplace_back(sender, arrival);
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(seen, {});
    }

private:
    std::mutex lock;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen;
};

class Win32SharedSubnetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(endpoint.Open(4000, Answers::Record, &answers), 0); }

    Answers answers;
    UdpEndpoint endpoint;
};

// Each card's broadcast reaches the camera on that card's wire alone, and
// its answer comes back on that card.
TEST_F(Win32SharedSubnetTest, EachCardsBroadcastLeavesByThatCard)
{
    const std::vector<NetworkCard> cards = BroadcastCards();
    ASSERT_EQ(cards.size(), 2u);
    for (const NetworkCard& card : cards) {
        SCOPED_TRACE(card.name);
        ASSERT_EQ(card.broadcast, SubnetBroadcast);
        const std::uint32_t camera = card.name == "eth0" ? 0x0ADC000Au : 0x0ADC000Bu;
        ASSERT_EQ(endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, card.broadcast,
                                  card.index),
                  0);
        std::this_thread::sleep_for(Milliseconds(1000));
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> one{{camera, card.index}};
        EXPECT_EQ(answers.Take(), one);
    }
}

// No ARP answer comes for the rest of the /22: the sweep does not wait.
TEST_F(Win32SharedSubnetTest, ASweepOfHostsThatNeverAnswerARPDoesNotBlock)
{
    std::size_t wouldBlock = 0;
    std::vector<std::int32_t> others;
    const Clock::time_point start = Clock::now();
    for (int round = 0; round < 2; ++round) {
        for (std::uint32_t host = 0x0ADC000Cu; host < SubnetBroadcast; ++host) {
            const std::int32_t result = endpoint.SendTo("ask", 3, host);
            if (IsWouldBlock(result))
                ++wouldBlock;
            else if (result != 0)
                others.push_back(result);
        }
    }
    const auto took = std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
    std::printf("sweep of 2 x 1011 hosts: %lld ms, %zu would block\n",
                static_cast<long long>(took.count()), wouldBlock);
    EXPECT_GT(wouldBlock, 0u) << "the send buffer never filled: the sweep shows nothing";
    EXPECT_LT(took, Milliseconds(2000));
    EXPECT_TRUE(others.empty()) << "first other result " << others.front() << ": "
                                << SendErrorText(others.front());
}

} // namespace
