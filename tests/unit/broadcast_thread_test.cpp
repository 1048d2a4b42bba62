/*
 * Runs a real BroadcastThread against a fake clock, a recording endpoint and a fake card list, and
 * checks what was sent, in which cycle and in what order. The thread writes into the fakes while
 * the test's own thread reads copies of their state, so both sides go through locks. The fixture
 * wires the fakes in before the thread starts; a test then moves the clock or edits the
 * RequestCycle and polls with WaitFor until the effect shows. Cycles are told apart by the count
 * of clock reads, which each send is stamped with. Tests that look at whole cycles first wait for
 * later ones to start, or stop the thread.
 */
#include "net/broadcast_recv.h"
#include "core/broadcast_thread.h"
#include "core/request_cycle.h"
#include "discovery/discovery_request.h"
#include "net/ipv4_address.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One send as the endpoint saw it, stamped with clock and cycle so that tests can group sends
// afterwards without having watched them happen.
struct Sent {
    std::int64_t clock; // the fake clock when the send was made
    int cycle;          // clock reads so far: Entry reads once per cycle
    std::string address;
    std::string bytes;
    bool numeric; // through SendTo
};

// Opens no socket: it notes each send and answers with the result set through Fail, or 0. The
// broadcast thread calls Send and SendTo while the test reads, so the list and the failures share
// one lock.
class RecordingEndpoint final : public BroadcastRecv {
public:
    std::int32_t Open(std::int32_t, ReceiveHandler, void*, EmptyDatagramNotice) override
    {
        return 0;
    }
    void Close() override {}
    std::uint16_t LocalPort() const override { return 0; }
    // Keeps the address text exactly as given, so "" marks the limited broadcast and a trailing
    // space in a typed address stays visible.
    std::int32_t Send(const void* data, std::uint64_t length, wxString address) override
    {
        return Record(data, length, address.ToStdString(), false);
    }
    std::int32_t SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                        std::uint32_t) override
    {
        // The sleep comes before Record takes the lock, so a slow send does not hold up a test
        // calling Sends. It also means a host is counted after its pause, not before. The field is
        // read without the lock, so tests set it before Start.
        if (pause.count() > 0)
            std::this_thread::sleep_for(pause);
        return Record(data, length, Ipv4Text(address), true);
    }

    // Hands out a copy made under the lock, so a test can walk it while the thread goes on adding
    // sends.
    std::vector<Sent> Sends() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return sent;
    }
    // Keeps the sends with an empty address, one for each broadcast, so the size is the number of
    // broadcasts so far. The requests to card subnets that go with a broadcast carry an address
    // and are dropped here.
    std::vector<Sent> Broadcasts() const
    {
        std::vector<Sent> found = Sends();
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](const Sent& s) { return !s.address.empty(); }),
                    found.end());
        return found;
    }
    // Sends to this address fail with result from now on; 0 mends it.
    void Fail(const std::string& address, std::int32_t result)
    {
        std::lock_guard<std::mutex> guard(lock);
        failures[address] = result;
    }

    // Each SendTo takes this long, as a slow network would.
    std::chrono::milliseconds pause{0};

private:
    // Notes the send before looking up its result, so a failing send is listed like one that
    // worked. Failures are keyed by address text, which lets one Fail call cover Send and SendTo
    // alike.
    std::int32_t Record(const void* data, std::uint64_t length, std::string address, bool numeric)
    {
        std::lock_guard<std::mutex> guard(lock);
        // The string is built from pointer and length, so the bytes are compared in full even if
        // one of them is zero.
        sent.push_back({FakeClock::now.load(), FakeClock::reads.load(), address,
                        std::string(static_cast<const char*>(data), length), numeric});
        const auto failure = failures.find(address);
        return failure == failures.end() ? 0 : failure->second;
    }

    mutable std::mutex lock;
    std::vector<Sent> sent;
    std::map<std::string, std::int32_t> failures;
};

// The cards the thread finds, settable while it runs, and what it reports.
struct FakeCards {
    // The state is static because List and Report are handed to RequestCycle as functions with no
    // object behind them. It therefore outlives a test, and SetUp has to call Reset.
    static inline std::mutex lock;
    static inline std::vector<NetworkCard> cards;
    static inline int lists = 0;
    static inline std::vector<std::string> reports;

    // Counts its calls, which lets a test show that the cards are read once per broadcast and not
    // once per cycle.
    static std::vector<NetworkCard> List()
    {
        std::lock_guard<std::mutex> guard(lock);
        ++lists;
        return cards;
    }
    static void Report(const NetworkCard& card, std::int32_t result)
    {
        std::lock_guard<std::mutex> guard(lock);
        reports.push_back(card.name + " " + Ipv4Text(card.broadcast) + " " + std::to_string(result));
    }
    static void Set(std::vector<NetworkCard> now)
    {
        std::lock_guard<std::mutex> guard(lock);
        cards = std::move(now);
    }
    static std::vector<std::string> Reports()
    {
        std::lock_guard<std::mutex> guard(lock);
        return reports;
    }
    static int Lists()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lists;
    }
    static void Reset()
    {
        std::lock_guard<std::mutex> guard(lock);
        cards.clear();
        lists = 0;
        reports.clear();
    }
};

NetworkCard Card(const char* name, const char* address, int prefix)
{
    const CardAddress found{name, *ParseIpv4(address), prefix, true, false, true};
    return *BroadcastCard(found);
}

// Polls every 2 ms in real time, whatever the fake clock says. The condition is tested before the
// deadline, so it runs at least once and one that already holds returns at once.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 3s)
{
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Waits until the thread has started this many more cycles.
bool WaitForCycles(int more)
{
    // The cycle under way at the call may have read the clock already. With 7 reads so far, read 8
    // shows that cycle 7 is over, and read 9 that cycle 8, begun after the call, is over too.
    // Hence a wait of 2 covers one whole cycle that saw the test's last change.
    const int target = FakeClock::reads + more;
    return WaitFor([&] { return FakeClock::reads >= target; });
}

// Made with the explicit length, so comparisons do not end at a zero byte.
const std::string Request(DiscoveryRequest, DiscoveryRequestLength);

// Where each cycle's sends went, in order, from the first cycle on.
std::map<int, std::vector<std::string>> ByCycle(const std::vector<Sent>& sent)
{
    // A cycle that sent nothing has no entry here, so a lookup with [] yields an empty list. The
    // map is sorted, which makes its last entry the last cycle that sent anything.
    std::map<int, std::vector<std::string>> cycles;
    for (const Sent& s : sent)
        cycles[s.cycle].push_back(s.address);
    return cycles;
}

// Counts sends made through SendTo, which are those to range hosts and card subnets. Typed single
// addresses and the limited broadcast go through Send and are left out.
std::size_t Numeric(const std::vector<Sent>& sent)
{
    return static_cast<std::size_t>(
        std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.numeric; }));
}

// The hosts first, first + 1, ... of count hosts, as text.
std::vector<std::string> Hosts(const char* first, std::uint32_t from, std::uint32_t count)
{
    std::vector<std::string> hosts;
    for (std::uint32_t i = from; i < from + count; ++i)
        hosts.push_back(Ipv4Text(*ParseIpv4(first) + i));
    return hosts;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

HostRange Range(const char* first, std::uint32_t count)
{
    return {*ParseIpv4(first), *ParseIpv4(first) + count - 1};
}

// Owns the thread and all it works on. The endpoint and the cycle are declared ahead of the
// thread, so they are destroyed after it.
class BroadcastThreadTest : public FakeClockTest {
protected:
    void SetUp() override
    {
        // The base sets up the clock and Reset clears what the previous test left in the static
        // fakes, both before a thread exists. The hooks go in before Start, so the first cycle
        // already meets the fakes.
        FakeClockTest::SetUp();
        FakeCards::Reset();
        thread = std::make_unique<BroadcastThread>(cycle);
        thread->endpoint = &endpoint;
        cycle.cards = &FakeCards::List;
        cycle.reportCardFailure = &FakeCards::Report;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test with the thread still running, so it is stopped here
        // before it is deleted, and the clock is torn down last, when nothing reads it any more.
        Stop();
        thread.reset();
        FakeClockTest::TearDown();
    }

    void Start()
    {
        // Taken before Run, so the elapsed time measured from it covers the first cycle too.
        started = Clock::now();
        // On failure the macro leaves Start with running still false, so Stop will not wait for a
        // thread that never ran.
        ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
        running = true;
    }
    // Once Wait returns, Entry has ended and the recorded sends are final. A second call does
    // nothing, so a test may stop the thread itself and TearDown can still call this.
    void Stop()
    {
        if (!running)
            return;
        thread->stop = true;
        thread->Wait();
        running = false;
    }

    // Moves the clock to broadcast number n (from 0) and waits until that
    // broadcast's cycle is over.
    void Broadcast(int n)
    {
        // Steps of 8 pass the bound of 7 seconds after the last broadcast: 1000, 1008, 1016.
        // Numbers must be taken in turn, since the wait is for exactly n + 1 broadcasts and would
        // time out if one were skipped.
        FakeClock::now = 1000 + 8 * n;
        ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == std::size_t(n + 1); }));
        ASSERT_TRUE(WaitForCycles(2));
    }
    // The addresses sent to in the cycle of broadcast number n.
    std::vector<std::string> AtBroadcast(int n)
    {
        // Finds the cycle that broadcast n was stamped with, then lists all sends of that cycle.
        // The cycle has to be over first, or the list may be cut short; a broadcast not yet made
        // gives an empty list.
        const std::vector<Sent> broadcasts = endpoint.Broadcasts();
        if (broadcasts.size() <= std::size_t(n))
            return {};
        return ByCycle(endpoint.Sends())[broadcasts[n].cycle];
    }

    RecordingEndpoint endpoint;
    RequestCycle cycle;
    std::unique_ptr<BroadcastThread> thread;
    Clock::time_point started;
    bool running = false;
};

TEST_F(BroadcastThreadTest, FirstCycleBroadcastsTheRequest)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return !endpoint.Sends().empty(); }));
    const Sent first = endpoint.Sends().front();
    // Cycle 1 shows that the clock is read before anything is sent; sending first would stamp it
    // 0.
    EXPECT_EQ(first.cycle, 1);
    EXPECT_EQ(first.address, "");
    EXPECT_EQ(first.bytes, Request);
    EXPECT_EQ(first.clock, 1000);
}

// The bound is the last broadcast plus 7 and has to be passed, not just reached: after 1000,
// second 1007 is silent and 1008 sends. That send moves the bound to 1015, so the next one comes
// at 1016.
TEST_F(BroadcastThreadTest, NextBroadcastOnlyOnceTheClockPassesSevenSeconds)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == 1; }));
    FakeClock::now = 1007;
    // Two cycles beyond the one that may have read the old second.
    ASSERT_TRUE(WaitForCycles(3));
    EXPECT_EQ(endpoint.Broadcasts().size(), 1u);

    FakeClock::now = 1008;
    ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == 2; }));
    EXPECT_EQ(endpoint.Broadcasts()[1].clock, 1008);
    EXPECT_EQ(endpoint.Broadcasts()[1].bytes, Request);

    // Set back: nothing until the clock passes the bound of 1015 again.
    FakeClock::now = 900;
    ASSERT_TRUE(WaitForCycles(3));
    FakeClock::now = 1015;
    ASSERT_TRUE(WaitForCycles(3));
    EXPECT_EQ(endpoint.Broadcasts().size(), 2u);
    FakeClock::now = 1016;
    ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == 3; }));
}

TEST_F(BroadcastThreadTest, EachManualAddressGetsOneUnicastPerCycle)
{
    // Five calls leave three entries: the repeat and the empty text are dropped. Entries are
    // compared as text, so the one with a trailing space counts as a different address.
    cycle.AddAddress("10.0.0.1");
    cycle.AddAddress("10.0.0.1");
    cycle.AddAddress("");
    cycle.AddAddress("10.0.0.1 ");
    cycle.AddAddress("10.0.0.2");
    Start();
    ASSERT_TRUE(WaitForCycles(2));
    cycle.AddAddress("10.0.0.3"); // while the thread runs
    cycle.AddAddress("10.0.0.2");
    ASSERT_TRUE(WaitForCycles(3));
    Stop();
    const auto elapsed = Clock::now() - started;

    // Stop is seen between cycles, so every cycle recorded is complete.
    const std::vector<Sent> sent = endpoint.Sends();
    ASSERT_FALSE(sent.empty());
    const int cycles = sent.back().cycle;
    ASSERT_GE(cycles, 5);
    // The first cycle that shows the address added while running. From there on each cycle must
    // have it, last in order, while an earlier one must not.
    int firstWithNew = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        std::vector<std::string> addresses;
        for (const Sent& s : sent) {
            if (s.cycle == cycle) {
                addresses.push_back(s.address);
                EXPECT_EQ(s.bytes, Request);
            }
        }
        std::vector<std::string> expected = {"10.0.0.1", "10.0.0.1 ", "10.0.0.2"};
        // The fake clock stays at 1000 throughout, so the first cycle alone carries a broadcast,
        // ahead of the typed addresses.
        if (cycle == 1)
            expected.insert(expected.begin(), "");
        if (firstWithNew == 0 && addresses.size() == 4 && addresses.back() == "10.0.0.3")
            firstWithNew = cycle;
        if (firstWithNew != 0)
            expected.push_back("10.0.0.3");
        EXPECT_EQ(addresses, expected) << "cycle " << cycle;
    }
    EXPECT_GT(firstWithNew, 1);
    EXPECT_LE(firstWithNew, cycles - 1);
    // 100 ms between cycles: never more than about ten a second.
    EXPECT_GE(elapsed, (cycles - 1) * 100ms);
}

TEST_F(BroadcastThreadTest, StopSetBeforeRunSendsNothing)
{
    cycle.AddAddress("10.0.0.1");
    thread->stop = true;
    Start();
    Stop();
    EXPECT_TRUE(endpoint.Sends().empty());
    // No clock read means that stop is looked at before the first cycle begins, not after it.
    EXPECT_EQ(FakeClock::reads, 0);
}

TEST_F(BroadcastThreadTest, NoClockNoBroadcastButUnicastsGoOn)
{
    FakeClock::now = -1;
    cycle.AddAddress("10.0.0.1");
    Start();
    ASSERT_TRUE(WaitFor([&] { return endpoint.Sends().size() >= 3; }));
    EXPECT_TRUE(endpoint.Broadcasts().empty());
    for (const Sent& s : endpoint.Sends())
        EXPECT_EQ(s.address, "10.0.0.1");

    // The bound stayed at 0, so the first working second broadcasts.
    FakeClock::now = 5;
    ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == 1; }));
    EXPECT_EQ(endpoint.Broadcasts()[0].clock, 5);
}

TEST_F(BroadcastThreadTest, EachBroadcastAlsoGoesToEveryCardsSubnetOnce)
{
    FakeCards::Set({Card("eth0", "10.201.0.1", 24), Card("eth1", "10.202.1.9", 22),
                    Card("eth1", "10.202.2.7", 22), Card("wlan0", "192.168.5.20", 25)});
    Start();
    ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == 1; }));
    ASSERT_TRUE(WaitForCycles(3));
    const std::vector<std::string> each = {"", "10.201.0.255", "10.202.3.255", "192.168.5.127"};
    EXPECT_EQ(AtBroadcast(0), each);
    EXPECT_EQ(endpoint.Sends().size(), each.size()) << "between broadcasts nothing goes";
    for (const Sent& s : endpoint.Sends()) {
        EXPECT_EQ(s.bytes, Request);
        EXPECT_EQ(s.numeric, !s.address.empty());
    }
    // Several cycles have passed but one broadcast, so the card list was read once.
    EXPECT_EQ(FakeCards::Lists(), 1);

    Broadcast(1);
    EXPECT_EQ(AtBroadcast(1), each);
    EXPECT_EQ(FakeCards::Lists(), 2);
    EXPECT_TRUE(FakeCards::Reports().empty());
}

TEST_F(BroadcastThreadTest, TheCardListIsReadAgainAtEachBroadcast)
{
    FakeCards::Set({Card("eth0", "10.201.0.1", 24)});
    Start();
    ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == 1; }));
    ASSERT_TRUE(WaitForCycles(2));
    EXPECT_EQ(AtBroadcast(0), (std::vector<std::string>{"", "10.201.0.255"}));

    FakeCards::Set({Card("eth0", "10.201.0.1", 24), Card("eth2", "10.203.0.5", 24)});
    Broadcast(1);
    EXPECT_EQ(AtBroadcast(1), (std::vector<std::string>{"", "10.201.0.255", "10.203.0.255"}));

    FakeCards::Set({Card("eth2", "10.203.0.5", 24)});
    Broadcast(2);
    EXPECT_EQ(AtBroadcast(2), (std::vector<std::string>{"", "10.203.0.255"}));

    // No card at all, or a list the system would not give.
    FakeCards::Set({});
    Broadcast(3);
    EXPECT_EQ(AtBroadcast(3), (std::vector<std::string>{""}));
}

// A report marks the change from working or unknown to failing. The results at the six broadcasts
// are failure, failure, success, failure, card gone, failure, which makes three reports.
TEST_F(BroadcastThreadTest, ACardIsReportedOnceWhenItStartsFailing)
{
    FakeCards::Set({Card("eth0", "10.201.0.1", 24), Card("eth1", "10.202.0.1", 24)});
    endpoint.Fail("10.201.0.255", -101);
    endpoint.Fail("", -101); // as it is said of the limited broadcast, nothing
    const std::vector<std::string> each = {"", "10.201.0.255", "10.202.0.255"};
    Start();
    ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == 1; }));
    ASSERT_TRUE(WaitForCycles(2));
    EXPECT_EQ(AtBroadcast(0), each);
    const std::string failed = "eth0 10.201.0.255 -101";
    EXPECT_EQ(FakeCards::Reports(), std::vector<std::string>{failed});

    Broadcast(1);
    EXPECT_EQ(AtBroadcast(1), each) << "the failing card is tried again, the others still go";
    EXPECT_EQ(FakeCards::Reports().size(), 1u);

    // The success at broadcast 2 clears the failing state without a report, which is why the
    // failure at broadcast 3 is reported again.
    endpoint.Fail("10.201.0.255", 0);
    Broadcast(2);
    EXPECT_EQ(FakeCards::Reports().size(), 1u);
    endpoint.Fail("10.201.0.255", -22);
    Broadcast(3);
    EXPECT_EQ(FakeCards::Reports(), (std::vector<std::string>{failed, "eth0 10.201.0.255 -22"}));

    // Gone and back, still failing: reported anew.
    FakeCards::Set({Card("eth1", "10.202.0.1", 24)});
    Broadcast(4);
    FakeCards::Set({Card("eth0", "10.201.0.1", 24), Card("eth1", "10.202.0.1", 24)});
    Broadcast(5);
    EXPECT_EQ(FakeCards::Reports().size(), 3u);
}

// A round of 250 hosts is spread over three cycles as 100, 100 and 50, after which the range is
// silent until the next broadcast. The typed address goes out in each cycle, ahead of the hosts,
// and the range added twice is asked once.
TEST_F(BroadcastThreadTest, RangeHostsAreAskedOncePerBroadcastAtMostAHundredACycle)
{
    cycle.AddAddress("10.0.0.1");
    cycle.AddRange(Range("10.9.0.1", 250));
    cycle.AddRange(Range("10.9.0.1", 250));
    Start();
    ASSERT_TRUE(WaitForCycles(6));
    Broadcast(1);
    ASSERT_TRUE(WaitForCycles(5));
    Stop();

    const std::map<int, std::vector<std::string>> cycles = ByCycle(endpoint.Sends());
    const int second = endpoint.Broadcasts().at(1).cycle;
    // At least six cycles had read the clock before it was moved, so the first round, which needs
    // three, is long over when the second starts.
    ASSERT_GE(second, 7);
    for (const auto& [cycle, addresses] : cycles) {
        // The round's cycles counted from its broadcast.
        const int at = cycle >= second ? cycle - second : cycle - 1;
        std::vector<std::string> expected = {"10.0.0.1"};
        if (at == 0)
            expected.insert(expected.begin(), "");
        if (at < 2)
            expected = Join(expected, Hosts("10.9.0.1", 100 * at, 100));
        else if (at == 2)
            expected = Join(expected, Hosts("10.9.0.1", 200, 50));
        EXPECT_EQ(addresses, expected) << "cycle " << cycle;
    }
}

TEST_F(BroadcastThreadTest, ARoundLongerThanAPeriodEndsBeforeTheNextOneStarts)
{
    cycle.AddRange(Range("10.9.0.1", 300));
    Start();
    // At 150 hosts the round is in its second cycle, with part of the 300 still to go. The added
    // 180 make it 480 hosts in all.
    ASSERT_TRUE(WaitFor([&] { return Numeric(endpoint.Sends()) >= 150; }));
    // A range typed now joins the round under way; the broadcast meanwhile
    // starts none.
    cycle.AddRange(Range("10.8.0.1", 180));
    Broadcast(1);
    ASSERT_TRUE(WaitFor([&] { return Numeric(endpoint.Sends()) >= 480; }));
    // Extra cycles give a wrongly restarted sweep time to show up as hosts beyond the 480.
    ASSERT_TRUE(WaitForCycles(3));
    std::vector<std::string> hosts;
    for (const Sent& s : endpoint.Sends())
        if (s.numeric)
            hosts.push_back(s.address);
    EXPECT_EQ(hosts, Join(Hosts("10.9.0.1", 0, 300), Hosts("10.8.0.1", 0, 180)));

    Broadcast(2);
    std::vector<std::string> next = AtBroadcast(2);
    // Must be fatal, since begin() + 1 below is not valid on an empty list.
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front(), "");
    EXPECT_EQ(std::vector<std::string>(next.begin() + 1, next.end()), Hosts("10.9.0.1", 0, 100));
}

TEST_F(BroadcastThreadTest, StopIsSeenBetweenTheHostsOfACycle)
{
    endpoint.pause = 5ms; // 100 hosts: half a second
    cycle.AddRange(Range("10.9.0.1", 1000));
    Start();
    ASSERT_TRUE(WaitFor([&] { return Numeric(endpoint.Sends()) >= 3; }));
    const auto stopped = Clock::now();
    Stop();
    const auto took = Clock::now() - stopped;
    // The full cycle needs at least 100 times 5 ms, so ending within 300 ms shows that the thread
    // did not finish it.
    EXPECT_LT(took, 300ms);
    EXPECT_LT(Numeric(endpoint.Sends()), 50u);
}

TEST_F(BroadcastThreadTest, TheInterfaceThreadNeverWaitsForTheSends)
{
    endpoint.pause = 5ms;
    cycle.AddAddress("10.0.0.1");
    cycle.AddRange(Range("10.9.0.1", 1000));
    Start();
    ASSERT_TRUE(WaitFor([&] { return Numeric(endpoint.Sends()) >= 3; }));
    const auto before = Clock::now();
    cycle.AddAddress("10.0.0.2");
    cycle.AddRange(Range("10.8.0.1", 10));
    // A sweep of 100 hosts at 5 ms holds the thread for half a second. Adding within 50 ms shows
    // that the lists are not locked while the sends go on.
    EXPECT_LT(Clock::now() - before, 50ms);
    // Read while the slow cycle is still sending, so the new address is due in the next one. The
    // clock has not moved, so that cycle has no broadcast and the address stands at index 1, right
    // after 10.0.0.1.
    const int cycle = FakeClock::reads;
    ASSERT_TRUE(WaitFor([&] {
        for (const Sent& s : endpoint.Sends())
            if (s.address == "10.0.0.2")
                return true;
        return false;
    }));
    EXPECT_EQ(ByCycle(endpoint.Sends())[cycle + 1].at(1), "10.0.0.2");
}

TEST_F(BroadcastThreadTest, RemovedAddressesAndRangesAreNotAskedFromTheNextCycleOn)
{
    cycle.AddAddress("10.0.0.1");
    cycle.AddAddress("10.0.0.2");
    cycle.AddRange(Range("10.9.0.1", 10));
    cycle.AddRange(Range("10.8.0.1", 250));
    Start();
    // The first hundred hosts are the 10 of the first range and 90 of the second. Removing the
    // first range now must not shift the place in the second, where the sweep goes on at
    // 10.8.0.91.
    ASSERT_TRUE(WaitFor([&] { return Numeric(endpoint.Sends()) >= 100; }));
    cycle.RemoveAddress("10.0.0.1");
    cycle.RemoveRange(Range("10.9.0.1", 10));
    cycle.RemoveAddress("10.0.0.3");           // never typed
    cycle.RemoveRange(Range("10.7.0.1", 5));   // never typed
    // Read after the removals, so later cycles see the shortened lists; the check below leaves one
    // more cycle of slack.
    const int removed = FakeClock::reads;
    ASSERT_TRUE(WaitFor([&] { return Numeric(endpoint.Sends()) >= 260; }));
    ASSERT_TRUE(WaitForCycles(3));
    Stop();

    std::vector<std::string> hosts;
    for (const Sent& s : endpoint.Sends()) {
        if (s.cycle > removed + 1) {
            EXPECT_NE(s.address, "10.0.0.1") << "cycle " << s.cycle;
        }
        if (s.numeric)
            hosts.push_back(s.address);
    }
    // The sweep went on where it was, and only over what was typed.
    EXPECT_EQ(hosts, Join(Hosts("10.9.0.1", 0, 10), Hosts("10.8.0.1", 0, 250)));
    EXPECT_EQ(ByCycle(endpoint.Sends()).rbegin()->second.back(), "10.0.0.2");
}

// What a diagnosis hears of the sends, one line a send or broadcast.
class TellingReport final : public SendReport {
public:
    // Gets the result of the limited broadcast and one entry per card, even where cards share a
    // subnet and a single request was sent for them.
    void Broadcast(std::int32_t limited, const std::vector<CardSend>& cards) override
    {
        std::string line = "broadcast " + std::to_string(limited) + ":";
        for (const CardSend& sent : cards)
            line += " " + sent.card.name + " " + Ipv4Text(sent.card.address) + " "
                + Ipv4Text(sent.card.broadcast) + " " + std::to_string(sent.result);
        Tell(line);
    }
    void TypedEntries(const std::vector<std::string>& entries) override
    {
        std::string line = "entries";
        for (const std::string& entry : entries)
            line += " " + entry;
        Tell(line);
    }
    // For a range the entry is the whole range as text and the host is the one asked; for a single
    // address both read the same.
    void Typed(const std::string& entry, std::uint32_t host, std::int32_t result) override
    {
        Tell("typed " + entry + " " + Ipv4Text(host) + " " + std::to_string(result));
    }
    std::vector<std::string> Told() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return told;
    }

private:
    void Tell(std::string line)
    {
        std::lock_guard<std::mutex> guard(lock);
        told.push_back(std::move(line));
    }

    mutable std::mutex lock;
    std::vector<std::string> told;
};

TEST_F(BroadcastThreadTest, EverySendIsToldWithWhatTheEndpointSaid)
{
    TellingReport report;
    cycle.sendReport = &report;
    // Two addresses of eth0 on one subnet: one request, told for both.
    FakeCards::Set({Card("eth0", "10.201.0.1", 24), Card("eth0", "10.201.0.9", 24),
                    Card("eth1", "10.202.0.1", 24)});
    // Results are negative errno values. One of each kind of send fails here, and the expected
    // lines show that the sends after it still go out.
    endpoint.Fail("", -ENETUNREACH);
    endpoint.Fail("10.202.0.255", -EACCES);
    endpoint.Fail("10.9.0.2", -EHOSTUNREACH);
    cycle.AddAddress("10.0.0.1");
    cycle.AddRange(Range("10.9.0.1", 3));
    Start();
    ASSERT_TRUE(WaitFor([&] { return endpoint.Broadcasts().size() == 1; }));
    ASSERT_TRUE(WaitForCycles(3));
    Stop();

    const std::vector<std::string> told = report.Told();
    const std::vector<std::string> first = {
        "entries 10.0.0.1 10.9.0.1-10.9.0.3",
        "broadcast " + std::to_string(-ENETUNREACH)
            + ": eth0 10.201.0.1 10.201.0.255 0 eth0 10.201.0.9 10.201.0.255 0"
              " eth1 10.202.0.1 10.202.0.255 " + std::to_string(-EACCES),
        "typed 10.0.0.1 10.0.0.1 0",
        "typed 10.9.0.1-10.9.0.3 10.9.0.1 0",
        "typed 10.9.0.1-10.9.0.3 10.9.0.2 " + std::to_string(-EHOSTUNREACH),
        "typed 10.9.0.1-10.9.0.3 10.9.0.3 0",
    };
    // Two lines beyond the first cycle make sure that the loop below has later cycles to check.
    ASSERT_GE(told.size(), first.size() + 2);
    EXPECT_EQ(std::vector<std::string>(told.begin(), told.begin() + first.size()), first);
    // Later cycles: the typed address again, the range waits for a broadcast.
    for (std::size_t i = first.size(); i < told.size(); ++i)
        EXPECT_EQ(told[i], "typed 10.0.0.1 10.0.0.1 0") << i;
}

TEST(CardFailureLine, SaysTheErrorInWords)
{
    // Capturing has to begin before the call, as the line is written straight to stderr.
    testing::internal::CaptureStderr();
    RequestCycle::PrintCardFailure(Card("eth0", "10.201.0.1", 24), -ENETUNREACH);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "request to 10.201.0.255 on eth0 (10.201.0.1/24) not sent: Network is unreachable\n");
}

} // namespace
