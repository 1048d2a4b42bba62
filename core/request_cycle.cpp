/*
 * Other threads edit the typed entries under a lock, and Follow copies them to the ticking
 * thread's own lists when their version has moved. A broadcast tick sends the broadcasts, rereads
 * the cards, cuts their subnets out of the ranges, starts a sweep round if none is running and
 * picks the held hosts. Every tick then spends a budget of range requests, held hosts first and
 * the sweep after them. Both go through AskRangeHost, so one record of send times caps them
 * together.
 */
#include "core/request_cycle.h"

#include "base/network_text.h"
#include "base/untrusted_text.h"
#include "discovery/discovery_request.h"
#include "net/broadcast_recv.h"
#include "net/ipv4_address.h"
#include "net/send_error.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;

template <class T>
bool Holds(const std::vector<T>& list, const T& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
bool Erase(std::vector<T>& list, const T& item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}

} // namespace

RequestCycle::RequestCycle(CyclePace pace) : pace(pace) {}

void RequestCycle::AddAddress(std::string address)
{
    if (address.empty())
        return;
    std::lock_guard<std::mutex> guard(typedLock);
    if (!Holds(typedAddresses, address)) {
        typedAddresses.push_back(std::move(address));
        ++typedVersion;
    }
}

void RequestCycle::AddRange(HostRange range, std::string text)
{
    if (text.empty())
        text = RangeTexts({range}).front();
    std::lock_guard<std::mutex> guard(typedLock);
    if (!Holds(typedRanges, range)) {
        typedRanges.push_back(range);
        typedRangeTexts.push_back(std::move(text));
        ++typedVersion;
    }
}

void RequestCycle::RemoveAddress(const std::string& address)
{
    std::lock_guard<std::mutex> guard(typedLock);
    if (Erase(typedAddresses, address))
        ++typedVersion;
}

void RequestCycle::RemoveRange(HostRange range)
{
    std::lock_guard<std::mutex> guard(typedLock);
    const auto found = std::find(typedRanges.begin(), typedRanges.end(), range);
    if (found == typedRanges.end())
        return;
    // The text goes first, while found still gives the index; erasing from typedRanges would
    // invalidate it. Both lists must lose the same position, as they are matched by index.
    typedRangeTexts.erase(typedRangeTexts.begin() + (found - typedRanges.begin()));
    typedRanges.erase(found);
    ++typedVersion;
}

void RequestCycle::PrintCardFailure(const NetworkCard& card, std::int32_t result)
{
    // The card's name and the error's words are the system's text: escaped,
    // as a camera's name is, so no name can drive the terminal.
    std::fprintf(stderr, "request to %s on %s (%s/%d) not sent: %s\n",
                 Ipv4Text(card.broadcast).c_str(),
                 EscapeForTerminal(RepairUtf8(card.name)).c_str(), Ipv4Text(card.address).c_str(),
                 card.prefix, EscapeForTerminal(RepairUtf8(SendErrorText(result))).c_str());
    std::fflush(stderr);
}

SweepProgress RequestCycle::Progress() const
{
    const std::uint64_t hosts = hostsToSweep.load();
    // From the first finished round on, the sweep is reported as complete, although later rounds
    // count from 0 again. Until then the count is capped, since removing a range can bring the
    // hosts below what was already asked.
    return {roundsDone.load() > 0 ? hosts : std::min(askedThisRound.load(), hosts), hosts};
}

TypedHosts RequestCycle::Typed() const
{
    std::lock_guard<std::mutex> guard(typedLock);
    return {typedVersion, typedAddresses, typedRanges};
}

void RequestCycle::Follow()
{
    {
        std::lock_guard<std::mutex> guard(typedLock);
        if (version == typedVersion)
            return;
        addresses = typedAddresses;
        ranges = typedRanges;
        rangeTexts = typedRangeTexts;
        version = typedVersion;
    }
    if (sendReport) {
        std::vector<std::string> entries = addresses;
        entries.insert(entries.end(), rangeTexts.begin(), rangeTexts.end());
        sendReport->TypedEntries(entries);
    }
    // No card has been asked anew here, so there are no results to report; the changed ranges are
    // only cut with the cards last read.
    CutCardSubnets(nullptr);
}

void RequestCycle::CutCardSubnets(const std::vector<CardSend>* told)
{
    swept.clear();
    sweptHosts = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::vector<HostRange> parts = HostsToSweep(ranges[i], lastCards);
        // No parts left means that card subnets cover the whole range, so no host of it is swept.
        // The report then gets the result of the first such card's broadcast in place of single
        // sends.
        if (parts.empty() && told && sendReport) {
            const std::vector<CardSubnetHosts> asking = HostsInCardSubnets(ranges[i], lastCards);
            const auto card = std::find_if(told->begin(), told->end(), [&](const CardSend& sent) {
                return !asking.empty() && sent.card.name == asking.front().card;
            });
            if (card != told->end())
                sendReport->AskedByCard(rangeTexts[i], card->card.name, card->result);
        }
        for (const HostRange& part : parts) {
            swept.push_back(part);
            sweptHosts += part.Count();
        }
    }
    hostsToSweep = sweptHosts;
}

std::int32_t RequestCycle::SendAddress(BroadcastRecv& endpoint, const std::string& address,
                                       std::uint32_t host)
{
    if (pace.byText)
        return endpoint.Send(DiscoveryRequest, DiscoveryRequestLength, FromNarrowText(address));
    return endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, host);
}

std::size_t RequestCycle::RangeRoom(std::size_t limit) const
{
    const Clock::time_point at = now();
    std::size_t room = 0;
    // Send times run from the oldest at rangeAt to the newest, so the first one under a second old
    // ends the count. If 950 of the 1,000 are that recent, a limit of 100 yields 50.
    while (room < limit && room < rangeSent.size()
           && at - rangeSent[(rangeAt + room) % rangeSent.size()] >= std::chrono::seconds(1))
        ++room;
    return room;
}

// Call only within the room RangeRoom gave: each send overwrites the oldest time, which must be a
// second old by then for the cap to hold.
std::int32_t RequestCycle::AskRangeHost(BroadcastRecv& endpoint, std::uint32_t host)
{
    const std::int32_t result = endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, host);
    // Noted once it went, so that the cap holds for the wire.
    rangeSent[rangeAt] = now();
    rangeAt = (rangeAt + 1) % rangeSent.size();
    return result;
}

void RequestCycle::AskHeld(BroadcastRecv& endpoint, std::size_t count,
                           const std::atomic<bool>& stop)
{
    // held is rebuilt at each broadcast, so the turn resumes by host value, not by position. With
    // 5, 9, 12 held and heldNext 10, the order is 12, 5, 9. count must not exceed heldLeft, which
    // also keeps an empty list from being read.
    auto at = std::lower_bound(held.begin(), held.end(), heldNext);
    for (std::size_t i = 0; i < count && !stop; ++i) {
        if (at == held.end())
            at = held.begin();
        const std::uint32_t host = *at++;
        const std::int32_t result = AskRangeHost(endpoint, host);
        if (sendReport)
            TellRangeHost(*sendReport, ranges, rangeTexts, host, result);
        heldNext = host + 1; // past the top, the turn starts again
        --heldLeft;
    }
}

void RequestCycle::Sweep(BroadcastRecv& endpoint, std::size_t count, const std::atomic<bool>& stop)
{
    const bool wasRunning = sweep.Running();
    sweep.Take(swept, count, due);
    for (const std::uint32_t host : due) {
        if (stop)
            break;
        const std::int32_t result = AskRangeHost(endpoint, host);
        if (sendReport)
            TellRangeHost(*sendReport, ranges, rangeTexts, host, result);
        ++askedThisRound;
    }
    // Only the step from running to finished counts, so idle ticks between rounds add nothing.
    if (wasRunning && !sweep.Running())
        ++roundsDone;
}

void RequestCycle::Tick(BroadcastRecv& endpoint, bool broadcast, const std::atomic<bool>& stop)
{
    // Comes first, so that the whole tick works on one set of entries.
    Follow();
    if (broadcast) {
        const std::int32_t limited =
            pace.byText ? endpoint.Send(DiscoveryRequest, DiscoveryRequestLength, wxString())
                        : endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, LimitedBroadcast);
        lastCards = cards();
        if (cardsRead)
            cardsRead(lastCards);
        const std::vector<CardSend> told =
            cardBroadcasts.Send(endpoint, lastCards, reportCardFailure);
        if (sendReport)
            sendReport->Broadcast(limited, told);
        // Runs after the card broadcasts because it reports their results, and before the round
        // starts so that it sweeps the newly cut parts.
        CutCardSubnets(&told);
    }
    if (broadcast || pace.addressesEveryTick) {
        for (const std::string& address : addresses) {
            const std::optional<std::uint32_t> host = ParseIpv4(address);
            if (!pace.byText && !host)
                continue; // only numbers can go by number
            // By text, an address that ParseIpv4 cannot read is still sent, and is reported with
            // host 0.
            const std::int32_t result = SendAddress(endpoint, address, host.value_or(0));
            if (sendReport)
                sendReport->Typed(address, host.value_or(0), result);
        }
    }
    if (broadcast) {
        // A round longer than the broadcast period carries on; restarting it here would keep its
        // last hosts from ever being asked.
        if (!sweep.Running()) {
            sweep.StartRound(swept);
            askedThisRound = 0;
        }
        held.clear();
        // The window carries 80 * 100 = 8,000 hosts between broadcasts, kovil-find 10 * 100 =
        // 1,000. Up to that number the sweep is not supplemented by held hosts.
        const std::uint64_t carried =
            static_cast<std::uint64_t>(pace.ticksABroadcast) * pace.rangeHostsPerTick;
        if (sweptHosts > carried && heldHosts) {
            for (const std::uint32_t host : heldHosts()) {
                const bool inSwept = std::any_of(swept.begin(), swept.end(), [&](const HostRange& part) {
                    return part.first <= host && host <= part.last;
                });
                if (inSwept)
                    held.push_back(host);
            }
            // Sorting serves both std::unique and the lower_bound in AskHeld. An address held by
            // two cameras is asked once.
            std::sort(held.begin(), held.end());
            held.erase(std::unique(held.begin(), held.end()), held.end());
        }
        // Hosts beyond the limit get their turn after later broadcasts, since heldNext is kept.
        heldLeft = std::min(held.size(), MaxHeldAsked);
    }

    std::size_t budget = RangeRoom(pace.rangeHostsPerTick);
    // Held hosts take at most 25 of the budget, so a full 100 leaves the sweep 75. Over the
    // window's 80 ticks that makes 2,000, just MaxHeldAsked.
    const std::size_t heldNow = std::min({HeldPerTick, heldLeft, budget});
    AskHeld(endpoint, heldNow, stop);
    budget -= heldNow;
    if (pace.spreadTicks > 0) {
        const auto ticks = static_cast<std::uint64_t>(pace.spreadTicks);
        // Rounded up so the round fits its ticks: 254 hosts over 10 ticks go 26 a tick, with 20 in
        // the last, while 25 a tick would leave 4 over.
        budget = static_cast<std::size_t>(
            std::min<std::uint64_t>(budget, (sweptHosts + ticks - 1) / ticks));
    }
    Sweep(endpoint, budget, stop);
}
