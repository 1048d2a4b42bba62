// The endpoint on loopback, the same suite natively and, cross-built,
// under wine.
#include "net/send_error.h"
#include "net/udp_endpoint.h"
#include "test_sockets.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr Milliseconds Patience(2000);
const std::string IdleLine = "recvfrom returned -1";

#ifdef _WIN32
// Wine binds a socket only to a card's own address, so a second peer
// shares 127.0.0.1.
const char* const SecondPeer = "127.0.0.1";
constexpr std::uint32_t SecondSender = 0x7F000001u;
constexpr std::int32_t Unreachable = -WSAENETUNREACH;
#else
const char* const SecondPeer = "127.0.0.2";
constexpr std::uint32_t SecondSender = 0x7F000002u;
constexpr std::int32_t Unreachable = -ENETUNREACH;
#endif

std::atomic<int> strayCalls{0};

void CountStray(void*, const std::uint8_t*, std::size_t, std::uint32_t, std::uint32_t)
{
    ++strayCalls;
}

Bytes Pattern(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

Milliseconds Since(Clock::time_point start)
{
    return std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
}

std::vector<std::string> WithoutIdleLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line != IdleLine)
            kept.push_back(line);
    return kept;
}

// A Close that never returns would hang the whole binary; end it instead.
Milliseconds TimedClose(UdpEndpoint& endpoint)
{
    std::promise<void> closed;
    std::future<void> done = closed.get_future();
    const Clock::time_point start = Clock::now();
    std::thread closer([&] {
        endpoint.Close();
        closed.set_value();
    });
    if (done.wait_for(Patience) != std::future_status::ready) {
        std::fprintf(stderr, "Close did not return within %lld ms\n",
                     static_cast<long long>(Patience.count()));
        std::_Exit(1);
    }
    closer.join();
    return Since(start);
}

class EndpointTest : public PrivateNetworkTest {
protected:
    // The endpoint has a local port only after its first send: the peer
    // answers to where this request came from.
    Listener::Datagram Request(Listener& peer)
    {
        EXPECT_EQ(endpoint.Send("ask", 3, "127.0.0.1"), 0);
        std::optional<Listener::Datagram> request = peer.Receive(Patience);
        if (!request) {
            ADD_FAILURE() << "the request did not reach the peer";
            return {};
        }
        return *request;
    }

    // Declared first so that the endpoint, and its receive thread, end first.
    Recorder recorder;
    UdpEndpoint endpoint{&PrintReceiveTrace};
};

TEST_F(EndpointTest, SecondOpenKeepsFirstPortHandlerAndContext)
{
    Listener first("127.0.0.1");
    Listener second("127.0.0.1");
    Recorder other;
    ASSERT_EQ(endpoint.Open(first.Port(), Recorder::Record, &recorder), 0);
    EXPECT_EQ(endpoint.Open(second.Port(), CountStray, &other), 0);

    const Listener::Datagram request = Request(first);
    EXPECT_FALSE(second.Receive(Milliseconds(0)));
    first.Answer(request, {'o', 'k'});
    ASSERT_TRUE(recorder.WaitFor(1, Patience));
    endpoint.Close();

    EXPECT_EQ(recorder.Datagrams(), (std::vector<Bytes>{Bytes{'o', 'k'}}));
    EXPECT_TRUE(other.Datagrams().empty());
    EXPECT_EQ(strayCalls, 0);
}

TEST_F(EndpointTest, CloseOfAClosedEndpointLeavesOtherSocketsAlone)
{
    endpoint.Close();
    Listener peer("127.0.0.1");
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    endpoint.Close();
    // Gets the handle that the endpoint has just given back.
    Listener reused("127.0.0.1");
    endpoint.Close();

    ASSERT_EQ(endpoint.Open(reused.Port(), Recorder::Record, &recorder), 0);
    EXPECT_EQ(endpoint.Send("x", 1, "127.0.0.1"), 0);
    EXPECT_TRUE(reused.Receive(Patience));
}

#ifndef _WIN32
// No descriptor left while it lives, so the endpoint cannot get a socket.
class NoFreeDescriptor {
public:
    NoFreeDescriptor()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved{};
};

TEST_F(EndpointTest, CloseAfterAFailedOpenLetsTheNextOpenWork)
{
    Listener peer("127.0.0.1");
    {
        NoFreeDescriptor limit;
        EXPECT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), -1);
    }
    EXPECT_LT(TimedClose(endpoint), Milliseconds(100));

    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    peer.Answer(Request(peer), {'u', 'p'});
    EXPECT_TRUE(recorder.WaitFor(1, Patience));
}
#endif

#ifdef _WIN32
// No Listener lives here, so nothing else holds a share of Winsock.
TEST_F(EndpointTest, WinsockIsStartedByTheFirstOpenAndCleanedUpAfterTheLast)
{
    UdpEndpoint second;
    UdpEndpoint neverOpened;
    ASSERT_EQ(endpoint.Open(9, CountStray, nullptr), 0);
    ASSERT_EQ(second.Open(9, CountStray, nullptr), 0);
    second.Close();
    neverOpened.Close();
    EXPECT_EQ(endpoint.Send("x", 1, nullptr), 0);
    endpoint.Close();
    const SOCKET after = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int error = ::WSAGetLastError();
    if (after != INVALID_SOCKET)
        ::closesocket(after);
    EXPECT_EQ(after, INVALID_SOCKET);
    EXPECT_EQ(error, WSANOTINITIALISED);
}
#endif

TEST_F(EndpointTest, SendReachesTheAddressAtTheOpenedPort)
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
    Listener peer("0.0.0.0");
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    const Bytes payload = Pattern(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(endpoint.Send(payload.data(), payload.size(), c.address), 0);
        const std::optional<Listener::Datagram> got = peer.Receive(Patience);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->destination, c.destination);
        EXPECT_EQ(got->bytes, payload);
    }
}

// The card to leave by: naming loopback's index keeps the datagram on
// loopback; only the two-card namespace test can show a choice.
TEST_F(EndpointTest, SendToTakesTheAddressInHostOrderAndTheCardToLeaveBy)
{
    struct Case {
        std::uint32_t address;
        std::uint32_t via;
        const char* destination;
    };
    const std::uint32_t loopback = LoopbackIndex();
    ASSERT_NE(loopback, 0u);
    const Case cases[] = {
        {0xFFFFFFFFu, 0, "255.255.255.255"},
        {0x7F000002u, 0, "127.0.0.2"},
        {0x7F010203u, 0, "127.1.2.3"},
        {0xFFFFFFFFu, loopback, "255.255.255.255"},
        {0x7F000002u, loopback, "127.0.0.2"},
    };
    Listener peer("0.0.0.0");
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    const Bytes payload = Pattern(78);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " via " + std::to_string(c.via));
        EXPECT_EQ(endpoint.SendTo(payload.data(), payload.size(), c.address, c.via), 0);
        const std::optional<Listener::Datagram> got = peer.Receive(Patience);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->destination, c.destination);
        EXPECT_EQ(got->bytes, payload);
    }
}

TEST_F(EndpointTest, NothingIsSentForNoBytesOrForTextThatIsNoAddress)
{
    struct Case {
        std::uint64_t length;
        const char* address;
        std::int32_t result;
    };
    const Case cases[] = {
        {0, nullptr, 0},      {0, "127.0.0.1", 0},   {4, "", -1},           {4, "host", -1},
        {4, "1.2.3", -1},     {4, "256.0.0.1", -1},  {4, "127.0.0.1 ", -1}, {4, "127.0.0.01", -1},
    };
    Listener peer("0.0.0.0");
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    for (const Case& c : cases)
        EXPECT_EQ(endpoint.Send("data", c.length, c.address), c.result)
            << "length " << c.length << ", address \"" << (c.address ? c.address : "(null)") << '"';

    // Loopback delivers in order: if anything went out, it comes first.
    ASSERT_EQ(endpoint.Send("last", 4, "127.0.0.1"), 0);
    const std::optional<Listener::Datagram> first = peer.Receive(Patience);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes, (Bytes{'l', 'a', 's', 't'}));
}

TEST_F(EndpointTest, SendOnAClosedEndpointFails)
{
    Listener peer("0.0.0.0");
    EXPECT_LT(endpoint.Send("x", 1, nullptr), 0);
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    endpoint.Close();
    EXPECT_LT(endpoint.Send("x", 1, nullptr), 0);
    EXPECT_LT(endpoint.Send("x", 1, "127.0.0.1"), 0);
    EXPECT_FALSE(peer.Receive(Milliseconds(0)));
}

// The system's errors in the words a report shows, alike on every system.
TEST_F(EndpointTest, SendErrorsReadInWords)
{
    Listener peer("127.0.0.1");
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    // Only loopback here: no route leads to 10.9.9.9.
    const std::int32_t result = endpoint.SendTo("ask", 3, 0x0A090909u);
    EXPECT_EQ(result, Unreachable);
    EXPECT_EQ(SendErrorText(result), "Network is unreachable");
    EXPECT_TRUE(SendNetworkUnreachable(result));
    EXPECT_FALSE(IsWouldBlock(result));
    EXPECT_TRUE(SendErrorText(0).empty());
    // A card pulled out since the list was read: the send fails, in words.
    const std::int32_t gone = endpoint.SendTo("ask", 3, 0x7F000001u, 999);
    EXPECT_LT(gone, 0);
    EXPECT_FALSE(IsWouldBlock(gone));
#ifdef _WIN32
    EXPECT_FALSE(SendErrorText(gone).empty()); // wine: "Invalid argument"
#else
    EXPECT_EQ(SendErrorText(gone), "No such device");
#endif
#ifdef _WIN32
    EXPECT_TRUE(IsWouldBlock(-WSAEWOULDBLOCK));
    EXPECT_EQ(SendErrorText(-WSAEWOULDBLOCK), "Resource temporarily unavailable");
    EXPECT_EQ(SendErrorText(-WSAEACCES), "Permission denied");
    EXPECT_EQ(SendErrorText(-1), "not sent");
    EXPECT_EQ(SendErrorText(-12345), "Winsock error 12345");
#else
    EXPECT_TRUE(IsWouldBlock(-EWOULDBLOCK));
    EXPECT_EQ(SendErrorText(-EWOULDBLOCK), "Resource temporarily unavailable");
    EXPECT_EQ(SendErrorText(-EACCES), "Permission denied");
#endif
}

TEST_F(EndpointTest, EachDatagramIsPrintedAndHandedOverOnce)
{
    const std::vector<Bytes> answers = {Bytes{0}, Pattern(200), Pattern(65507)};
    Listener peer("127.0.0.1");
    StdoutCapture output;
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    const Listener::Datagram request = Request(peer);
    for (const Bytes& answer : answers)
        peer.Answer(request, answer);
    EXPECT_TRUE(recorder.WaitFor(answers.size(), Patience));
    endpoint.Close();

    const std::vector<Bytes> delivered = recorder.Datagrams();
    ASSERT_EQ(delivered.size(), answers.size());
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_TRUE(delivered[i] == answers[i]) << "datagram " << i << " of "
                                                << answers[i].size() << " bytes";
    EXPECT_EQ(WithoutIdleLines(output.Lines()),
              (std::vector<std::string>{"recvfrom returned 1", "recvfrom returned 200",
                                        "recvfrom returned 65507"}));
}

TEST_F(EndpointTest, AnEmptyDatagramDoesNotEndReceiving)
{
    Listener peer("127.0.0.1");
    StdoutCapture output;
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    const Listener::Datagram request = Request(peer);
    peer.Answer(request, {});
    peer.Answer(request, {'l', 'a', 't', 'e', 'r'});
    EXPECT_TRUE(recorder.WaitFor(1, Patience));
    endpoint.Close();

    EXPECT_EQ(recorder.Datagrams(), std::vector<Bytes>{(Bytes{'l', 'a', 't', 'e', 'r'})});
    EXPECT_EQ(WithoutIdleLines(output.Lines()),
              (std::vector<std::string>{"recvfrom returned 0", "recvfrom returned 5"}));
}

// The handler and the notice of empty datagrams learn who sent each, in
// host byte order, and the handler the card it came in on, here loopback;
// the local port is the one the peers saw the request come from.
TEST_F(EndpointTest, EachDatagramComesWithItsSenderAndCardAndTheLocalPortIsKnown)
{
    Listener first("127.0.0.1");
    Listener second(SecondPeer);
    EXPECT_EQ(endpoint.LocalPort(), 0);
    ASSERT_EQ(endpoint.Open(first.Port(), Recorder::Record, &recorder, Recorder::RecordEmpty), 0);
    EXPECT_EQ(endpoint.LocalPort(), 0); // no send yet: the system chose none
    const Listener::Datagram request = Request(first);
    EXPECT_EQ(endpoint.LocalPort(), ntohs(request.source.sin_port));
    EXPECT_NE(endpoint.LocalPort(), 0);

    first.Answer(request, {'a'});
    second.Answer(request, {});
    second.Answer(request, {'b'});
    ASSERT_TRUE(recorder.WaitFor(2, Patience));
    endpoint.Close();
    EXPECT_EQ(endpoint.LocalPort(), 0);

    EXPECT_EQ(recorder.Datagrams(), (std::vector<Bytes>{Bytes{'a'}, Bytes{'b'}}));
    EXPECT_EQ(recorder.Senders(), (std::vector<std::uint32_t>{0x7F000001u, SecondSender}));
    const std::uint32_t loopback = LoopbackIndex();
    EXPECT_NE(loopback, 0u);
    EXPECT_EQ(recorder.Arrivals(), (std::vector<std::uint32_t>{loopback, loopback}));
    EXPECT_EQ(recorder.EmptySenders(), std::vector<std::uint32_t>{SecondSender});
}

// Everything the receive thread hands on, in the order it did.
class HeldLog {
public:
    struct Event {
        Bytes bytes;
        std::uint32_t sender = 0;
        std::uint32_t arrival = 0; // 0 for an empty datagram's notice
        bool empty = false;
        std::size_t linesBefore = 0; // trace lines out when it was handed on
        bool operator==(const Event& other) const
        {
            return bytes == other.bytes && sender == other.sender && arrival == other.arrival
                && empty == other.empty;
        }
    };

    explicit HeldLog(StdoutCapture& output) : output(output) {}

    // The first datagram holds the receive thread until Release.
    static void Record(void* context, const std::uint8_t* bytes, std::size_t count,
                       std::uint32_t sender, std::uint32_t arrival)
    {
        auto& log = *static_cast<HeldLog*>(context);
        std::unique_lock<std::mutex> guard(log.lock);
        log.events.push_back(
            {Bytes(bytes, bytes + count), sender, arrival, false, log.TraceLines()});
        log.changed.notify_all();
        log.changed.wait(guard, [&] { return log.released; });
    }
    static void RecordEmpty(void* context, std::uint32_t sender)
    {
        auto& log = *static_cast<HeldLog*>(context);
        std::lock_guard<std::mutex> guard(log.lock);
        log.events.push_back({{}, sender, 0, true, log.TraceLines()});
        log.changed.notify_all();
    }

    bool WaitFor(std::size_t count, Milliseconds timeout)
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, timeout, [&] { return events.size() >= count; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }

private:
    std::size_t TraceLines() { return WithoutIdleLines(output.Lines()).size(); }

    StdoutCapture& output;
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::vector<Event> events;
};

// While the receive thread is busy with one answer, more than one read
// takes in queue up behind it: each is handed on alone, in the order it
// was sent, with its own sender and card, and each empty one reaches the
// notice in its place; each one's trace line is out before it is handed on.
TEST_F(EndpointTest, DatagramsQueuedTogetherAreHandedOnOneByOneInOrder)
{
    constexpr std::size_t Queued = 100;
    Listener first("127.0.0.1");
    Listener second(SecondPeer);
    StdoutCapture output;
    HeldLog log(output);
    ASSERT_EQ(endpoint.Open(first.Port(), &HeldLog::Record, &log, &HeldLog::RecordEmpty), 0);
    const Listener::Datagram request = Request(first);
    const std::uint32_t loopback = LoopbackIndex();
    std::vector<HeldLog::Event> sent = {{Bytes{'h', 'o', 'l', 'd'}, 0x7F000001u, loopback, false}};
    first.Answer(request, sent.front().bytes);
    ASSERT_TRUE(log.WaitFor(1, Patience));

    for (std::size_t i = 0; i < Queued; ++i) {
        const bool fromSecond = i % 3 == 1;
        const bool empty = i % 7 == 3;
        Bytes bytes;
        if (!empty)
            bytes = Pattern(1 + i % 5 * 300);
        if (!empty)
            bytes[0] = static_cast<std::uint8_t>(i);
        (fromSecond ? second : first).Answer(request, bytes);
        sent.push_back({bytes, fromSecond ? SecondSender : 0x7F000001u, empty ? 0 : loopback,
                        empty});
    }
    log.Release();
    EXPECT_TRUE(log.WaitFor(sent.size(), Patience));
    endpoint.Close();

    const std::vector<HeldLog::Event> got = log.Events();
    ASSERT_EQ(got.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(got[i] == sent[i]) << "datagram " << i << ": " << got[i].bytes.size()
                                       << " bytes from " << std::hex << got[i].sender;
        EXPECT_GT(got[i].linesBefore, i) << "datagram " << i << " handed on before its line";
    }
    EXPECT_EQ(WithoutIdleLines(output.Lines()).size(), sent.size());
}

// 500 ms receive time-out plus the 100 ms pause; neither ends receiving.
TEST_F(EndpointTest, WithoutTrafficTheIdleLineComesEvery600Ms)
{
    Listener peer("127.0.0.1");
    StdoutCapture output;
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    const Listener::Datagram request = Request(peer);

    std::vector<Clock::time_point> seen;
    const Clock::time_point deadline = Clock::now() + Milliseconds(3500);
    while (seen.size() < 4 && Clock::now() < deadline) {
        const std::size_t count = Count(output.Lines(), IdleLine);
        while (seen.size() < count)
            seen.push_back(Clock::now());
        std::this_thread::sleep_for(Milliseconds(5));
    }
    ASSERT_EQ(seen.size(), 4u);
    const auto period = std::chrono::duration_cast<Milliseconds>(seen.back() - seen.front()) / 3;
    EXPECT_GE(period.count(), 560);
    EXPECT_LE(period.count(), 900);
    EXPECT_TRUE(recorder.Datagrams().empty());

    peer.Answer(request, {'l', 'a', 't', 'e'});
    EXPECT_TRUE(recorder.WaitFor(1, Patience));
    endpoint.Close();
}

// Close may find the receiver waiting for a datagram or in its pause;
// before any send the socket has no local port. A waiting receiver is
// woken: Close does not wait for the time-out, except on Winsock for a
// socket without a port, which cannot be sent its wake.
TEST_F(EndpointTest, CloseReturnsWithinAbout600Ms)
{
    constexpr Milliseconds Waiting(100);
#ifdef _WIN32
    constexpr bool WokenWithoutPort = false;
#else
    constexpr bool WokenWithoutPort = true;
#endif
    struct Case {
        Milliseconds delay;
        bool sent;
        bool flooded = false; // answers keep coming until Close has returned
    };
    const Case cases[] = {
        {Milliseconds(0), true},
        {Milliseconds(300), true},
        {Milliseconds(550), true},
        {Milliseconds(250), false},
        {Milliseconds(300), true, true},
    };
    Listener peer("127.0.0.1");
    StdoutCapture output;
    for (const Case& c : cases) {
        SCOPED_TRACE("Close " + std::to_string(c.delay.count()) + " ms after "
                     + (c.sent ? "the first send" : "an Open without sends")
                     + (c.flooded ? ", in a flood" : ""));
        strayCalls = 0;
        ASSERT_EQ(endpoint.Open(peer.Port(), c.flooded ? CountStray : Recorder::Record,
                                &recorder),
                  0);
        std::atomic<bool> closed{false};
        std::thread flood;
        if (c.sent) {
            const Listener::Datagram request = Request(peer);
            if (c.flooded) {
                flood = std::thread([&, request] {
                    const Bytes answer = Pattern(200);
                    while (!closed)
                        peer.Answer(request, answer);
                });
            }
        }
        std::this_thread::sleep_for(c.delay);
        const int before = strayCalls;
        const Milliseconds took = TimedClose(endpoint);
        closed = true;
        if (flood.joinable())
            flood.join();
        if (c.flooded) {
            EXPECT_GT(before, 0) << "the flood never reached the handler";
        }
        // In the pause the receiver is not waiting; it ends after it.
        const bool woken = c.delay < Milliseconds(500) && (c.sent || WokenWithoutPort);
        EXPECT_LT(took, woken ? Waiting : Milliseconds(1000));
    }
}

// Whether a receive here reports an ICMP port-unreachable at all, on a
// socket of its own without the endpoint's mend. Windows does; Linux and
// wine on Linux do not, and then the mend cannot be seen at work.
bool PortUnreachableIsReported(std::int32_t port)
{
#ifdef _WIN32
    const SOCKET probe = ::socket(AF_INET, SOCK_DGRAM, 0);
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
    const int error = ::WSAGetLastError();
    ::closesocket(probe);
    return received == SOCKET_ERROR && error == WSAECONNRESET;
#else
    (void)port;
    return false;
#endif
}

// A port-unreachable from an address where nothing listens must not fail
// the receive: each failure costs a 100 ms pause during which the answers
// of real cameras wait.
TEST_F(EndpointTest, PortUnreachableDoesNotDelayAnswers)
{
    Listener responder("127.0.0.1");
    const bool reported = PortUnreachableIsReported(responder.Port());
    StdoutCapture output;
    ASSERT_EQ(endpoint.Open(responder.Port(), Recorder::Record, &recorder), 0);
    responder.Answer(Request(responder), {'w', 'a', 'r', 'm'});
    ASSERT_TRUE(recorder.WaitFor(1, Patience));
    const std::size_t mark = output.Lines().size();

    constexpr std::size_t Rounds = 20;
    Milliseconds slowest(0);
    for (std::size_t round = 1; round <= Rounds; ++round) {
        // Nothing is bound to 127.0.0.2 at this port (the responder is on
        // 127.0.0.1): the system answers at once with port-unreachable.
        EXPECT_EQ(endpoint.Send("dead", 4, "127.0.0.2"), 0);
        const Clock::time_point asked = Clock::now();
        responder.Answer(Request(responder), {'a', 'n', 's'});
        if (!recorder.WaitFor(round + 1, Milliseconds(500)))
            break;
        slowest = std::max(slowest, Since(asked));
        std::this_thread::sleep_for(Milliseconds(20));
    }
    // Counted before Close, whose wait may end in a time-out of its own.
    const std::vector<std::string> lines = output.Lines();
    const std::size_t failures =
        Count(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end()),
              IdleLine);
    endpoint.Close();
    EXPECT_EQ(recorder.Datagrams().size(), Rounds + 1);
    if (!reported)
        GTEST_SKIP() << "port-unreachable is not reported here, so the mend cannot be seen at work"
                     << " (slowest answer " << slowest.count() << " ms)";
    EXPECT_LT(slowest, Milliseconds(60));
    EXPECT_EQ(failures, 0u);
}

} // namespace
