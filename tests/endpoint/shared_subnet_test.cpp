// The wire of with_shared_subnet.sh: which card a datagram leaves by, seen
// on each card's peer; which card an answer came in on, put on the wire at
// each card's peer; and sends to on-link hosts that never answer ARP.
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
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
constexpr std::int32_t Port = 40123;
constexpr std::uint32_t SubnetBroadcast = 0x0ADC03FFu; // 10.220.3.255

void Ignore(void*, const std::uint8_t*, std::size_t, std::uint32_t, std::uint32_t) {}

// The payload and arrival card of every datagram the endpoint hands over.
class Arrivals {
public:
    static void Record(void* context, const std::uint8_t* bytes, std::size_t count,
                       std::uint32_t, std::uint32_t arrival)
    {
        auto* self = static_cast<Arrivals*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->seen.emplace_back(std::string(bytes, bytes + count), arrival);
        self->arrived.notify_all();
    }

    std::vector<std::pair<std::string, std::uint32_t>> WaitFor(std::size_t count)
    {
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait_for(guard, Milliseconds(2000), [&] { return seen.size() >= count; });
        return seen;
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::pair<std::string, std::uint32_t>> seen;
};

std::uint16_t Checksum(const std::uint8_t* bytes, std::size_t count)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < count; i += 2)
        sum += static_cast<std::uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    while (sum > 0xFFFF)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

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
        where.sll_ifindex = ifindex = static_cast<int>(::if_nametoindex(card));
        if (handle < 0 || ::bind(handle, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
            ADD_FAILURE() << "no packet socket on " << card << ": " << std::strerror(errno);
    }
    Tap(const Tap&) = delete;
    Tap& operator=(const Tap&) = delete;
    ~Tap() { ::close(handle); }

    // Puts a UDP datagram from a host of the subnet on the wire, addressed
    // to the card at the other end.
    void Inject(const char* card, std::uint32_t to, std::uint16_t port, const std::string& payload)
    {
        ifreq request{};
        std::strncpy(request.ifr_name, card, IFNAMSIZ - 1);
        ASSERT_EQ(::ioctl(handle, SIOCGIFHWADDR, &request), 0) << std::strerror(errno);
        std::vector<std::uint8_t> packet(sizeof(iphdr) + sizeof(udphdr) + payload.size());
        iphdr ip{};
        ip.version = 4;
        ip.ihl = 5;
        ip.tot_len = htons(static_cast<std::uint16_t>(packet.size()));
        ip.ttl = 64;
        ip.protocol = IPPROTO_UDP;
        ip.saddr = htonl(0x0ADC0032u); // 10.220.0.50
        ip.daddr = htonl(to);
        std::memcpy(packet.data(), &ip, sizeof ip);
        const std::uint16_t sum = Checksum(packet.data(), sizeof ip);
        packet[10] = static_cast<std::uint8_t>(sum >> 8);
        packet[11] = static_cast<std::uint8_t>(sum);
        udphdr udp{};
        udp.source = htons(4000);
        udp.dest = htons(port);
        udp.len = htons(static_cast<std::uint16_t>(sizeof udp + payload.size()));
        std::memcpy(packet.data() + sizeof ip, &udp, sizeof udp); // no UDP checksum: 0
        std::memcpy(packet.data() + sizeof ip + sizeof udp, payload.data(), payload.size());
        sockaddr_ll where{};
        where.sll_family = AF_PACKET;
        where.sll_protocol = htons(ETH_P_IP);
        where.sll_ifindex = ifindex;
        where.sll_halen = ETH_ALEN;
        std::memcpy(where.sll_addr, request.ifr_hwaddr.sa_data, ETH_ALEN);
        ASSERT_EQ(::sendto(handle, packet.data(), packet.size(), 0,
                           reinterpret_cast<sockaddr*>(&where), sizeof where),
                  static_cast<ssize_t>(packet.size()))
            << std::strerror(errno);
    }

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
    int ifindex = 0;
};

class SharedSubnetTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(endpoint.Open(Port, Ignore, nullptr), 0); }

    UdpEndpoint endpoint;
};

// The kernel would send both cards' broadcasts by the first route, eth0's:
// each must leave by the card it names.
TEST_F(SharedSubnetTest, EachCardsSubnetBroadcastLeavesByThatCard)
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

// Both cards hold an address of one subnet; the kernel delivers either's
// datagrams alike, and only the arrival card tells them apart.
TEST_F(SharedSubnetTest, EachAnswerComesWithTheCardItArrivedOn)
{
    Arrivals arrivals;
    UdpEndpoint listening;
    ASSERT_EQ(listening.Open(Port, Arrivals::Record, &arrivals), 0);
    ASSERT_EQ(listening.SendTo("ask", 3, SubnetBroadcast, ::if_nametoindex("eth0")), 0);
    const std::uint16_t port = listening.LocalPort();
    ASSERT_NE(port, 0);
    Tap taps[] = {Tap("tap0"), Tap("tap1")};
    taps[1].Inject("eth1", 0x0ADC0002u, port, "to eth1");
    taps[0].Inject("eth0", 0x0ADC0001u, port, "to eth0");
    taps[1].Inject("eth1", 0x0ADC0001u, port, "to eth0's address on eth1");
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"to eth1", ::if_nametoindex("eth1")},
        {"to eth0", ::if_nametoindex("eth0")},
        {"to eth0's address on eth1", ::if_nametoindex("eth1")},
    };
    EXPECT_EQ(arrivals.WaitFor(expected.size()), expected);
    listening.Close();
}

// Datagrams for hosts that never answer ARP wait in the kernel for seconds
// and fill the socket's send buffer; a sweep of the /22 then must not wait
// for room: the sends that find no room fail at once instead.
TEST_F(SharedSubnetTest, ASweepOfHostsThatNeverAnswerARPDoesNotBlock)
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
