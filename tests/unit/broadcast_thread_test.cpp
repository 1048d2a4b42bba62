#include "discovery/broadcast_recv.h"
#include "discovery/broadcast_thread.h"
#include "discovery/discovery_request.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Sent {
    std::int64_t clock; // the fake clock when the send was made
    int cycle;          // clock reads so far: Entry reads once per cycle
    std::string address;
    std::string bytes;
};

class RecordingEndpoint final : public BroadcastRecv {
public:
    std::int32_t Open(std::int32_t, ReceiveHandler, void*) override { return 0; }
    void Close() override {}
    std::int32_t Send(const void* data, std::uint64_t length, wxString address) override
    {
        std::lock_guard<std::mutex> guard(lock);
        sent.push_back({FakeClock::now.load(), FakeClock::reads.load(), address.ToStdString(),
                        std::string(static_cast<const char*>(data), length)});
        return 0;
    }

    std::vector<Sent> Sends() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return sent;
    }
    std::vector<Sent> Broadcasts() const
    {
        std::vector<Sent> found = Sends();
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [](const Sent& s) { return !s.address.empty(); }),
                    found.end());
        return found;
    }

private:
    mutable std::mutex lock;
    std::vector<Sent> sent;
};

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
    const int target = FakeClock::reads + more;
    return WaitFor([&] { return FakeClock::reads >= target; });
}

const std::string Request(DiscoveryRequest, DiscoveryRequestLength);

class BroadcastThreadTest : public FakeClockTest {
protected:
    void SetUp() override
    {
        FakeClockTest::SetUp();
        thread = std::make_unique<BroadcastThread>();
        thread->endpoint = &endpoint;
    }
    void TearDown() override
    {
        Stop();
        thread.reset();
        FakeClockTest::TearDown();
    }

    void Start()
    {
        started = Clock::now();
        ASSERT_EQ(thread->Run(), wxTHREAD_NO_ERROR);
        running = true;
    }
    void Stop()
    {
        if (!running)
            return;
        thread->stop = true;
        thread->Wait();
        running = false;
    }

    RecordingEndpoint endpoint;
    std::unique_ptr<BroadcastThread> thread;
    Clock::time_point started;
    bool running = false;
};

TEST_F(BroadcastThreadTest, FirstCycleBroadcastsTheRequest)
{
    Start();
    ASSERT_TRUE(WaitFor([&] { return !endpoint.Sends().empty(); }));
    const Sent first = endpoint.Sends().front();
    EXPECT_EQ(first.cycle, 1);
    EXPECT_EQ(first.address, "");
    EXPECT_EQ(first.bytes, Request);
    EXPECT_EQ(first.clock, 1000);
}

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
    thread->AddManualAddress("10.0.0.1");
    thread->AddManualAddress("10.0.0.1");
    thread->AddManualAddress("");
    thread->AddManualAddress("10.0.0.1 ");
    thread->AddManualAddress("10.0.0.2");
    Start();
    ASSERT_TRUE(WaitForCycles(2));
    thread->AddManualAddress("10.0.0.3"); // while the thread runs
    thread->AddManualAddress("10.0.0.2");
    ASSERT_TRUE(WaitForCycles(3));
    Stop();
    const auto elapsed = Clock::now() - started;

    // Stop is seen between cycles, so every cycle recorded is complete.
    const std::vector<Sent> sent = endpoint.Sends();
    ASSERT_FALSE(sent.empty());
    const int cycles = sent.back().cycle;
    ASSERT_GE(cycles, 5);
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
    thread->AddManualAddress("10.0.0.1");
    thread->stop = true;
    Start();
    Stop();
    EXPECT_TRUE(endpoint.Sends().empty());
    EXPECT_EQ(FakeClock::reads, 0);
}

TEST_F(BroadcastThreadTest, NoClockNoBroadcastButUnicastsGoOn)
{
    FakeClock::now = -1;
    thread->AddManualAddress("10.0.0.1");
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

} // namespace
