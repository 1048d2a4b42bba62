#pragma once

#include "net/network_cards.h"
#include "discovery/send_report.h"

#include <cstdint>
#include <vector>

class BroadcastRecv;

// The request to the subnet broadcast of every card, one a subnet and none
// to 255.255.255.255, which the caller sends itself. A card whose sends
// start failing is told of once, until they go out again or it goes away.
class CardBroadcasts {
public:
    using CardList = std::vector<NetworkCard> (*)();
    using FailureReport = void (*)(const NetworkCard& card, std::int32_t result);

    // Asks cards for the list anew. Returns every card in the list's order
    // with its result; a card that shares its subnet's broadcast with one
    // before it has that one's, the request that reached its subnet. (A
    // card whose broadcast is 255.255.255.255 itself is left out.)
    std::vector<CardSend> Send(BroadcastRecv& endpoint, CardList cards, FailureReport report);

private:
    std::vector<std::uint32_t> failing;
};
