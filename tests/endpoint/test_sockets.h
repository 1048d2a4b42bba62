#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
#else
#include <netinet/in.h>
#endif

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;
using Milliseconds = std::chrono::milliseconds;

// True when loopback is the only interface: the tests send broadcasts and
// must never do so on the machine's own network.
bool InPrivateNetwork();

// The interface index of loopback, 0 when the system names none.
std::uint32_t LoopbackIndex();

// A peer of the endpoint: a UDP socket bound to address:0 that also learns
// the destination address of every datagram (IP_PKTINFO). On Windows it
// holds a share of Winsock while it lives.
class Listener {
public:
    struct Datagram {
        Bytes bytes;
        sockaddr_in source{};
        std::string destination;
    };

    explicit Listener(const char* address);
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener();

    std::int32_t Port() const { return port; }
    std::optional<Datagram> Receive(Milliseconds timeout);
    void Answer(const Datagram& request, const Bytes& bytes);

private:
#ifdef _WIN32
    SOCKET handle = INVALID_SOCKET;
    LPFN_WSARECVMSG receiveMessage = nullptr;
#else
    int handle = -1;
#endif
    std::int32_t port = 0;
};

// Collects what the endpoint hands to its handler and its empty notice.
class Recorder {
public:
    static void Record(void* context, const std::uint8_t* bytes, std::size_t count,
                       std::uint32_t sender, std::uint32_t arrival);
    static void RecordEmpty(void* context, std::uint32_t sender);

    bool WaitFor(std::size_t count, Milliseconds timeout);
    std::vector<Bytes> Datagrams();
    std::vector<std::uint32_t> Senders();
    std::vector<std::uint32_t> Arrivals();
    std::vector<std::uint32_t> EmptySenders();

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Bytes> datagrams;
    std::vector<std::uint32_t> senders;
    std::vector<std::uint32_t> arrivals;
    std::vector<std::uint32_t> emptySenders;
};

// Sends standard output to a file for as long as it lives, so the
// endpoint's trace lines can be read back.
class StdoutCapture {
public:
    StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    ~StdoutCapture();

    // Complete lines written so far, without the CR that Windows adds.
    // Lines other than the endpoint's trace (a test failure, say) are
    // passed on to the real output at the end.
    std::vector<std::string> Lines();
    // Polls until a line equal to line has been written.
    bool WaitForLine(const std::string& line, Milliseconds timeout);

private:
    int saved = -1;
    std::string path;
};

std::size_t Count(const std::vector<std::string>& lines, const std::string& line);

// Every test that sends starts here.
class PrivateNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InPrivateNetwork())
            << "run in a private network namespace: these tests send broadcasts";
    }
};
