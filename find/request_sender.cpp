#include "find/request_sender.h"

#include "discovery/broadcast_recv.h"
#include "discovery/discovery_request.h"
#include "discovery/ipv4_address.h"
#include "discovery/range_sweep.h"

#include <chrono>

namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;
constexpr int TenthsARound = 10;
constexpr auto Tenth = std::chrono::milliseconds(100);

} // namespace

RequestSender::RequestSender(BroadcastRecv& endpoint, const RequestTargets& targets,
                             CardBroadcasts::CardList cards, CardBroadcasts::FailureReport report)
    : endpoint(endpoint), ranges(targets.ranges), cards(cards), report(report)
{
    for (const std::string& address : targets.addresses) {
        if (const std::optional<std::uint32_t> host = ParseIpv4(address))
            addresses.push_back(*host);
    }
    std::uint64_t hosts = 0;
    for (const HostRange& range : ranges)
        hosts += range.Count();
    hostsPerTenth = static_cast<std::size_t>((hosts + TenthsARound - 1) / TenthsARound);
}

RequestSender::~RequestSender()
{
    Stop();
}

void RequestSender::Start()
{
    thread = std::thread(&RequestSender::Loop, this);
}

void RequestSender::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void RequestSender::Loop()
{
    RangeSweep sweep;
    std::vector<std::uint32_t> due;
    // Tenths keep to the clock, however long their sends take.
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(lock);
    for (int tenth = 0; !stopping; tenth = (tenth + 1) % TenthsARound) {
        guard.unlock();
        if (tenth == 0) {
            endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, LimitedBroadcast);
            cardBroadcasts.Send(endpoint, cards, report);
            for (const std::uint32_t address : addresses)
                endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, address);
            sweep.StartRound(ranges);
        }
        sweep.Take(ranges, hostsPerTenth, due);
        for (const std::uint32_t host : due)
            endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, host);
        guard.lock();
        next += Tenth;
        wake.wait_until(guard, next, [this] { return stopping; });
    }
}
