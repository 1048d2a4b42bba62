// The cards of the namespace that with_cards.sh lays out, as getifaddrs
// reports them, and how the list follows cards that come and go.
#include "net/ipv4_address.h"
#include "net/network_cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One line per address, as "name address/prefix broadcast". The lines are sorted because the
// callers compare whole vectors, where order counts.
std::vector<std::string> Cards()
{
    std::vector<std::string> lines;
    for (const NetworkCard& card : BroadcastCards())
        lines.push_back(card.name + " " + Ipv4Text(card.address) + "/"
                        + std::to_string(card.prefix) + " " + Ipv4Text(card.broadcast));
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Polls every 20 ms, since a change to a card may show only a little later. The deadline is
// checked only after a mismatch, so a list that matches late still passes.
bool CardsBecome(const std::vector<std::string>& expected)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (Cards() != expected) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Returns void because ASSERT_EQ needs it; a failure ends this function, not the calling test.
void Shell(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

const std::vector<std::string> TwoCards = {
    "eth0 10.210.0.1/24 10.210.0.255",
    "eth1 10.211.0.5/22 10.211.3.255",
};

TEST(NetworkCardsTest, TheCardsThatCanBroadcastWithTheirComputedBroadcast)
{
    EXPECT_EQ(Cards(), TwoCards);
}

TEST(NetworkCardsTest, EachCallAsksTheSystemAgain)
{
    ASSERT_EQ(Cards(), TwoCards);
    // eth3 is the peer of eth2, which is listed only once this end is up.
    Shell("ip link set eth3 up");
    std::vector<std::string> three = TwoCards;
    three.push_back("eth2 10.216.0.1/24 10.216.0.255");
    EXPECT_TRUE(CardsBecome(three)) << "eth2 did not come in";

    Shell("ip addr add 10.216.8.1/23 brd + dev eth2");
    three.push_back("eth2 10.216.8.1/23 10.216.9.255");
    EXPECT_TRUE(CardsBecome(three)) << "the second address of eth2 did not come in";

    Shell("ip link del eth2"); // and its peer with it
    EXPECT_TRUE(CardsBecome(TwoCards)) << "eth2 did not go";
}

} // namespace
