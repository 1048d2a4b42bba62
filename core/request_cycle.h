#pragma once

#include "discovery/card_broadcasts.h"
#include "discovery/range_sweep.h"
#include "discovery/send_report.h"
#include "discovery/typed_entry.h"
#include "net/network_cards.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class BroadcastRecv;

// How a program paces its requests; the cycle is the same for all.
struct CyclePace {
    // The typed addresses at every tick, or only with each broadcast.
    bool addressesEveryTick = true;
    // The limited broadcast and the typed addresses go as text (an empty
    // text broadcasts) or by number.
    bool byText = true;
    // Requests to hosts of typed ranges a tick, at most: with a tick every
    // 100 ms, never more than 1,000 a second.
    std::size_t rangeHostsPerTick = 100;
    // When set, a round's hosts are spread evenly over this many ticks,
    // within the cap above.
    int spreadTicks = 0;
    // Ticks from one broadcast to the next: a round of more hosts than
    // these ticks can carry outlasts a broadcast period.
    int ticksABroadcast = 80;
};

// The window: a tick every 100 ms, each typed address at every tick and
// each range host once per broadcast (8 s), at most 100 a tick.
inline constexpr CyclePace WindowPace{true, true, 100, 0, 80};
// kovil-find: a tick every 100 ms and a broadcast every ten; everything
// with each broadcast, the range hosts spread over its ten ticks, at most
// 100 a tick.
inline constexpr CyclePace FindPace{false, false, 100, 10, 10};

// The typed entries as the cycle holds them; version grows with each change.
struct TypedHosts {
    std::uint64_t version = 0;
    std::vector<std::string> addresses;
    std::vector<HostRange> ranges;
};

// How far the sweep of the typed ranges got: hosts asked at least once,
// of those swept one by one.
struct SweepProgress {
    std::uint64_t asked = 0;
    std::uint64_t hosts = 0;
};

// The requests of every program: the broadcasts (255.255.255.255 and each
// card's subnet, by that card, the card list read anew each time, a
// failing card told of once), the typed addresses and the hosts of the
// typed ranges, save those in a card's own subnet, which its broadcast
// asks. When the ranges hold more hosts than a broadcast period can carry,
// the hosts that listed cameras hold are asked at every broadcast besides
// (at most MaxHeldAsked of them, HeldPerTick a tick, out of the cap), so
// that no camera that answers expires while the long round goes on. A
// driver thread calls Tick; any thread changes the typed entries.
class RequestCycle {
public:
    using CardList = CardBroadcasts::CardList;
    using CardFailureReport = CardBroadcasts::FailureReport;

    using Clock = std::chrono::steady_clock;
    // Hosts of ranges asked in any second, however the ticks fall.
    static constexpr std::size_t MaxRangeHostsASecond = 1'000;
    static constexpr std::size_t MaxHeldAsked = 2'000;
    static constexpr std::size_t HeldPerTick = 25;

    explicit RequestCycle(CyclePace pace = WindowPace);

    // Any thread; asked from the next tick on. Byte-exact duplicates and
    // empty text are ignored, as is a range held already.
    void AddAddress(std::string address);
    // text: what the send report calls the range, as the user typed it;
    // empty gives "first-last".
    void AddRange(HostRange range, std::string text = {});
    // One not held is ignored.
    void RemoveAddress(const std::string& address);
    void RemoveRange(HostRange range);

    // The driver's thread: one tick's sends, with the broadcasts first
    // when broadcast is set. stop is seen between the hosts of a range.
    void Tick(BroadcastRecv& endpoint, bool broadcast, const std::atomic<bool>& stop);

    // Set before the first tick and left alone afterwards.
    CardList cards = &BroadcastCards;
    CardFailureReport reportCardFailure = &PrintCardFailure;
    SendReport* sendReport = nullptr; // told of every send, when set; not owned
    // The addresses the listed cameras hold, asked at each broadcast on the
    // ticking thread; none when unset.
    std::function<std::vector<std::uint32_t>()> heldHosts;
    // The clock of that cap; a test seam.
    Clock::time_point (*now)() = &Clock::now;
    // Told the cards each time the cycle reads them, on the ticking thread.
    std::function<void(const std::vector<NetworkCard>&)> cardsRead;

    // Any thread.
    SweepProgress Progress() const;
    // A copy of the typed entries under their lock.
    TypedHosts Typed() const;

    // One line on standard error; standard output carries the receive trace.
    static void PrintCardFailure(const NetworkCard& card, std::int32_t result);

private:
    // Copies the typed entries when they changed, so that the other
    // threads never wait for the sends.
    void Follow();
    // The parts of the typed ranges swept one by one, with the cards of the
    // last broadcast; told, when given, the report hears of the ranges
    // their cards ask and what became of those cards' requests.
    void CutCardSubnets(const std::vector<CardSend>* told);
    void AskHeld(BroadcastRecv& endpoint, std::size_t count, const std::atomic<bool>& stop);
    void Sweep(BroadcastRecv& endpoint, std::size_t count, const std::atomic<bool>& stop);
    // Range hosts that may go now without passing the cap, at most limit.
    std::size_t RangeRoom(std::size_t limit) const;
    std::int32_t AskRangeHost(BroadcastRecv& endpoint, std::uint32_t host);
    std::int32_t SendAddress(BroadcastRecv& endpoint, const std::string& address,
                             std::uint32_t host);

    const CyclePace pace;

    mutable std::mutex typedLock; // guards the four below
    std::vector<std::string> typedAddresses;
    std::vector<HostRange> typedRanges;
    std::vector<std::string> typedRangeTexts; // one a range
    std::uint64_t typedVersion = 0;

    // The ticking thread's alone.
    std::uint64_t version = 0;
    std::vector<std::string> addresses;
    std::vector<HostRange> ranges;
    std::vector<std::string> rangeTexts; // what the send report calls each range
    std::vector<NetworkCard> lastCards;
    std::vector<HostRange> swept; // the ranges less the cards' subnets
    std::uint64_t sweptHosts = 0;
    CardBroadcasts cardBroadcasts;
    RangeSweep sweep;
    std::vector<std::uint32_t> due;
    std::vector<std::uint32_t> held; // sorted; those in swept only
    std::size_t heldLeft = 0;        // still to ask before the next broadcast
    std::uint32_t heldNext = 0;      // asked in turn, from this host on

    // When each of the latest range requests went, oldest at rangeAt.
    std::array<Clock::time_point, MaxRangeHostsASecond> rangeSent{};
    std::size_t rangeAt = 0;

    std::atomic<std::uint64_t> roundsDone{0};
    std::atomic<std::uint64_t> askedThisRound{0};
    std::atomic<std::uint64_t> hostsToSweep{0};
};
