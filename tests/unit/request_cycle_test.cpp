#include "core/request_cycle.h"
#include "diagnosis/diagnosis_report.h"
#include "diagnosis/report_text.h"
#include "diagnosis/send_recorder.h"
#include "net/broadcast_recv.h"
#include "net/ipv4_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

// The cycle ticked by hand, one tick a call, with no thread and no clock:
// what goes out at each tick, and by which card.

namespace {

struct Sent {
    int tick;
    std::string address; // "" for the limited broadcast as text
    std::uint32_t via;
    bool numeric;
};

class TickEndpoint final : public BroadcastRecv {
public:
    std::int32_t Open(std::int32_t, ReceiveHandler, void*, EmptyDatagramNotice) override
    {
        return 0;
    }
    void Close() override {}
    std::uint16_t LocalPort() const override { return 0; }
    std::int32_t Send(const void*, std::uint64_t, wxString address) override
    {
        return Record(address.ToStdString(), 0, false);
    }
    std::int32_t SendTo(const void*, std::uint64_t, std::uint32_t address,
                        std::uint32_t via) override
    {
        return Record(Ipv4Text(address), via, true);
    }

    int tick = 0;
    std::vector<Sent> sent;
    // Sends to an address, or by a card's index, fail with this result.
    std::map<std::string, std::int32_t> failures;
    std::map<std::uint32_t, std::int32_t> failuresVia;

private:
    std::int32_t Record(std::string address, std::uint32_t via, bool numeric)
    {
        sent.push_back({tick, address, via, numeric});
        if (const auto found = failuresVia.find(via); via != 0 && found != failuresVia.end())
            return found->second;
        const auto found = failures.find(address);
        return found == failures.end() ? 0 : found->second;
    }
};

NetworkCard Card(const char* name, const char* address, int prefix, std::uint32_t index)
{
    const std::uint32_t host = *ParseIpv4(address);
    return {name, host, prefix, host | ~NetmaskOfPrefix(prefix), index};
}

HostRange Range(const char* first, std::uint32_t count)
{
    return {*ParseIpv4(first), *ParseIpv4(first) + count - 1};
}

// The cycle's clock: each tick starts a tenth of a second after the last,
// however fast the test ticks; stepMs sets another pace.
int ticks = 0;
int stepMs = 100;
RequestCycle::Clock::time_point TickClock()
{
    return RequestCycle::Clock::time_point(std::chrono::seconds(10))
        + std::chrono::milliseconds(ticks * stepMs);
}

std::vector<NetworkCard> cards;
std::vector<NetworkCard> Cards()
{
    return cards;
}
void Ignore(const NetworkCard&, std::int32_t) {}

class RequestCycleTest : public testing::Test {
protected:
    void SetUp() override
    {
        cards.clear();
        ticks = 0;
        stepMs = 100;
        cycle.now = &TickClock;
        cycle.cards = &Cards;
        cycle.reportCardFailure = &Ignore;
        cycle.sendReport = &record;
    }

    // Ticks n times, a broadcast every `every` ticks from the first.
    void Ticks(int n, int every)
    {
        for (int i = 0; i < n; ++i, ++endpoint.tick) {
            ticks = endpoint.tick;
            cycle.Tick(endpoint, endpoint.tick % every == 0, stop);
        }
    }
    // Sends by number in each tick: with no cards, the range hosts.
    std::map<int, int> HostsByTick() const
    {
        std::map<int, int> count;
        for (const Sent& s : endpoint.sent)
            if (s.numeric)
                ++count[s.tick];
        return count;
    }
    int AskedOf(const std::string& host) const
    {
        return static_cast<int>(std::count_if(endpoint.sent.begin(), endpoint.sent.end(),
                                              [&](const Sent& s) { return s.address == host; }));
    }
    std::string ReportLine(const std::string& start) const
    {
        const std::string text = ReportText(ComposeReport(record.Record(), {}, 0, 0));
        const std::size_t at = text.find(start);
        return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
    }

    TickEndpoint endpoint;
    SendRecorder record;
    std::atomic<bool> stop{false};
    RequestCycle cycle{WindowPace};
};

TEST_F(RequestCycleTest, EachCardsSubnetBroadcastLeavesByThatCard)
{
    // eth0 holds two addresses of the subnet, eth1 one: eth0 sends once, and
    // eth1, on the same subnet, sends its own by its own index.
    cards = {Card("eth0", "10.220.0.1", 22, 2), Card("eth0", "10.220.0.9", 22, 2),
             Card("eth1", "10.220.0.2", 22, 3)};
    endpoint.failuresVia[3] = -ENETDOWN;
    Ticks(1, 80);

    std::vector<std::string> ways;
    for (const Sent& s : endpoint.sent)
        ways.push_back(s.address + " via " + std::to_string(s.via));
    EXPECT_EQ(ways, (std::vector<std::string>{" via 0", "10.220.3.255 via 2",
                                              "10.220.3.255 via 3"}));
    // The report says what became of each card's own request.
    const SendRecord sends = record.Record();
    ASSERT_EQ(sends.cards.size(), 3u);
    EXPECT_TRUE(sends.cards[0].result.sent);
    EXPECT_TRUE(sends.cards[1].result.sent);
    EXPECT_FALSE(sends.cards[2].result.sent);
    EXPECT_EQ(sends.cards[2].name, "eth1");
}

TEST_F(RequestCycleTest, ASendThatWouldBlockIsSkippedCountedAndReported)
{
    cycle.AddRange(Range("10.9.0.1", 3));
    endpoint.failures["10.9.0.2"] = -EWOULDBLOCK;
    Ticks(1, 80);

    // The host after it still went, in the same tick.
    EXPECT_EQ(AskedOf("10.9.0.3"), 1);
    EXPECT_EQ(record.Record().wouldBlock, 1u);
    EXPECT_EQ(ReportLine("  typed 10.9.0.1-10.9.0.3"),
              "  typed 10.9.0.1-10.9.0.3: not sent: would block");
}

TEST_F(RequestCycleTest, HostsInACardsOwnSubnetAreLeftToItsBroadcast)
{
    cards = {Card("eth0", "10.230.0.1", 24, 2)};
    cycle.AddRange(Range("10.230.0.10", 31));  // wholly on eth0's subnet
    cycle.AddRange(Range("10.230.0.250", 12)); // 10.230.0.250 to 10.230.1.5
    Ticks(3, 80);

    std::vector<std::string> hosts;
    for (const Sent& s : endpoint.sent)
        if (s.numeric && s.tick > 0 && s.address.rfind("10.230.", 0) == 0)
            hosts.push_back(s.address);
    for (const Sent& s : endpoint.sent) {
        if (s.tick == 0 && s.address.rfind("10.230.0.", 0) == 0) {
            EXPECT_EQ(s.address, "10.230.0.255") << "only the subnet broadcast goes on-link";
        }
    }
    EXPECT_TRUE(hosts.empty());
    EXPECT_EQ(AskedOf("10.230.1.0"), 1);
    EXPECT_EQ(AskedOf("10.230.1.5"), 1);
    EXPECT_EQ(AskedOf("10.230.0.250"), 0);
    EXPECT_EQ(ReportLine("  typed 10.230.0.10-10.230.0.40"),
              "  typed 10.230.0.10-10.230.0.40: asked by eth0's subnet broadcast");
    EXPECT_EQ(ReportLine("  typed 10.230.0.250-10.230.1.5"),
              "  typed 10.230.0.250-10.230.1.5: sent");

    // When that broadcast fails, so does what it asked.
    endpoint.failuresVia[2] = -ENETDOWN;
    endpoint.tick = 80;
    Ticks(1, 80);
    EXPECT_EQ(ReportLine("  typed 10.230.0.10-10.230.0.40"),
              "  typed 10.230.0.10-10.230.0.40: not sent: Network is down");
}

TEST(HostsToSweep, CutsEveryCardsSubnetOutOfARange)
{
    const std::vector<NetworkCard> two = {Card("eth0", "10.1.0.1", 24, 2),
                                          Card("eth1", "10.1.2.1", 23, 3),
                                          Card("eth2", "10.1.2.7", 24, 4)}; // nested in eth1's
    const std::vector<HostRange> left = HostsToSweep(Range("10.0.255.250", 1040), two);
    std::vector<std::string> texts;
    for (const HostRange& part : left)
        texts.push_back(Ipv4Text(part.first) + "-" + Ipv4Text(part.last));
    EXPECT_EQ(texts, (std::vector<std::string>{"10.0.255.250-10.0.255.255", "10.1.1.0-10.1.1.255",
                                               "10.1.4.0-10.1.4.9"}));
    EXPECT_TRUE(HostsToSweep(Range("10.1.0.5", 10), two).empty());
    EXPECT_EQ(HostsToSweep(Range("10.9.0.5", 10), two).size(), 1u);
}

// Sixteen /22s: 16,352 hosts, two broadcast periods' worth at the cap.
std::vector<HostRange> SixteenBlocks()
{
    std::vector<HostRange> blocks;
    for (std::uint32_t i = 0; i < 16; ++i)
        blocks.push_back({*ParseIpv4("10.100.0.1") + i * 1024, *ParseIpv4("10.100.3.254") + i * 1024});
    return blocks;
}

TEST_F(RequestCycleTest, ListedCamerasInLongRangesAreAskedAtEveryBroadcastWithinTheCap)
{
    for (const HostRange& block : SixteenBlocks())
        cycle.AddRange(block);
    // 2,001 cameras spread over the blocks, and one outside every range.
    std::vector<std::uint32_t> held;
    for (const HostRange& block : SixteenBlocks())
        for (std::uint32_t k = 0; k < 125; ++k)
            held.push_back(block.first + k * 8);
    held.push_back(*ParseIpv4("10.100.63.200"));
    held.push_back(*ParseIpv4("10.99.0.1"));
    cycle.heldHosts = [held] { return held; };
    Ticks(3 * 80, 80);

    for (const auto& [tick, count] : HostsByTick())
        EXPECT_LE(count, 100) << "tick " << tick;
    // Each period of 80 ticks asks every camera: at 25 a tick, 2,000 of them.
    std::set<std::string> all;
    for (const std::uint32_t host : held)
        all.insert(Ipv4Text(host));
    for (int period = 0; period < 3; ++period) {
        std::multiset<std::string> asked;
        for (const Sent& s : endpoint.sent)
            if (s.tick / 80 == period)
                asked.insert(s.address);
        std::size_t missing = 0;
        for (const std::uint32_t host : held)
            missing += asked.count(Ipv4Text(host)) == 0 ? 1 : 0;
        // 2,001 in the ranges, 2,000 a period: one may wait for the next
        // turn, and the one outside is never asked.
        EXPECT_LE(missing, 2u) << "period " << period;
    }
    EXPECT_EQ(AskedOf("10.99.0.1"), 0);
    EXPECT_GE(AskedOf("10.100.63.200"), 2);
}

TEST_F(RequestCycleTest, TicksThatComeFasterKeepTheCapOfAThousandASecond)
{
    for (const HostRange& block : SixteenBlocks())
        cycle.AddRange(block);
    stepMs = 50; // ticks twice as fast as they should come
    Ticks(60, 80);
    // Any 20 ticks are one second: never more than 1,000 hosts.
    const std::map<int, int> perTick = HostsByTick();
    for (int first = 0; first + 20 <= 60; ++first) {
        int sum = 0;
        for (int tick = first; tick < first + 20; ++tick)
            sum += perTick.count(tick) ? perTick.at(tick) : 0;
        EXPECT_LE(sum, 1000) << "ticks " << first << " to " << first + 19;
    }
    EXPECT_EQ(perTick.at(0), 100);
}

TEST_F(RequestCycleTest, ShortRangesAreNotAskedTwice)
{
    cycle.AddRange(Range("10.9.0.1", 250));
    cycle.heldHosts = [] { return std::vector<std::uint32_t>{*ParseIpv4("10.9.0.200")}; };
    Ticks(2 * 80, 80);
    // The sweep asks every host at every broadcast already.
    EXPECT_EQ(AskedOf("10.9.0.200"), 2);
    EXPECT_EQ(AskedOf("10.9.0.1"), 2);
}

TEST(FindPaceCycle, KeepsTheCapAndSaysHowFarTheSweepGot)
{
    TickEndpoint endpoint;
    RequestCycle cycle{FindPace};
    cycle.now = &TickClock;
    stepMs = 100;
    cycle.cards = [] { return std::vector<NetworkCard>{}; };
    for (const HostRange& block : SixteenBlocks())
        cycle.AddRange(block);
    std::atomic<bool> stop{false};
    for (; endpoint.tick < 20; ++endpoint.tick) {
        ticks = endpoint.tick;
        cycle.Tick(endpoint, endpoint.tick % 10 == 0, stop);
    }

    std::map<int, int> perTick;
    for (const Sent& s : endpoint.sent)
        if (s.address != "255.255.255.255")
            ++perTick[s.tick];
    for (int tick = 0; tick < 20; ++tick)
        EXPECT_EQ(perTick[tick], 100) << "tick " << tick;
    const SweepProgress progress = cycle.Progress();
    EXPECT_EQ(progress.asked, 2000u);
    EXPECT_EQ(progress.hosts, 16u * 1022u);
}

TEST(FindPaceCycle, AFewHostsAreStillSpreadOverTheSecondAndAllAsked)
{
    TickEndpoint endpoint;
    RequestCycle cycle{FindPace};
    cycle.now = &TickClock;
    stepMs = 100;
    cycle.cards = [] { return std::vector<NetworkCard>{}; };
    cycle.AddRange(Range("10.9.0.1", 30));
    std::atomic<bool> stop{false};
    for (; endpoint.tick < 10; ++endpoint.tick) {
        ticks = endpoint.tick;
        cycle.Tick(endpoint, endpoint.tick % 10 == 0, stop);
    }
    EXPECT_EQ(endpoint.sent.size(), 31u);
    const SweepProgress progress = cycle.Progress();
    EXPECT_EQ(progress.asked, 30u);
    EXPECT_EQ(progress.hosts, 30u);
}

} // namespace
