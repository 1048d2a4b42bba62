#pragma once

#include "discovery/card_broadcasts.h"
#include "net/network_cards.h"
#include "discovery/send_report.h"
#include "discovery/typed_entry.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class BroadcastRecv;

// Sends the discovery request: every 8 seconds to 255.255.255.255 and to
// the subnet broadcast of every card, every cycle of 100 ms one unicast to
// each address the user typed in, and once per broadcast to each host of
// the typed ranges, at most 100 hosts a cycle.
class BroadcastThread : public wxThread {
public:
    using CardList = CardBroadcasts::CardList;
    // Told once when sends to a card's subnet start failing: the card is
    // new, or the last send to it went out.
    using CardFailureReport = CardBroadcasts::FailureReport;

    BroadcastThread();
    // Stops the thread and waits for it, if it runs.
    ~BroadcastThread() override;

    // Interface thread. Byte-exact duplicates and empty text are ignored.
    void AddManualAddress(std::string address);
    // Interface thread. A range held already is ignored.
    void AddManualRange(HostRange range);
    // Interface thread: no longer asked from the next cycle on. One not
    // held is ignored.
    void RemoveManualAddress(const std::string& address);
    void RemoveManualRange(HostRange range);

    std::atomic<bool> stop{false};
    // Stored before Run and left alone while the thread runs; not owned.
    BroadcastRecv* endpoint = nullptr;
    // Asked anew at every broadcast. Stored before Run, like the endpoint.
    CardList cards = &BroadcastCards;
    CardFailureReport reportCardFailure = &PrintCardFailure;
    // Told of every send, when set. Stored before Run; not owned.
    SendReport* sendReport = nullptr;

    // One line on standard error; standard output carries the receive trace.
    static void PrintCardFailure(const NetworkCard& card, std::int32_t result);

protected:
    ExitCode Entry() override;

private:
    // The interface thread appends while Entry copies, only when changed.
    wxMutex manualLock;
    std::vector<std::string> manualAddresses;
    std::vector<HostRange> manualRanges;
    std::uint64_t manualVersion = 0;

    CardBroadcasts cardBroadcasts; // Entry's alone
};
