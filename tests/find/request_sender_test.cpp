/*
 * Drives a RequestSender against an endpoint that records sends instead of making them, then
 * compares addresses, order and times with the expected rounds. A test fills RequestTargets,
 * FindCycle builds a RequestCycle from them at FindPace, and the sender works through that cycle
 * between Start and Stop. Sends are recorded while the test thread sleeps, so a mutex guards the
 * recording. Times come from the real clock and are checked with tolerances.
 */
#include "find/request_sender.h"
#include "find/request_targets.h"
#include "core/request_cycle.h"
#include "net/broadcast_recv.h"
#include "discovery/discovery_request.h"
#include "net/ipv4_address.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes every send with its time; sends nothing.
class RecordingEndpoint final : public BroadcastRecv {
public:
    struct Sent {
        double at; // seconds after the recording began
        std::string address;
    };

    std::int32_t Open(std::int32_t, ReceiveHandler, void*, EmptyDatagramNotice) override
    {
        return 0;
    }
    void Close() override {}
    std::uint16_t LocalPort() const override { return 0; }
    std::int32_t Send(const void*, std::uint64_t, wxString address) override
    {
        // kovil-find sends every request by number.
        return Record(true, "text:" + address.ToStdString());
    }
    std::int32_t SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                        std::uint32_t) override
    {
        // The length is compared first, so memcmp does not read past the end of shorter data.
        const bool request = length == DiscoveryRequestLength
            && std::memcmp(data, DiscoveryRequest, DiscoveryRequestLength) == 0;
        return Record(request, Ipv4Text(address));
    }

    // Returns a copy made under the lock, so a test can walk it without holding up the sender.
    std::vector<Sent> Taken()
    {
        std::lock_guard<std::mutex> guard(lock);
        return sent;
    }

    // Sends to this address fail with this result.
    std::map<std::string, std::int32_t> failures;

private:
    // A send is noted even when it is set to fail, so failed attempts count in the expected
    // rounds. Anything that is not the discovery request gets a prefix that makes the address
    // comparison fail.
    std::int32_t Record(bool request, std::string address)
    {
        const std::chrono::duration<double> at = Clock::now() - start;
        std::lock_guard<std::mutex> guard(lock);
        sent.push_back({at.count(), request ? address : "not the request: " + address});
        const auto failure = failures.find(address);
        return failure == failures.end() ? 0 : failure->second;
    }

    // Set when the endpoint is constructed, before the sender exists, so the recorded times
    // include the short set-up.
    const Clock::time_point start = Clock::now();
    std::mutex lock;
    std::vector<Sent> sent;
};

NetworkCard Card(const char* name, const char* address, int prefix)
{
    const std::uint32_t host = *ParseIpv4(address);
    return {name, host, prefix, host | ~NetmaskOfPrefix(prefix)};
}

std::vector<NetworkCard> TwoCards()
{
    // eth0 has two addresses on one subnet: one request for both.
    return {Card("eth0", "10.1.0.5", 24), Card("eth0", "10.1.0.6", 24),
            Card("eth1", "10.2.0.5", 16)};
}

std::vector<NetworkCard> NoCards()
{
    return {};
}

// Report is set as a plain function without a context argument, so its results live here, outlast
// a test and must be cleared before use.
std::vector<std::string> reports;
void Report(const NetworkCard& card, std::int32_t result)
{
    reports.push_back(card.name + " " + Ipv4Text(card.broadcast) + " " + std::to_string(result));
}

// kovil-find's cycle, as its run sets it up.
struct FindCycle {
    FindCycle(const RequestTargets& targets, RequestCycle::CardList cards)
    {
        cycle.cards = cards;
        cycle.reportCardFailure = &Report;
        AskTargets(cycle, targets);
    }
    RequestCycle cycle{FindPace};
};

TEST(RequestSender, EveryDestinationAtOnceThenEverySecond)
{
    RecordingEndpoint endpoint;
    endpoint.failures["10.2.255.255"] = -101;
    reports.clear();
    RequestTargets targets;
    targets.addresses = {"10.3.0.20", "10.4.0.20"};
    FindCycle found(targets, &TwoCards);
    RequestSender sender(endpoint, found.cycle);
    sender.Start();
    // Halfway between the round at 2 s and the one due at 3 s, which leaves exactly three rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const Clock::time_point stopping = Clock::now();
    sender.Stop();
    const std::chrono::duration<double> stopped = Clock::now() - stopping;
    const std::vector<RecordingEndpoint::Sent> sent = endpoint.Taken();

    // Rounds at 0, 1 and 2 s, each in this order.
    const std::vector<std::string> round = {"255.255.255.255", "10.1.0.255", "10.2.255.255",
                                            "10.3.0.20", "10.4.0.20"};
    ASSERT_EQ(sent.size(), 3 * round.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::size_t number = i / round.size();
        EXPECT_EQ(sent[i].address, round[i % round.size()]) << i;
        EXPECT_GE(sent[i].at, number - 0.01) << i;
        EXPECT_LT(sent[i].at, number + 0.25) << i;
    }
    // The failing card was told of once, as the window tells it.
    EXPECT_EQ(reports, std::vector<std::string>{"eth1 10.2.255.255 -101"});
    // Stop does not wait for the next round.
    EXPECT_LT(stopped.count(), 0.25);
    // This wait runs to about 3.2 s, past the next round, so a sender still at work would add to
    // the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(endpoint.Taken().size(), sent.size());
}

TEST(RequestSender, RangeHostsAreSpreadOverEachSecond)
{
    RecordingEndpoint endpoint;
    RequestTargets targets;
    targets.ranges = {{*ParseIpv4("10.9.0.1"), *ParseIpv4("10.9.0.25")},
                      {*ParseIpv4("10.9.1.1"), *ParseIpv4("10.9.1.5")}};
    FindCycle found(targets, &NoCards);
    RequestSender sender(endpoint, found.cycle);
    sender.Start();
    // The last hosts of the second round are due at 1.9 s and a third round at 2 s; stopping falls
    // between them.
    std::this_thread::sleep_for(std::chrono::milliseconds(1950));
    sender.Stop();

    // Two rounds of the broadcast and 30 hosts, 3 a tenth of a second.
    std::vector<std::string> hosts;
    for (int i = 1; i <= 25; ++i)
        hosts.push_back("10.9.0." + std::to_string(i));
    for (int i = 1; i <= 5; ++i)
        hosts.push_back("10.9.1." + std::to_string(i));
    const std::vector<RecordingEndpoint::Sent> sent = endpoint.Taken();
    ASSERT_EQ(sent.size(), 2 * (1 + hosts.size()));
    for (std::size_t number = 0; number < 2; ++number) {
        const std::size_t first = number * (1 + hosts.size());
        EXPECT_EQ(sent[first].address, "255.255.255.255");
        for (std::size_t h = 0; h < hosts.size(); ++h) {
            const RecordingEndpoint::Sent& s = sent[first + 1 + h];
            EXPECT_EQ(s.address, hosts[h]);
            const double tenth = number + 0.1 * static_cast<double>(h / 3);
            EXPECT_GE(s.at, tenth - 0.01) << s.address;
            EXPECT_LT(s.at, tenth + 0.1) << s.address;
        }
    }
}

TEST(RequestSender, StopsBeforeItStarted)
{
    RecordingEndpoint endpoint;
    {
        FindCycle found({}, &NoCards);
        // Destroyed without Start: the destructor must cope with a sender that has nothing to
        // stop.
        RequestSender sender(endpoint, found.cycle);
    }
    FindCycle found({}, &NoCards);
    RequestSender sender(endpoint, found.cycle);
    sender.Start();
    sender.Stop();
    sender.Stop();
    // Without cards or targets a round is the one general broadcast. Stop may come before or after
    // it, so both 0 and 1 are right; the second Stop must do no harm.
    EXPECT_LE(endpoint.Taken().size(), 1u);
}

} // namespace
