// Checks the Winsock endpoint with MinGW alone, under wine: no test
// framework, one check macro, and a count at the end.
#include "net/send_error.h"
#include "net/udp_endpoint_win32.h"

#include <mswsock.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
// Upper limit for waits that are expected to succeed. Each wait ends as soon as its event comes,
// so a good run doesn't spend this time. It must stay well above the roughly 600 ms a Close may
// take, because TimedClose ends the run after it.
constexpr Milliseconds Patience(2000);
const char* const TracePath = "endpoint-trace.txt";
// Compared with whole trace lines, so it must match the endpoint's print exactly. A time-out and a
// real error give the same line.
const std::string IdleLine = "recvfrom returned -1";

// Plain ints are enough, because checks run only on the thread that runs main, not in the handlers
// or in TimedClose's helper thread.
int passed = 0;
int failed = 0;
int skipped = 0;
const char* currentTest = "";

// A macro, so that the condition's text and the caller's line reach the report. A failed check
// doesn't end the test, so later code must cope with missing results. Commas inside bare braces
// would split the macro's argument, which is why expected lists are wrapped in parentheses.
#define CHECK(condition) Check((condition), #condition, __LINE__)

void Check(bool ok, const char* text, int line)
{
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::fprintf(stderr, "%s: line %d: failed: %s\n", currentTest, line, text);
}

Milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
}

// Each byte is i * 7 + 1 modulo 256: 1, 8, 15, and at i = 37 the sum 260 wraps to 4. The values
// repeat only after 256 bytes, so a shifted, cut or reordered payload doesn't compare equal.
Bytes Pattern(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// The endpoint prints to standard output, which goes to a file for the
// whole run; a test reads the lines written since its mark.
std::vector<std::string> TraceLines()
{
    // Output to a file is buffered; without the flush, lines already printed could be missing from
    // what is read back.
    std::fflush(stdout);
    std::ifstream file(TracePath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a newline counts as a line, so a half-written last line is left out until
    // a later call.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        // The file is read as binary, so the carriage return that Windows text output puts before
        // each newline is still there. Left in, it would make every comparison with an expected
        // line fail.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The mark is a line count taken earlier with TraceLines().size(). How many idle lines appear
// depends on timing, so tests that compare the exact list leave them out, and tests that measure
// them ask for them.
std::vector<std::string> TraceSince(std::size_t mark, bool withIdleLines)
{
    const std::vector<std::string> all = TraceLines();
    std::vector<std::string> lines;
    for (std::size_t i = mark; i < all.size(); ++i)
        if (withIdleLines || all[i] != IdleLine)
            lines.push_back(all[i]);
    return lines;
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    std::size_t count = 0;
    for (const std::string& l : lines)
        count += l == line ? 1 : 0;
    return count;
}

// Collects what the endpoint hands over, with itself as the context pointer. The callbacks run
// while the test thread reads, so all access goes through the lock and the getters return copies.
// Tests declare it before the endpoint, so that it is destroyed after it.
class Recorder {
public:
    static void Record(void* context, const std::uint8_t* bytes, std::size_t count,
                       std::uint32_t sender)
    {
        auto* self = static_cast<Recorder*>(context);
        {
            std::lock_guard<std::mutex> guard(self->lock);
            // The bytes are copied during the call, so nothing here depends on the caller's buffer
            // once Record returns.
            self->datagrams.emplace_back(bytes, bytes + count);
            self->senders.push_back(sender);
        }
        self->arrived.notify_all();
    }

    // Wakes nobody, because WaitFor counts only datagrams with content. A test that needs these
    // senders waits for a later non-empty datagram and closes the endpoint first.
    static void RecordEmpty(void* context, std::uint32_t sender)
    {
        auto* self = static_cast<Recorder*>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        self->emptySenders.push_back(sender);
    }

    // Counts every datagram since the Recorder was made, not since the last call, so a loop must
    // raise the count each round. Returns at once if enough are already there, and false when the
    // time runs out.
    bool WaitFor(std::size_t count, Milliseconds timeout)
    {
        std::unique_lock<std::mutex> guard(lock);
        return arrived.wait_for(guard, timeout, [&] { return datagrams.size() >= count; });
    }

    std::vector<Bytes> Datagrams()
    {
        std::lock_guard<std::mutex> guard(lock);
        return datagrams;
    }

    std::vector<std::uint32_t> Senders()
    {
        std::lock_guard<std::mutex> guard(lock);
        return senders;
    }

    std::vector<std::uint32_t> EmptySenders()
    {
        std::lock_guard<std::mutex> guard(lock);
        return emptySenders;
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<Bytes> datagrams;
    std::vector<std::uint32_t> senders;
    std::vector<std::uint32_t> emptySenders;
};

// Atomic because the handler may run on another thread. It is not reset between tests, so a check
// for zero also covers the calls of earlier ones.
std::atomic<int> strayCalls{0};

void CountStray(void*, const std::uint8_t*, std::size_t, std::uint32_t)
{
    ++strayCalls;
}

// A peer bound to address:0 that learns each datagram's destination.
class Listener {
public:
    struct Datagram {
        Bytes bytes;
        sockaddr_in source{};
        std::string destination;
    };

    explicit Listener(const char* address)
    {
        handle = ::socket(AF_INET, SOCK_DGRAM, 0);
        // Makes each receive carry the destination address as a control message, which plain
        // recvfrom has no way to return.
        const DWORD on = 1;
        ::setsockopt(handle, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &local.sin_addr);
        ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        // The bind asked for port 0, so the system chose one; reading it back is the only way to
        // learn which port the endpoint must be opened with.
        int length = sizeof local;
        ::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length);
        port = ntohs(local.sin_port);
        // WSARecvMsg is a Winsock extension that is reached through a pointer, asked for at run
        // time by this GUID. If that fails the pointer stays null and Receive returns nothing.
        GUID id = WSAID_WSARECVMSG;
        DWORD returned = 0;
        ::WSAIoctl(handle, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &receiveMessage,
                   sizeof receiveMessage, &returned, nullptr, nullptr);
        if (port == 0 || receiveMessage == nullptr)
            std::fprintf(stderr, "listener on %s not ready (error %d)\n", address, ::WSAGetLastError());
    }
    // A copy would share the socket handle, and both destructors would close it.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() { ::closesocket(handle); }

    std::int32_t Port() const { return port; }

    std::optional<Datagram> Receive(Milliseconds timeout)
    {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(handle, &readable);
        // Splits the time into whole seconds and remaining microseconds: 1500 ms becomes 1 s and
        // 500000 us. A time-out of 0 only polls, which tests use to show that nothing has arrived.
        timeval wait{static_cast<long>(timeout.count() / 1000),
                     static_cast<long>(timeout.count() % 1000 * 1000)};
        if (::select(0, &readable, nullptr, nullptr, &wait) != 1 || receiveMessage == nullptr)
            return std::nullopt;

        Datagram datagram;
        // More than the 65507 bytes a UDP datagram over IPv4 can carry, so none is cut off. The
        // buffer shrinks to the received size afterwards, and an empty datagram leaves it empty.
        datagram.bytes.resize(65536);
        WSABUF data{static_cast<ULONG>(datagram.bytes.size()),
                    reinterpret_cast<char*>(datagram.bytes.data())};
        // Room for exactly one packet-info message, aligned because the Winsock macros read
        // headers directly from this array.
        alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
        WSAMSG message{};
        message.name = reinterpret_cast<sockaddr*>(&datagram.source);
        message.namelen = sizeof datagram.source;
        message.lpBuffers = &data;
        message.dwBufferCount = 1;
        message.Control = WSABUF{sizeof control, control};
        DWORD received = 0;
        if (receiveMessage(handle, &message, &received, nullptr, nullptr) != 0)
            return std::nullopt;
        datagram.bytes.resize(received);
        // Looks for the packet info among the control messages. If there is none, destination
        // stays empty and a comparison with an expected address fails.
        for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c != nullptr;
             c = WSA_CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                const auto* info = reinterpret_cast<const IN_PKTINFO*>(WSA_CMSG_DATA(c));
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &info->ipi_addr, text, sizeof text);
                datagram.destination = text;
            }
        }
        return datagram;
    }

    // Sends from this Listener's own port to the request's source. The request may have been
    // received by another Listener, which lets a second peer write to the same endpoint. Empty
    // bytes go out as a datagram of length 0.
    void Answer(const Datagram& request, const Bytes& bytes)
    {
        ::sendto(handle, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                 0, reinterpret_cast<const sockaddr*>(&request.source), sizeof request.source);
    }

private:
    SOCKET handle = INVALID_SOCKET;
    std::int32_t port = 0;
    LPFN_WSARECVMSG receiveMessage = nullptr;
};

// The endpoint has a local port only after its first send: the peer
// answers to where this request came from.
Listener::Datagram Request(UdpEndpointWin32& endpoint, Listener& peer)
{
    CHECK(endpoint.Send("ask", 3, "127.0.0.1") == 0);
    const std::optional<Listener::Datagram> request = peer.Receive(Patience);
    CHECK(request.has_value());
    // Without a request the test goes on with an empty one; the check above has already recorded
    // the failure.
    return request.value_or(Listener::Datagram{});
}

// A Close that never returns would hang the run; end it instead.
Milliseconds TimedClose(UdpEndpointWin32& endpoint)
{
    const Clock::time_point start = Clock::now();
    std::mutex lock;
    std::condition_variable finished;
    bool closed = false;
    // Close runs on a helper thread so that this one can stop waiting for it; a direct call could
    // not be given a time limit.
    std::thread closer([&] {
        endpoint.Close();
        std::lock_guard<std::mutex> guard(lock);
        closed = true;
        finished.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock);
    if (!finished.wait_for(guard, Patience, [&] { return closed; })) {
        std::fprintf(stderr, "%s: Close did not return\n", currentTest);
        // A stuck helper can't be joined, and it holds references to the locals here, so returning
        // is not possible. _Exit ends the process without running destructors that might wait as
        // well.
        std::_Exit(1);
    }
    guard.unlock();
    // The join makes sure the helper has finished with lock and finished before they go out of
    // scope.
    closer.join();
    return Since(start);
}

// Runs before the program starts Winsock for its own sockets.
void WinsockIsStartedByTheFirstOpenAndCleanedUpAfterTheLast()
{
    // The main program must not have called WSAStartup yet: its own reference would keep Winsock
    // alive, and the final socket call would succeed whatever the endpoints did.
    UdpEndpointWin32 first{&PrintReceiveTrace};
    UdpEndpointWin32 second{&PrintReceiveTrace};
    UdpEndpointWin32 neverOpened{&PrintReceiveTrace};
    CHECK(first.Open(9, CountStray, nullptr) == 0);
    CHECK(second.Open(9, CountStray, nullptr) == 0);
    second.Close();
    // Closing an endpoint that was never opened must not give up a Winsock reference that it never
    // took; the send through first would fail if it did.
    neverOpened.Close();
    CHECK(first.Send("x", 1, nullptr) == 0);
    first.Close();
    // With the last endpoint closed, Winsock should be gone, and WSANOTINITIALISED is the error
    // that proves it.
    const SOCKET after = ::socket(AF_INET, SOCK_DGRAM, 0);
    CHECK(after == INVALID_SOCKET && ::WSAGetLastError() == WSANOTINITIALISED);
    if (after != INVALID_SOCKET)
        ::closesocket(after);
}

void SecondOpenKeepsFirstPortHandlerAndContext()
{
    Recorder recorder;
    Recorder other;
    Listener first("127.0.0.1");
    Listener second("127.0.0.1");
    UdpEndpointWin32 endpoint{&PrintReceiveTrace};
    CHECK(endpoint.Open(first.Port(), Recorder::Record, &recorder) == 0);
    // The second Open reports success but must change nothing. A switched port would send the
    // request to second, a switched handler would raise strayCalls, and a switched context would
    // leave recorder empty.
    CHECK(endpoint.Open(second.Port(), CountStray, &other) == 0);
    first.Answer(Request(endpoint, first), {'o', 'k'});
    CHECK(recorder.WaitFor(1, Patience));
    endpoint.Close();
    CHECK(!second.Receive(Milliseconds(0)));
    CHECK(recorder.Datagrams() == std::vector<Bytes>{(Bytes{'o', 'k'})});
    CHECK(other.Datagrams().empty());
    CHECK(strayCalls == 0);
}

void SendReachesTheAddressAtTheOpenedPort()
{
    struct Case {
        const char* address;
        const char* destination;
    };
    const Case cases[] = {
        {nullptr, "255.255.255.255"},
        {"127.0.0.1", "127.0.0.1"},
        {"127.0.0.2", "127.0.0.2"},
    };
    Recorder recorder;
    Listener peer("0.0.0.0");
    UdpEndpointWin32 endpoint{&PrintReceiveTrace};
    CHECK(endpoint.Open(peer.Port(), Recorder::Record, &recorder) == 0);
    const Bytes payload = Pattern(300);
    for (const Case& c : cases) {
        CHECK(endpoint.Send(payload.data(), payload.size(), c.address) == 0);
        const std::optional<Listener::Datagram> got = peer.Receive(Patience);
        CHECK(got && got->destination == c.destination && got->bytes == payload);
        if (got && got->destination != c.destination)
            std::fprintf(stderr, "  sent to %s, arrived at %s\n", c.destination, got->destination.c_str());
    }
}

void SendToTakesTheAddressInHostOrder()
{
    struct Case {
        std::uint32_t address;
        const char* destination;
    };
    // The highest byte is the first part of the address: 0x7F010203 is 127, 1, 2, 3. With four
    // different bytes, a missing or doubled byte swap can't go unnoticed, while 0xFFFFFFFF reads
    // the same both ways.
    const Case cases[] = {
        {0xFFFFFFFFu, "255.255.255.255"},
        {0x7F000002u, "127.0.0.2"},
        {0x7F010203u, "127.1.2.3"},
    };
    Recorder recorder;
    Listener peer("0.0.0.0");
    UdpEndpointWin32 endpoint;
    CHECK(endpoint.Open(peer.Port(), Recorder::Record, &recorder) == 0);
    const Bytes payload = Pattern(78);
    for (const Case& c : cases) {
        CHECK(endpoint.SendTo(payload.data(), payload.size(), c.address) == 0);
        const std::optional<Listener::Datagram> got = peer.Receive(Patience);
        CHECK(got && got->destination == c.destination && got->bytes == payload);
        if (got && got->destination != c.destination)
            std::fprintf(stderr, "  sent to %s, arrived at %s\n", c.destination, got->destination.c_str());
    }
}

void NothingIsSentForNoBytesForNoAddressOrWhenClosed()
{
    struct Case {
        std::uint64_t length;
        const char* address;
        std::int32_t result;
    };
    // A length of 0 succeeds without sending, with or without an address. With 4 bytes to send,
    // text that is not exactly four parts from 0 to 255 gives -1: a host name, three parts, a part
    // of 256, or a trailing space.
    const Case cases[] = {
        {0, nullptr, 0},       {0, "127.0.0.1", 0},  {4, "", -1},           {4, "host", -1},
        {4, "1.2.3", -1},      {4, "256.0.0.1", -1}, {4, "127.0.0.1 ", -1},
    };
    Recorder recorder;
    Listener peer("0.0.0.0");
    UdpEndpointWin32 endpoint{&PrintReceiveTrace};
    CHECK(endpoint.Open(peer.Port(), Recorder::Record, &recorder) == 0);
    for (const Case& c : cases)
        CHECK(endpoint.Send("data", c.length, c.address) == c.result);
    // Loopback delivers in order: if anything went out, it comes first.
    CHECK(endpoint.Send("last", 4, "127.0.0.1") == 0);
    const std::optional<Listener::Datagram> first = peer.Receive(Patience);
    CHECK(first && first->bytes == (Bytes{'l', 'a', 's', 't'}));

    endpoint.Close();
    CHECK(endpoint.Send("x", 1, nullptr) < 0);
    CHECK(endpoint.Send("x", 1, "127.0.0.1") < 0);
    CHECK(!peer.Receive(Milliseconds(0)));
}

void EachDatagramIsPrintedAndHandedOverOnce()
{
    // Bytes{0} is one byte of value zero, not an empty vector. 65507 is the largest UDP payload
    // over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
    const std::vector<Bytes> answers = {Bytes{0}, Pattern(200), Pattern(65507)};
    Recorder recorder;
    Listener peer("127.0.0.1");
    UdpEndpointWin32 endpoint{&PrintReceiveTrace};
    const std::size_t mark = TraceLines().size();
    CHECK(endpoint.Open(peer.Port(), Recorder::Record, &recorder) == 0);
    const Listener::Datagram request = Request(endpoint, peer);
    for (const Bytes& answer : answers)
        peer.Answer(request, answer);
    CHECK(recorder.WaitFor(answers.size(), Patience));
    // Closing before the trace is read means the receiver adds no more lines while they are
    // compared.
    endpoint.Close();
    CHECK(recorder.Datagrams() == answers);
    CHECK(TraceSince(mark, false) == (std::vector<std::string>{"recvfrom returned 1",
                                                               "recvfrom returned 200",
                                                               "recvfrom returned 65507"}));
}

void AnEmptyDatagramDoesNotEndReceiving()
{
    Recorder recorder;
    Listener peer("127.0.0.1");
    UdpEndpointWin32 endpoint{&PrintReceiveTrace};
    const std::size_t mark = TraceLines().size();
    CHECK(endpoint.Open(peer.Port(), Recorder::Record, &recorder) == 0);
    const Listener::Datagram request = Request(endpoint, peer);
    // recvfrom returns 0 for this one, which on a datagram socket is a valid receive and not the
    // end of a stream. It goes to the trace but not to the handler, so the wait below is for one
    // datagram, not two.
    peer.Answer(request, {});
    peer.Answer(request, {'l', 'a', 't', 'e', 'r'});
    CHECK(recorder.WaitFor(1, Patience));
    endpoint.Close();
    CHECK(recorder.Datagrams() == std::vector<Bytes>{(Bytes{'l', 'a', 't', 'e', 'r'})});
    CHECK(TraceSince(mark, false)
          == (std::vector<std::string>{"recvfrom returned 0", "recvfrom returned 5"}));
}

// The handler and the notice of empty datagrams learn who sent each, in
// host byte order; the local port is the one the peers saw the request come
// from. Wine binds only to a card's own address, so both peers share
// 127.0.0.1 here; the Linux test tells two senders apart.
void EachDatagramComesWithItsSenderAndTheLocalPortIsKnown()
{
    Recorder recorder;
    Listener first("127.0.0.1");
    Listener second("127.0.0.1");
    UdpEndpointWin32 endpoint;
    CHECK(endpoint.LocalPort() == 0);
    CHECK(endpoint.Open(first.Port(), Recorder::Record, &recorder, Recorder::RecordEmpty) == 0);
    // Opening alone doesn't give a port; the first send does, and Close takes it back to 0.
    CHECK(endpoint.LocalPort() == 0);
    const Listener::Datagram request = Request(endpoint, first);
    CHECK(endpoint.LocalPort() == ntohs(request.source.sin_port));
    CHECK(endpoint.LocalPort() != 0);

    first.Answer(request, {'a'});
    second.Answer(request, {});
    second.Answer(request, {'b'});
    CHECK(recorder.WaitFor(2, Patience));
    endpoint.Close();
    CHECK(endpoint.LocalPort() == 0);
    CHECK(recorder.Datagrams() == (std::vector<Bytes>{Bytes{'a'}, Bytes{'b'}}));
    CHECK(recorder.Senders() == (std::vector<std::uint32_t>{0x7F000001u, 0x7F000001u}));
    CHECK(recorder.EmptySenders() == std::vector<std::uint32_t>{0x7F000001u});
}

// Winsock's errors in the words a report shows, the same as on Linux.
void SendErrorsReadInWords()
{
    Listener peer("127.0.0.1");
    UdpEndpointWin32 endpoint;
    CHECK(endpoint.Open(peer.Port(), Recorder::Record, nullptr) == 0);
    // Only loopback here: no route leads to 10.9.9.9.
    const std::int32_t result = endpoint.SendTo("ask", 3, 0x0A090909u);
    // A failed send returns the Winsock code negated, and SendErrorText takes it in that form. The
    // plain -1 is no Winsock code and has its own words; an unknown code is shown by its number
    // without the sign.
    CHECK(result == -WSAENETUNREACH);
    CHECK(SendErrorText(result) == "Network is unreachable");
    CHECK(SendNetworkUnreachable(result));
    endpoint.Close();
    CHECK(SendErrorText(0).empty());
    CHECK(SendErrorText(-WSAEACCES) == "Permission denied");
    CHECK(SendErrorText(-1) == "not sent");
    CHECK(SendErrorText(-12345) == "Winsock error 12345");
}

// 500 ms receive time-out plus the 100 ms pause; neither ends receiving.
void IdleLinesComeEvery600MsAndReceivingGoesOn()
{
    Recorder recorder;
    Listener peer("127.0.0.1");
    UdpEndpointWin32 endpoint{&PrintReceiveTrace};
    CHECK(endpoint.Open(peer.Port(), Recorder::Record, &recorder) == 0);
    const Listener::Datagram request = Request(endpoint, peer);
    // Taken after the request, because receives before the first send fail at once and would make
    // the period look shorter.
    const std::size_t mark = TraceLines().size();

    std::vector<Clock::time_point> seen;
    // Four lines at 600 ms take about 2400 ms; the rest is slack for a slow machine.
    const Clock::time_point deadline = Clock::now() + Milliseconds(3500);
    while (seen.size() < 4 && Clock::now() < deadline) {
        const std::size_t count = Count(TraceSince(mark, true), IdleLine);
        while (seen.size() < count)
            seen.push_back(Clock::now());
        std::this_thread::sleep_for(Milliseconds(5));
    }
    CHECK(seen.size() == 4);
    if (seen.size() == 4) {
        // Four lines span three periods: seen at 600, 1200, 1800 and 2400 ms, they give 1800 / 3 =
        // 600. The lower bound of 560 catches a lost pause, which would leave about 500.
        const auto period = std::chrono::duration_cast<Milliseconds>(seen.back() - seen.front()) / 3;
        CHECK(period >= Milliseconds(560) && period <= Milliseconds(900));
        std::fprintf(stderr, "  idle line every %lld ms\n", static_cast<long long>(period.count()));
    }
    peer.Answer(request, {'l', 'a', 't', 'e'});
    CHECK(recorder.WaitFor(1, Patience));
    endpoint.Close();
}

// Close may find the receiver waiting in recvfrom or in its pause; before
// any send, recvfrom fails at once on the socket without a local port.
void CloseReturnsWithinAbout600Ms()
{
    // Spread over the 600 ms cycle, so that Close meets the receiver at different points. The same
    // endpoint is opened again each round, which also shows that Close leaves it reusable.
    const Milliseconds delays[] = {Milliseconds(0), Milliseconds(300), Milliseconds(550)};
    Recorder recorder;
    Listener peer("127.0.0.1");
    UdpEndpointWin32 endpoint{&PrintReceiveTrace};
    for (const Milliseconds delay : delays) {
        CHECK(endpoint.Open(peer.Port(), Recorder::Record, &recorder) == 0);
        Request(endpoint, peer);
        std::this_thread::sleep_for(delay);
        const Milliseconds took = TimedClose(endpoint);
        CHECK(took < Milliseconds(1000));
        std::fprintf(stderr, "  Close %lld ms after the first send took %lld ms\n",
                     static_cast<long long>(delay.count()), static_cast<long long>(took.count()));
    }
    // No request this time, so the receiver is in its loop of immediate failures and pauses when
    // Close comes.
    CHECK(endpoint.Open(peer.Port(), Recorder::Record, &recorder) == 0);
    std::this_thread::sleep_for(Milliseconds(250));
    CHECK(TimedClose(endpoint) < Milliseconds(1000));
}

// Whether recvfrom here reports an ICMP port-unreachable at all, on a
// socket of its own without the endpoint's mend. Windows does; wine on
// Linux does not, and then the mend cannot be seen at work.
bool PortUnreachableIsReported(std::int32_t port)
{
    const SOCKET probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Bounds the wait where nothing is reported: recvfrom then fails with a time-out instead of
    // WSAECONNRESET, and the function returns false.
    const DWORD timeout = 300;
    ::setsockopt(probe, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                 sizeof timeout);
    sockaddr_in nobody{};
    nobody.sin_family = AF_INET;
    nobody.sin_port = htons(static_cast<u_short>(port));
    ::inet_pton(AF_INET, "127.0.0.2", &nobody.sin_addr);
    ::sendto(probe, "x", 1, 0, reinterpret_cast<const sockaddr*>(&nobody), sizeof nobody);
    char byte;
    const int received = ::recvfrom(probe, &byte, 1, 0, nullptr, nullptr);
    // Read before closesocket, which may overwrite the thread's last error.
    const int error = ::WSAGetLastError();
    ::closesocket(probe);
    return received == SOCKET_ERROR && error == WSAECONNRESET;
}

// A port-unreachable from an address where nothing listens must not fail
// recvfrom with WSAECONNRESET: each failure costs a 100 ms pause during
// which the answers of real cameras wait.
void PortUnreachableDoesNotDelayAnswers()
{
    Recorder recorder;
    Listener responder("127.0.0.1");
    const bool reported = PortUnreachableIsReported(responder.Port());
    UdpEndpointWin32 endpoint{&PrintReceiveTrace};
    CHECK(endpoint.Open(responder.Port(), Recorder::Record, &recorder) == 0);
    // A warm-up round: it gives the endpoint its local port and gets it past the failures before
    // the first send. Its answer stays in the recorder, which is why round n waits for n + 1
    // datagrams and the total is 21.
    responder.Answer(Request(endpoint, responder), {'w', 'a', 'r', 'm'});
    CHECK(recorder.WaitFor(1, Patience));
    const std::size_t mark = TraceLines().size();

    constexpr std::size_t Rounds = 20;
    Milliseconds slowest(0);
    for (std::size_t round = 1; round <= Rounds; ++round) {
        // Nothing is bound to 127.0.0.2 at this port (the responder is on
        // 127.0.0.1): the kernel answers at once with port-unreachable.
        CHECK(endpoint.Send("dead", 4, "127.0.0.2") == 0);
        const Clock::time_point asked = Clock::now();
        responder.Answer(Request(endpoint, responder), {'a', 'n', 's'});
        // One lost answer would make every later wait run out too, so the loop stops here and the
        // total below fails the test.
        if (!recorder.WaitFor(round + 1, Milliseconds(500)))
            break;
        const Milliseconds took = Since(asked);
        if (took > slowest)
            slowest = took;
        std::this_thread::sleep_for(Milliseconds(20));
    }
    // Counted before Close, whose wait may end in a time-out of its own.
    const std::size_t failures = Count(TraceSince(mark, true), IdleLine);
    endpoint.Close();
    CHECK(recorder.Datagrams().size() == Rounds + 1);
    std::fprintf(stderr, "  slowest answer: %lld ms, failed receives: %zu\n",
                 static_cast<long long>(slowest.count()), failures);
    // Where nothing is reported, the two checks below would pass without showing anything, so they
    // are counted as skipped.
    if (!reported) {
        ++skipped;
        std::fprintf(stderr, "  skipped: port-unreachable is not reported here, so the mend "
                             "cannot be seen at work\n");
        return;
    }
    // A single failed receive costs a 100 ms pause, so an answer held up by a full one can't stay
    // under 60 ms.
    CHECK(slowest < Milliseconds(60));
    CHECK(failures == 0);
}

// Compares the failure count before and after, since a test returns nothing. A test with a skipped
// part still prints ok.
void Run(const char* name, void (*test)())
{
    currentTest = name;
    const int failedBefore = failed;
    const Clock::time_point start = Clock::now();
    test();
    std::fprintf(stderr, "%s %s (%lld ms)\n", failed == failedBefore ? "ok  " : "FAIL", name,
                 static_cast<long long>(Since(start).count()));
}

} // namespace

#define RUN(test) Run(#test, test)

int main()
{
    // Most tests close without TimedClose; a Close that hangs ends the run.
    std::thread([] {
        // Detached, so it ends with the process when main returns first. Exit code 2 sets this
        // stop apart from failed checks, which end with 1.
        std::this_thread::sleep_for(std::chrono::seconds(90));
        std::fprintf(stderr, "%s: still running after 90 s\n", currentTest);
        std::_Exit(2);
    }).detach();
    // Must come before the first test, because tests read this file back. Reports go to stderr for
    // the same reason: on stdout they would mix with the endpoint's lines.
    if (std::freopen(TracePath, "w", stdout) == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", TracePath);
        return 1;
    }
    RUN(WinsockIsStartedByTheFirstOpenAndCleanedUpAfterTheLast);

    // Needed from here on because the Listeners and the probe make their own sockets, some of them
    // before any endpoint is open.
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    RUN(SecondOpenKeepsFirstPortHandlerAndContext);
    RUN(SendReachesTheAddressAtTheOpenedPort);
    RUN(SendToTakesTheAddressInHostOrder);
    RUN(NothingIsSentForNoBytesForNoAddressOrWhenClosed);
    RUN(EachDatagramIsPrintedAndHandedOverOnce);
    RUN(AnEmptyDatagramDoesNotEndReceiving);
    RUN(EachDatagramComesWithItsSenderAndTheLocalPortIsKnown);
    RUN(SendErrorsReadInWords);
    RUN(IdleLinesComeEvery600MsAndReceivingGoesOn);
    RUN(CloseReturnsWithinAbout600Ms);
    RUN(PortUnreachableDoesNotDelayAnswers);
    ::WSACleanup();

    if (skipped > 0)
        std::fprintf(stderr, "%d part(s) skipped\n", skipped);
    std::fprintf(stderr, "%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
