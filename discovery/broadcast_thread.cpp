/*
 * Sends discovery requests from a thread of its own: a broadcast round every eight seconds or so,
 * and between rounds the typed addresses and a share of the typed ranges on each short cycle.
 * Other threads edit the typed lists under manualLock and raise manualVersion; Entry copies the
 * lists when that number differs from its own and sends from the copies without the lock. Where a
 * send report is set, it hears the entries before any result for them.
 */
#include "discovery/broadcast_thread.h"

#include "base/network_text.h"
#include "base/now_seconds.h"
#include "net/broadcast_recv.h"
#include "discovery/discovery_request.h"
#include "net/ipv4_address.h"
#include "discovery/range_sweep.h"
#include "net/send_error.h"

#include <algorithm>
#include <cstdio>

namespace {

// Seconds counted whole with a strict test, so broadcasts go 8 apart.
constexpr std::int64_t BroadcastBoundStep = 7;
// Typed addresses are asked once a cycle, so this keeps each below ten requests a second. A stop
// may have to wait this pause out.
constexpr unsigned long CyclePauseMs = 100;
// Hosts of typed ranges asked in one cycle: 800 a broadcast period, and
// the typed addresses and the stop flag never wait long behind them.
constexpr std::size_t RangeHostsPerCycle = 100;

template <class T>
bool Holds(const std::vector<T>& list, const T& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Removes the first match and says whether there was one, so callers raise the version only for a
// real change.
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

BroadcastThread::BroadcastThread() : wxThread(wxTHREAD_JOINABLE) {}

// Entry uses this object's members, so it must have returned before they are destroyed. The wait
// is blocking and handles no window events meanwhile.
BroadcastThread::~BroadcastThread()
{
    if (IsRunning()) {
        stop = true;
        Wait(wxTHREAD_WAIT_BLOCK);
    }
}

void BroadcastThread::AddManualAddress(std::string address)
{
    // An empty text must not get into the list: Entry passes an empty string to Send for the
    // limited broadcast.
    if (address.empty())
        return;
    wxMutexLocker guard(manualLock);
    // An address already there leaves the version alone, which spares the thread a needless copy.
    if (!Holds(manualAddresses, address)) {
        manualAddresses.push_back(std::move(address));
        ++manualVersion;
    }
}

void BroadcastThread::AddManualRange(HostRange range)
{
    wxMutexLocker guard(manualLock);
    if (!Holds(manualRanges, range)) {
        manualRanges.push_back(range);
        ++manualVersion;
    }
}

// Takes effect when Entry next compares versions; a cycle already under way still sends to the
// address from its copy.
void BroadcastThread::RemoveManualAddress(const std::string& address)
{
    wxMutexLocker guard(manualLock);
    if (Erase(manualAddresses, address))
        ++manualVersion;
}

void BroadcastThread::RemoveManualRange(HostRange range)
{
    wxMutexLocker guard(manualLock);
    if (Erase(manualRanges, range))
        ++manualVersion;
}

void BroadcastThread::PrintCardFailure(const NetworkCard& card, std::int32_t result)
{
    std::fprintf(stderr, "request to %s on %s (%s/%d) not sent: %s\n",
                 Ipv4Text(card.broadcast).c_str(), card.name.c_str(),
                 Ipv4Text(card.address).c_str(), card.prefix, SendErrorText(result).c_str());
    std::fflush(stderr);
}

wxThread::ExitCode BroadcastThread::Entry()
{
    // With 0 the first broadcast goes out as soon as the clock is past 0, without waiting a
    // period.
    std::int64_t bound = 0;
    std::vector<std::string> addresses;
    std::vector<HostRange> ranges;
    std::uint64_t version = 0;
    RangeSweep sweep;
    std::vector<std::uint32_t> due;
    std::vector<std::string> rangeTexts; // what the send report calls each range
    while (!stop) {
        bool changed = false;
        {
            // Copied, so the interface thread never waits for the sends.
            wxMutexLocker guard(manualLock);
            // Most cycles find no change and skip the copy, so the lock is held only for a
            // comparison.
            if (version != manualVersion) {
                addresses = manualAddresses;
                ranges = manualRanges;
                version = manualVersion;
                changed = true;
            }
        }
        if (changed && sendReport) {
            // Made anew together with the copy of the ranges, so the texts and the ranges stay in
            // step for TellRangeHost.
            rangeTexts = RangeTexts(ranges);
            std::vector<std::string> entries = addresses;
            entries.insert(entries.end(), rangeTexts.begin(), rangeTexts.end());
            sendReport->TypedEntries(entries);
        }
        const std::int64_t now = NowSeconds();
        // A round at second 100 sets bound to 107; 107 fails the strict test, so the next goes at
        // 108.
        if (now > bound) {
            const std::int32_t limited =
                endpoint->Send(DiscoveryRequest, DiscoveryRequestLength, wxString());
            const std::vector<CardSend> told =
                cardBroadcasts.Send(*endpoint, cards, reportCardFailure);
            // Told once both the limited and the card results are in, and before this cycle's
            // typed requests, because it begins a new cycle for them.
            if (sendReport)
                sendReport->Broadcast(limited, told);
            // The ranges begin a new round with each broadcast.
            sweep.StartRound(ranges);
            bound = now + BroadcastBoundStep;
        }
        for (const std::string& address : addresses) {
            const std::int32_t result =
                endpoint->Send(DiscoveryRequest, DiscoveryRequestLength, FromNarrowText(address));
            if (sendReport)
                sendReport->Typed(address, ParseIpv4(address).value_or(0), result);
        }
        sweep.Take(ranges, RangeHostsPerCycle, due);
        for (const std::uint32_t host : due) {
            // Checked between hosts, so a stop need not wait for the rest of the cycle's share.
            if (stop)
                break;
            const std::int32_t result =
                endpoint->SendTo(DiscoveryRequest, DiscoveryRequestLength, host);
            if (sendReport)
                TellRangeHost(*sendReport, ranges, rangeTexts, host, result);
        }
        wxThread::Sleep(CyclePauseMs);
    }
    return nullptr;
}
