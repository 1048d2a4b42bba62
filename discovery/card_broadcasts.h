#pragma once

#include "discovery/network_cards.h"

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

    // Asks cards for the list anew.
    void Send(BroadcastRecv& endpoint, CardList cards, FailureReport report);

private:
    std::vector<std::uint32_t> failing;
};
