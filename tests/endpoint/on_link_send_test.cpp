// Sends on the wire of with_shared_subnet.sh: which card a datagram leaves
// by, seen on each card's peer, and sends to on-link hosts that never
// answer ARP.
#include "net/network_cards.h"
#include "net/send_error.h"
#include "net/udp_endpoint.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
constexpr std::int32_t Port = 40123;
constexpr std::uint32_t SubnetBroadcast = 0x0ADC03FFu; // 10.220.3.255

void Ignore(void*, const std::uint8_t*, std::size_t, std::uint32_t) {}

// Every IPv4 UDP datagram to Port that shows on one card's peer, read
// below the IP stack, which drops what is not addressed to it.
class Tap {
public:
    explicit Tap(const char* card)
    {
        handle = ::socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_IP);
        where.sll_ifindex = static_cast<int>(::if_nametoindex(card));
        if (handle < 0 || ::bind(handle, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
            ADD_FAILURE() << "no packet socket on " << card << ": " << std::strerror(errno);
    }
    Tap(const Tap&) = delete;
    Tap& operator=(const Tap&) = delete;
    ~Tap() { ::close(handle); }

    // The payloads seen within the time.
    std::vector<std::string> Payloads(Milliseconds within)
    {
        std::vector<std::string> seen;
        const Clock::time_point end = Clock::now() + within;
        for (Clock::time_point now; (now = Clock::now()) < end;) {
            pollfd ready{handle, POLLIN, 0};
            const auto left = std::chrono::duration_cast<Milliseconds>(end - now);
            if (::poll(&ready, 1, static_cast<int>(left.count()) + 1) != 1)
                break;
            std::uint8_t packet[2048];
            const ssize_t size = ::recv(handle, packet, sizeof packet, 0);
            if (size < static_cast<ssize_t>(sizeof(iphdr)))
                continue;
            iphdr ip;
            std::memcpy(&ip, packet, sizeof ip);
            const std::size_t udpAt = ip.ihl * 4u;
            if (ip.protocol != IPPROTO_UDP || size < static_cast<ssize_t>(udpAt + sizeof(udphdr)))
                continue;
            udphdr udp;
            std::memcpy(&udp, packet + udpAt, sizeof udp);
            if (ntohs(udp.dest) != Port)
                continue;
            seen.emplace_back(packet + udpAt + sizeof udp, packet + size);
        }
        return seen;
    }

private:
    int handle = -1;
};

class OnLinkSendTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(endpoint.Open(Port, Ignore, nullptr), 0); }

    UdpEndpoint endpoint;
};

// The kernel would send both cards' broadcasts by the first route, eth0's:
// each must leave by the card it names.
TEST_F(OnLinkSendTest, EachCardsSubnetBroadcastLeavesByThatCard)
{
    std::vector<NetworkCard> cards = BroadcastCards();
    ASSERT_EQ(cards.size(), 2u);
    Tap taps[] = {Tap("tap0"), Tap("tap1")};
    for (const NetworkCard& card : cards) {
        SCOPED_TRACE(card.name);
        ASSERT_NE(card.index, 0u);
        EXPECT_EQ(card.index, ::if_nametoindex(card.name.c_str()));
        EXPECT_EQ(card.broadcast, SubnetBroadcast);
        const std::string payload = "by " + card.name;
        ASSERT_EQ(endpoint.SendTo(payload.data(), payload.size(), card.broadcast, card.index), 0);
        const std::vector<std::string> none;
        const std::vector<std::string> one{payload};
        EXPECT_EQ(taps[0].Payloads(Milliseconds(300)), card.name == "eth0" ? one : none);
        EXPECT_EQ(taps[1].Payloads(Milliseconds(300)), card.name == "eth1" ? one : none);
    }
}

// Datagrams for hosts that never answer ARP wait in the kernel for seconds
// and fill the socket's send buffer; a sweep of the /22 then must not wait
// for room: the sends that find no room fail at once instead.
TEST_F(OnLinkSendTest, ASweepOfHostsThatNeverAnswerARPDoesNotBlock)
{
    std::size_t wouldBlock = 0;
    std::vector<std::int32_t> others;
    const Clock::time_point start = Clock::now();
    for (int round = 0; round < 2; ++round) {
        for (std::uint32_t host = 0x0ADC0003u; host < SubnetBroadcast; ++host) {
            const std::int32_t result = endpoint.SendTo("ask", 3, host);
            if (IsWouldBlock(result))
                ++wouldBlock;
            else if (result != 0)
                others.push_back(result);
        }
    }
    const auto took = std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
    std::printf("sweep of 2 x 1020 hosts: %lld ms, %zu would block\n",
                static_cast<long long>(took.count()), wouldBlock);
    EXPECT_GT(wouldBlock, 0u) << "the send buffer never filled: the sweep shows nothing";
    EXPECT_LT(took, Milliseconds(500));
    EXPECT_TRUE(others.empty()) << "first other result " << others.front() << ": "
                                << SendErrorText(others.front());
}

} // namespace
