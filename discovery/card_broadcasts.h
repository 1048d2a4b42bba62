#pragma once

#include "net/network_cards.h"
#include "discovery/send_report.h"

#include <cstdint>
#include <utility>
#include <vector>

class BroadcastRecv;

// The request to the subnet broadcast of every card, each leaving by its
// own card, and none to 255.255.255.255, which the caller sends itself. A
// card whose sends start failing is told of once, until they go out again
// or it goes away.
class CardBroadcasts {
public:
    using CardList = std::vector<NetworkCard> (*)();
    using FailureReport = void (*)(const NetworkCard& card, std::int32_t result);

    // Returns every card in the list's order with its result. Two addresses
    // of one card on one subnet share its broadcast: one request, whose
    // result both have. Two cards on one subnet each send their own, since
    // the routes would send both by the first. (A card whose broadcast is
    // 255.255.255.255 itself is left out.)
    std::vector<CardSend> Send(BroadcastRecv& endpoint, const std::vector<NetworkCard>& cards,
                               FailureReport report);

private:
    // A subnet's broadcast and the card it leaves by.
    using Way = std::pair<std::uint32_t, std::uint32_t>;
    std::vector<Way> failing;
};
