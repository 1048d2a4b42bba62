#include "discovery/card_broadcasts.h"

#include "discovery/broadcast_recv.h"
#include "discovery/discovery_request.h"

#include <algorithm>

namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;

bool Holds(const std::vector<std::uint32_t>& list, std::uint32_t item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

void CardBroadcasts::Send(BroadcastRecv& endpoint, CardList cards, FailureReport report)
{
    std::vector<std::uint32_t> sent{LimitedBroadcast};
    std::vector<std::uint32_t> failingNow;
    for (const NetworkCard& card : cards()) {
        // Two addresses on one subnet share its broadcast: one request.
        if (Holds(sent, card.broadcast))
            continue;
        sent.push_back(card.broadcast);
        const std::int32_t result =
            endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, card.broadcast);
        if (result == 0)
            continue;
        failingNow.push_back(card.broadcast);
        if (!Holds(failing, card.broadcast))
            report(card, result);
    }
    // A card that went away, or works again, is reported anew should it fail.
    failing = std::move(failingNow);
}
