#include "discovery/card_broadcasts.h"

#include "net/broadcast_recv.h"
#include "discovery/discovery_request.h"

#include <algorithm>

namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;

bool Holds(const std::vector<std::uint32_t>& list, std::uint32_t item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

std::vector<CardSend> CardBroadcasts::Send(BroadcastRecv& endpoint, CardList cards,
                                           FailureReport report)
{
    std::vector<CardSend> told;
    std::vector<std::uint32_t> failingNow;
    for (const NetworkCard& card : cards()) {
        if (card.broadcast == LimitedBroadcast)
            continue; // the caller's own request
        // Two addresses on one subnet share its broadcast: one request.
        const auto before = std::find_if(told.begin(), told.end(), [&](const CardSend& sent) {
            return sent.card.broadcast == card.broadcast;
        });
        if (before != told.end()) {
            const std::int32_t shared = before->result;
            told.push_back({card, shared});
            continue;
        }
        const std::int32_t result =
            endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength, card.broadcast);
        told.push_back({card, result});
        if (result == 0)
            continue;
        failingNow.push_back(card.broadcast);
        if (!Holds(failing, card.broadcast))
            report(card, result);
    }
    // A card that went away, or works again, is reported anew should it fail.
    failing = std::move(failingNow);
    return told;
}
