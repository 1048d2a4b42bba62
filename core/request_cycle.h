#pragma once

#include "discovery/card_broadcasts.h"
#include "discovery/range_sweep.h"
#include "discovery/send_report.h"
#include "discovery/typed_entry.h"
#include "net/network_cards.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    // Hosts of typed ranges a tick, at most; 0 spreads a round evenly over
    // spreadTicks ticks instead.
    std::size_t rangeHostsPerTick = 100;
    int spreadTicks = 0;
};

// The window: a tick every 100 ms, each typed address at every tick and
// each range host once per broadcast, at most 100 a tick.
inline constexpr CyclePace WindowPace{true, true, 100, 0};
// kovil-find: a tick every 100 ms and a broadcast every ten; everything
// with each broadcast, the range hosts spread over its ten ticks.
inline constexpr CyclePace FindPace{false, false, 0, 10};

// The requests of every program: the broadcasts (255.255.255.255 and each
// card's subnet, the card list read anew each time, a failing card told of
// once), the typed addresses and the hosts of the typed ranges. A driver
// thread calls Tick; any thread changes the typed entries.
class RequestCycle {
public:
    using CardList = CardBroadcasts::CardList;
    using CardFailureReport = CardBroadcasts::FailureReport;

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

    // One line on standard error; standard output carries the receive trace.
    static void PrintCardFailure(const NetworkCard& card, std::int32_t result);

private:
    // Copies the typed entries when they changed, so that the other
    // threads never wait for the sends.
    void Follow();
    std::int32_t SendAddress(BroadcastRecv& endpoint, const std::string& address,
                             std::uint32_t host);

    const CyclePace pace;

    std::mutex typedLock; // guards the four below
    std::vector<std::string> typedAddresses;
    std::vector<HostRange> typedRanges;
    std::vector<std::string> typedRangeTexts; // one a range
    std::uint64_t typedVersion = 0;

    // The ticking thread's alone.
    std::uint64_t version = 0;
    std::vector<std::string> addresses;
    std::vector<HostRange> ranges;
    std::vector<std::string> rangeTexts; // what the send report calls each range
    std::size_t hostsPerTick = 0;
    CardBroadcasts cardBroadcasts;
    RangeSweep sweep;
    std::vector<std::uint32_t> due;
};
