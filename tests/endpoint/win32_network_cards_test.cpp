// The Windows card list under wine, in the namespace that
// run_win32_cards_test.sh lays out: eth0 10.210.0.1/24 and eth1
// 10.211.0.5/22 (two ends of one veth pair), no route for 255.255.255.255.
// Midway it prints "add eth4" and waits for a card eth4 10.218.0.1/24,
// then "drop eth4" and waits for it to go.
#include "net/ipv4_address.h"
#include "net/network_cards.h"
#include "net/udp_endpoint.h"

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> TwoCards = {
    "eth0 10.210.0.1/24 10.210.0.255",
    "eth1 10.211.0.5/22 10.211.3.255",
};

std::vector<std::string> Cards()
{
    std::vector<std::string> lines;
    for (const NetworkCard& card : BroadcastCards())
        lines.push_back(card.name + " " + Ipv4Text(card.address) + "/"
                        + std::to_string(card.prefix) + " " + Ipv4Text(card.broadcast));
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool CardsBecome(const std::vector<std::string>& expected)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Cards() != expected) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The runner changes the cards when it reads this line.
void Ask(const char* change)
{
    std::printf("%s\n", change);
    std::fflush(stdout);
}

// A socket on 0.0.0.0:port, which gets the copy of each broadcast that the
// system hands to its own listeners; it tells who sent it.
class Listener {
public:
    Listener()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        handle = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        int length = sizeof local;
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
        const DWORD timeout = 2000;
        ::setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                     sizeof timeout);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener()
    {
        ::closesocket(handle);
        ::WSACleanup();
    }

    std::int32_t Port() const { return port; }

    // The sender's address of the next datagram, or "" after 2 s.
    std::string NextSender()
    {
        char bytes[256];
        sockaddr_in sender{};
        int length = sizeof sender;
        if (::recvfrom(handle, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr*>(&sender),
                       &length) < 0)
            return std::string();
        return Ipv4Text(ntohl(sender.sin_addr.s_addr));
    }

private:
    SOCKET handle = INVALID_SOCKET;
    std::int32_t port = 0;
};

void NoHandler(void*, const std::uint8_t*, std::size_t, std::uint32_t, std::uint32_t) {}

TEST(Win32NetworkCardsTest, TheCardsThatCanBroadcastWithTheirComputedBroadcast)
{
    EXPECT_EQ(Cards(), TwoCards);
}

// Every card's broadcast goes out, from that card's address, also when
// the card is named to leave by, where the limited broadcast finds no route.
TEST(Win32NetworkCardsTest, EachCardsBroadcastLeavesFromItsAddress)
{
    Listener listener;
    UdpEndpoint endpoint;
    ASSERT_EQ(endpoint.Open(listener.Port(), NoHandler, nullptr), 0);
    const std::vector<NetworkCard> cards = BroadcastCards();
    ASSERT_EQ(cards.size(), 2u);
    for (const NetworkCard& card : cards) {
        SCOPED_TRACE(card.name);
        EXPECT_NE(card.index, 0u);
        for (const std::uint32_t via : {0u, card.index}) {
            EXPECT_EQ(endpoint.SendTo("ask", 3, card.broadcast, via), 0) << "via " << via;
            EXPECT_EQ(listener.NextSender(), Ipv4Text(card.address)) << "via " << via;
        }
    }
    EXPECT_EQ(endpoint.Send("ask", 3, nullptr), -WSAENETUNREACH);
    endpoint.Close();
}

TEST(Win32NetworkCardsTest, EachCallAsksTheSystemAgain)
{
    ASSERT_EQ(Cards(), TwoCards);
    std::vector<std::string> three = TwoCards;
    three.push_back("eth4 10.218.0.1/24 10.218.0.255");
    Ask("add eth4");
    EXPECT_TRUE(CardsBecome(three)) << "eth4 did not come in";
    Ask("drop eth4");
    EXPECT_TRUE(CardsBecome(TwoCards)) << "eth4 did not go";
}

} // namespace
