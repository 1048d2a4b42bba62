#pragma once

#include "net/network_cards.h"
#include "discovery/typed_entry.h"

#include <cstdint>
#include <string>
#include <vector>

// A card's subnet broadcast and what the endpoint said of it: 0, or the
// negated socket error.
struct CardSend {
    NetworkCard card;
    std::int32_t result = 0;
};

// What a sender of requests tells of them, on its own thread, between its
// sends: it must be quick.
class SendReport {
public:
    // One broadcast: 255.255.255.255 and then every card's subnet, as
    // CardBroadcasts::Send gives them.
    virtual void Broadcast(std::int32_t limited, const std::vector<CardSend>& cards) = 0;
    // The entries the user typed that are asked now, addresses as typed and
    // ranges by the sender's texts for them (as typed, or as RangeTexts
    // gives them), whenever that list changes: an entry not in it has gone.
    virtual void TypedEntries(const std::vector<std::string>& entries) = 0;
    // A request to an entry the user typed: an address, or one host of a
    // range, under the range's text.
    virtual void Typed(const std::string& entry, std::uint32_t host, std::int32_t result) = 0;
    // A typed range whose hosts all lie in a card's own subnet: that card's
    // subnet broadcast asks them, and none goes one by one; result is that
    // broadcast's. Told at every broadcast, after Broadcast.
    virtual void AskedByCard(const std::string& entry, const std::string& card,
                             std::int32_t result)
    {
        static_cast<void>(entry);
        static_cast<void>(card);
        static_cast<void>(result);
    }

protected:
    ~SendReport() = default;
};

// What a report calls each range: "first-last", dotted.
std::vector<std::string> RangeTexts(const std::vector<HostRange>& ranges);

// Tells report of a request to a host of the typed ranges, under the text
// of every range that holds it, so that each of two overlapping ranges
// tells its own sends; texts: one a range, as the report names them.
void TellRangeHost(SendReport& report, const std::vector<HostRange>& ranges,
                   const std::vector<std::string>& texts, std::uint32_t host,
                   std::int32_t result);
