#include "find/request_sender.h"

#include "net/broadcast_recv.h"
#include "discovery/discovery_request.h"
#include "net/ipv4_address.h"
#include "discovery/range_sweep.h"

#include <chrono>

namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;
constexpr int TenthsARound = 10;
constexpr auto Tenth = std::chrono::milliseconds(100);

} // namespace

RequestSender::RequestSender(BroadcastRecv& endpoint, const RequestTargets& targets,
                             CardBroadcasts::CardList cards, CardBroadcasts::FailureReport report,
                             SendReport* sends)
    : endpoint(endpoint),
      ranges(targets.ranges),
      rangeTexts(RangeTexts(targets.ranges)),
      cards(cards),
      report(report),
      sends(sends)
{
    for (const std::string& address : targets.addresses) {
        if (const std::optional<std::uint32_t> host = ParseIpv4(address)) {
            addresses.push_back(*host);
            addressTexts.push_back(address);
        }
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
    if (sends) {
        std::vector<std::string> entries = addressTexts;
        entries.insert(entries.end(), rangeTexts.begin(), rangeTexts.end());
        sends->TypedEntries(entries);
    }
    RangeSweep sweep;
    std::vector<std::uint32_t> due;
    // Tenths keep to the clock, however long their sends take.
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(lock);
    for (int tenth = 0; !stopping; tenth = (tenth + 1) % TenthsARound) {
        guard.unlock();
        if (tenth == 0) {
            const std::int32_t limited =
                endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, LimitedBroadcast);
            const std::vector<CardSend> told = cardBroadcasts.Send(endpoint, cards, report);
            if (sends)
                sends->Broadcast(limited, told);
            for (std::size_t i = 0; i < addresses.size(); ++i) {
                const std::int32_t result =
                    endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, addresses[i]);
                if (sends)
                    sends->Typed(addressTexts[i], addresses[i], result);
            }
            sweep.StartRound(ranges);
        }
        sweep.Take(ranges, hostsPerTenth, due);
        for (const std::uint32_t host : due) {
            const std::int32_t result =
                endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, host);
            if (sends)
                TellRangeHost(*sends, ranges, rangeTexts, host, result);
        }
        guard.lock();
        next += Tenth;
        wake.wait_until(guard, next, [this] { return stopping; });
    }
}
