/*
 * Tests UdpEndpointPosix over real loopback sockets: opening, sending, receiving, the printed
 * trace and closing. Most tests open the endpoint on a Listener's port with a Recorder as handler,
 * send a request so that the peer learns the endpoint's port, let the peer answer, and compare
 * what was recorded or printed. The fixture owns the recorder and the endpoint, and its base class
 * stops a test when interfaces other than loopback exist. Tests that read the trace start their
 * StdoutCapture before Open, so that it covers the whole session.
 */
#include "test_sockets.h"
#include "net/udp_endpoint_posix.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// Upper bound for things that should happen soon. The waits end as soon as the event occurs, so a
// passing test seldom spends this time.
constexpr Milliseconds Patience(2000);
// Printed when a receive ends without a datagram. How many appear depends on timing, so tests of
// exact output filter them out.
const std::string IdleLine = "recvfrom returned -1";

// Atomic because a handler may be called on the endpoint's receive thread while the test reads the
// count.
std::atomic<int> strayCalls{0};

void CountStray(void*, const std::uint8_t*, std::size_t, std::uint32_t)
{
    ++strayCalls;
}

Bytes Pattern(std::size_t count)
{
    Bytes bytes(count);
    // Steps by 7 and wraps at 256: 1, 8, 15 and so on, with 253 at index 36 followed by 4. As 7
    // and 256 share no factor, the values repeat only after 256 bytes, so shifted or swapped parts
    // of a payload show up.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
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
Milliseconds TimedClose(UdpEndpointPosix& endpoint)
{
    // Close runs on its own thread because a blocked call cannot be given up from outside; the
    // future allows a wait with a limit.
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
        // Ends the process without running destructors: closer still uses endpoint and closed, and
        // destroying a joinable std::thread would call std::terminate. The message goes to stderr,
        // which StdoutCapture does not redirect.
        std::_Exit(1);
    }
    closer.join();
    return std::chrono::duration_cast<Milliseconds>(Clock::now() - start);
}

// No descriptor left while it lives, so the endpoint cannot get a socket.
class NoFreeDescriptor {
public:
    NoFreeDescriptor()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        // open returns the lowest free number, so every number below it is in use.
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        rlimit tight = saved;
        // New descriptors must be below the soft limit. With 0 to 4 in use, lowestFree is 5 and a
        // limit of 5 leaves none to hand out, while those already open keep working. The hard
        // limit is unchanged, so the destructor may raise the soft one again.
        tight.rlim_cur = static_cast<rlim_t>(lowestFree);
        ::setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoFreeDescriptor() { ::setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved{};
};

class EndpointTest : public PrivateNetworkTest {
protected:
    // The endpoint has a local port only after its first send: the peer
    // answers to where this request came from.
    Listener::Datagram Request(Listener& peer)
    {
        EXPECT_EQ(endpoint.Send("ask", 3, "127.0.0.1"), 0);
        std::optional<Listener::Datagram> request = peer.Receive(Patience);
        // ASSERT macros need a function returning void, so the failure is recorded by hand and an
        // empty datagram returned.
        if (!request) {
            ADD_FAILURE() << "the request did not reach the peer";
            return {};
        }
        return *request;
    }

    // Declared first so that the endpoint, and its receive thread, end first.
    Recorder recorder;
    UdpEndpointPosix endpoint{&PrintReceiveTrace};
};

TEST_F(EndpointTest, SecondOpenKeepsFirstPortHandlerAndContext)
{
    Listener first("127.0.0.1");
    Listener second("127.0.0.1");
    Recorder other;
    // The second Open differs in port, handler and context, and is expected to report success
    // while changing none of them.
    ASSERT_EQ(endpoint.Open(first.Port(), Recorder::Record, &recorder), 0);
    EXPECT_EQ(endpoint.Open(second.Port(), CountStray, &other), 0);

    const Listener::Datagram request = Request(first);
    // Request has already seen the datagram arrive at first, so a single look without waiting is
    // enough here.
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
    // Closing an endpoint that was never opened must do no harm either.
    endpoint.Close();
    Listener peer("127.0.0.1");
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    endpoint.Close();
    // Gets the descriptor number that the endpoint has just given back.
    Listener reused("127.0.0.1");
    // If this second Close used the old number again, it would close the socket of reused, and the
    // datagram sent below could not be received.
    endpoint.Close();

    ASSERT_EQ(endpoint.Open(reused.Port(), Recorder::Record, &recorder), 0);
    EXPECT_EQ(endpoint.Send("x", 1, "127.0.0.1"), 0);
    EXPECT_TRUE(reused.Receive(Patience));
}

TEST_F(EndpointTest, CloseAfterAFailedOpenLetsTheNextOpenWork)
{
    // Has to exist before the limit drops, because the Listener needs a descriptor of its own.
    Listener peer("127.0.0.1");
    {
        NoFreeDescriptor limit;
        EXPECT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), -1);
    }
    // After a failed Open there should be no receiver to wait for, so the bound is far below the
    // 600 ms or so that a running one may take.
    EXPECT_LT(TimedClose(endpoint), Milliseconds(100));

    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    // A full round trip shows that receiving works again, not just that Open returned 0.
    peer.Answer(Request(peer), {'u', 'p'});
    EXPECT_TRUE(recorder.WaitFor(1, Patience));
}

TEST_F(EndpointTest, SendReachesTheAddressAtTheOpenedPort)
{
    struct Case {
        const char* address;
        const char* destination;
    };
    // A null address stands for the broadcast address; text is taken as the destination itself.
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
        // Each datagram is taken before the next is sent, so a mismatch belongs to the case named
        // in the trace.
        const std::optional<Listener::Datagram> got = peer.Receive(Patience);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->destination, c.destination);
        EXPECT_EQ(got->bytes, payload);
    }
}

TEST_F(EndpointTest, SendToTakesTheAddressInHostOrder)
{
    struct Case {
        std::uint32_t address;
        const char* destination;
    };
    // The highest byte is the first number of the address: 0x7F010203 is 127.1.2.3. Passed on
    // without conversion on a little-endian machine, it would come out as 3.2.1.127.
    const Case cases[] = {
        {0xFFFFFFFFu, "255.255.255.255"},
        {0x7F000002u, "127.0.0.2"},
        {0x7F010203u, "127.1.2.3"},
    };
    Listener peer("0.0.0.0");
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    const Bytes payload = Pattern(78);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(endpoint.SendTo(payload.data(), payload.size(), c.address), 0);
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
        {0, nullptr, 0},
        {0, "127.0.0.1", 0},
        {4, "", -1},
        {4, "host", -1},
        {4, "1.2.3", -1},
        {4, "256.0.0.1", -1},
        {4, "127.0.0.1 ", -1},
    };
    Listener peer("0.0.0.0");
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    for (const Case& c : cases)
        EXPECT_EQ(endpoint.Send("data", c.length, c.address), c.result)
            << "length " << c.length << ", address \"" << (c.address ? c.address : "(null)") << '"';

    // Loopback delivers in order: if anything went out, it comes first.
    ASSERT_EQ(endpoint.Send("last", 4, "127.0.0.1"), 0);
    // Any datagram from the cases above would be queued ahead of "last" and be read here in its
    // place.
    const std::optional<Listener::Datagram> first = peer.Receive(Patience);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes, (Bytes{'l', 'a', 's', 't'}));
}

TEST_F(EndpointTest, SendOnAClosedEndpointFails)
{
    Listener peer("0.0.0.0");
    // Covers an endpoint not yet opened; the calls after Close cover one that was. Any negative
    // result will do, the exact value is left open.
    EXPECT_LT(endpoint.Send("x", 1, nullptr), 0);
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    endpoint.Close();
    EXPECT_LT(endpoint.Send("x", 1, nullptr), 0);
    EXPECT_LT(endpoint.Send("x", 1, "127.0.0.1"), 0);
    EXPECT_FALSE(peer.Receive(Milliseconds(0)));
}

TEST_F(EndpointTest, EachDatagramIsPrintedAndHandedOverOnce)
{
    // One zero byte, a middle size and the largest UDP payload over IPv4: 65535 less 20 bytes of
    // IP header and 8 of UDP header is 65507.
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
    // Compares inside EXPECT_TRUE so that a mismatch reports the index and size and does not dump
    // up to 65507 bytes.
    for (std::size_t i = 0; i < answers.size(); ++i)
        EXPECT_TRUE(delivered[i] == answers[i]) << "datagram " << i << " of "
                                                << answers[i].size() << " bytes";
    // The exact list also proves that each datagram is printed once and in the order of arrival.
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
    // One delivery is enough: the empty datagram shows up in the trace as 0 but is not expected at
    // the handler, so the first one recorded must be "later".
    EXPECT_TRUE(recorder.WaitFor(1, Patience));
    endpoint.Close();

    EXPECT_EQ(recorder.Datagrams(), std::vector<Bytes>{(Bytes{'l', 'a', 't', 'e', 'r'})});
    EXPECT_EQ(WithoutIdleLines(output.Lines()),
              (std::vector<std::string>{"recvfrom returned 0", "recvfrom returned 5"}));
}

// The handler and the notice of empty datagrams learn who sent each; the
// local port is the one the peers saw the request come from.
TEST_F(EndpointTest, EachDatagramComesWithItsSenderAndTheLocalPortIsKnown)
{
    Listener first("127.0.0.1");
    // A second loopback address, so that the two senders can be told apart by address alone.
    Listener second("127.0.0.2");
    EXPECT_EQ(endpoint.LocalPort(), 0);
    ASSERT_EQ(endpoint.Open(first.Port(), Recorder::Record, &recorder, Recorder::RecordEmpty), 0);
    EXPECT_EQ(endpoint.LocalPort(), 0); // no send yet: the system chose none
    const Listener::Datagram request = Request(first);
    EXPECT_EQ(endpoint.LocalPort(), ntohs(request.source.sin_port));
    EXPECT_NE(endpoint.LocalPort(), 0);

    first.Answer(request, {'a'});
    // Second never got a request; it answers to the source that first saw, which is the endpoint's
    // port.
    second.Answer(request, {});
    second.Answer(request, {'b'});
    // Empty datagrams do not count here. The one from second went out before its 'b', so its
    // notice should have come by the time 'b' is recorded.
    ASSERT_TRUE(recorder.WaitFor(2, Patience));
    endpoint.Close();
    EXPECT_EQ(endpoint.LocalPort(), 0);

    EXPECT_EQ(recorder.Datagrams(), (std::vector<Bytes>{Bytes{'a'}, Bytes{'b'}}));
    // Senders are compared in host order, as SendTo takes them: 0x7F000001 is 127.0.0.1.
    EXPECT_EQ(recorder.Senders(), (std::vector<std::uint32_t>{0x7F000001u, 0x7F000002u}));
    EXPECT_EQ(recorder.EmptySenders(), std::vector<std::uint32_t>{0x7F000002u});
}

// 500 ms receive time-out plus the 100 ms pause.
TEST_F(EndpointTest, WithoutTrafficTheIdleLineComesEvery600Ms)
{
    Listener peer("127.0.0.1");
    StdoutCapture output;
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    // The peer gets the request but does not answer, so the receives that follow have nothing to
    // return.
    Request(peer);

    std::vector<Clock::time_point> seen;
    const Clock::time_point deadline = Clock::now() + Milliseconds(3500);
    while (seen.size() < 4 && Clock::now() < deadline) {
        const std::size_t count = Count(output.Lines(), IdleLine);
        // Stamps each newly seen line with the time of this poll, about 5 ms accurate. Lines that
        // appear between two polls share one stamp.
        while (seen.size() < count)
            seen.push_back(Clock::now());
        std::this_thread::sleep_for(Milliseconds(5));
    }
    endpoint.Close();
    // Must stop the test on failure, because front and back below need a filled vector.
    ASSERT_EQ(seen.size(), 4u);
    // Four lines enclose three gaps: seen at 600, 1200, 1800 and 2400 ms, they give 1800 / 3 =
    // 600.
    const auto period = std::chrono::duration_cast<Milliseconds>(seen.back() - seen.front()) / 3;
    // The lower bound lies above 500, so a loop without its 100 ms pause would fail; the upper one
    // leaves room for a busy machine.
    EXPECT_GE(period.count(), 560);
    EXPECT_LE(period.count(), 900);
    EXPECT_TRUE(recorder.Datagrams().empty());
}

// Close may find the receiver waiting in recvfrom or in its pause.
TEST_F(EndpointTest, CloseReturnsWithinAbout600Ms)
{
    // With a 500 ms wait followed by a 100 ms pause, 0 and 300 fall into the wait and 550 into the
    // pause.
    const Milliseconds delays[] = {Milliseconds(0), Milliseconds(300), Milliseconds(550)};
    Listener peer("127.0.0.1");
    // Keeps the idle lines out of the test log; its destructor drops them.
    StdoutCapture output;
    for (const Milliseconds delay : delays) {
        SCOPED_TRACE("Close " + std::to_string(delay.count()) + " ms after the first send");
        ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
        Request(peer);
        std::this_thread::sleep_for(delay);
        // About 600 ms is the longest expected wait; the rest allows for scheduling. Each round
        // opens the same endpoint again, so Close must also leave it fit for reuse.
        EXPECT_LT(TimedClose(endpoint), Milliseconds(1000));
    }
    // Before any send the socket has no local port.
    ASSERT_EQ(endpoint.Open(peer.Port(), Recorder::Record, &recorder), 0);
    EXPECT_LT(TimedClose(endpoint), Milliseconds(1000));
}

} // namespace
