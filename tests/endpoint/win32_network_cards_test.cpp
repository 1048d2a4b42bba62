// Checks the Windows card list with MinGW alone, under wine, in the
// namespace that run_win32_cards_test.sh lays out: eth0 10.210.0.1/24 and
// eth1 10.211.0.5/22 (two ends of one veth pair), no route for
// 255.255.255.255. Midway it prints "add eth4" and waits for a card eth4
// 10.218.0.1/24, then "drop eth4" and waits for it to go.
#include "net/ipv4_address.h"
#include "net/network_cards.h"
#include "net/udp_endpoint.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int passed = 0;
int failed = 0;

#define CHECK(condition) Check((condition), #condition, __LINE__)

void Check(bool ok, const char* text, int line)
{
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::fprintf(stderr, "line %d: failed: %s\n", line, text);
}

std::vector<std::string> Cards()
{
    std::vector<std::string> lines;
    for (const NetworkCard& card : BroadcastCards())
        lines.push_back(card.name + " " + Ipv4Text(card.address) + "/"
                        + std::to_string(card.prefix) + " " + Ipv4Text(card.broadcast));
    std::sort(lines.begin(), lines.end());
    return lines;
}

void Show(const char* when, const std::vector<std::string>& cards)
{
    std::fprintf(stderr, "%s:", when);
    for (const std::string& card : cards)
        std::fprintf(stderr, " [%s]", card.c_str());
    std::fprintf(stderr, "\n");
}

bool CardsBecome(const std::vector<std::string>& expected)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::vector<std::string> now;
    while ((now = Cards()) != expected) {
        if (Clock::now() > deadline) {
            Show("cards seen", now);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A socket on 0.0.0.0:port, which gets the copy of each broadcast that the
// system hands to its own listeners; it tells who sent it.
class Listener {
public:
    Listener()
    {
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
    ~Listener() { ::closesocket(handle); }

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

} // namespace

int main()
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    const std::vector<std::string> two = {
        "eth0 10.210.0.1/24 10.210.0.255",
        "eth1 10.211.0.5/22 10.211.3.255",
    };
    const std::vector<std::string> first = Cards();
    Show("cards", first);
    CHECK(first == two);

    // Every card's broadcast goes out, from that card's address, where the
    // limited broadcast finds no route.
    {
        Listener listener;
        UdpEndpoint endpoint;
        CHECK(endpoint.Open(listener.Port(), NoHandler, nullptr) == 0);
        for (const NetworkCard& card : BroadcastCards()) {
            const std::string to = Ipv4Text(card.broadcast);
            const std::int32_t sent = endpoint.Send("ask", 3, to.c_str());
            const std::string from = listener.NextSender();
            std::fprintf(stderr, "to %s: %d, came from %s\n", to.c_str(), sent, from.c_str());
            CHECK(sent == 0);
            CHECK(from == Ipv4Text(card.address));
        }
        const std::int32_t limited = endpoint.Send("ask", 3, nullptr);
        std::fprintf(stderr, "to 255.255.255.255: %d\n", limited);
        CHECK(limited == -WSAENETUNREACH);
        endpoint.Close();
    }

    std::vector<std::string> three = two;
    three.push_back("eth4 10.218.0.1/24 10.218.0.255");
    std::printf("add eth4\n");
    std::fflush(stdout);
    CHECK(CardsBecome(three));
    std::printf("drop eth4\n");
    std::fflush(stdout);
    CHECK(CardsBecome(two));

    ::WSACleanup();
    std::fprintf(stderr, "%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
