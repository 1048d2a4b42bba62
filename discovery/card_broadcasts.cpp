/*
 * Sends one discovery request per distinct pair of subnet broadcast and card index, and returns a
 * result for each card it did not skip. The list of failing pairs is the only state carried
 * between calls: a failure is reported only if the previous call's list lacks that pair.
 */
#include "discovery/card_broadcasts.h"

#include "net/broadcast_recv.h"
#include "discovery/discovery_request.h"

#include <algorithm>

namespace {

constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;

} // namespace

std::vector<CardSend> CardBroadcasts::Send(BroadcastRecv& endpoint,
                                           const std::vector<NetworkCard>& cards,
                                           FailureReport report)
{
    std::vector<CardSend> told;
    std::vector<Way> failingNow;
    for (const NetworkCard& card : cards) {
        if (card.broadcast == LimitedBroadcast)
            continue; // the caller's own request
        const auto before = std::find_if(told.begin(), told.end(), [&](const CardSend& sent) {
            return sent.card.broadcast == card.broadcast && sent.card.index == card.index;
        });
        if (before != told.end()) {
            // Copied out before push_back, which may reallocate told and leave before dangling.
            const std::int32_t shared = before->result;
            told.push_back({card, shared});
            continue;
        }
        const std::int32_t result = endpoint.SendTo(DiscoveryRequest, DiscoveryRequestLength,
                                                    card.broadcast, card.index);
        told.push_back({card, result});
        if (result == 0)
            continue;
        const Way way{card.broadcast, card.index};
        failingNow.push_back(way);
        // Looks in the previous call's list; a pair gets here at most once a call, since repeats
        // reuse the earlier result above.
        if (std::find(failing.begin(), failing.end(), way) == failing.end())
            report(card, result);
    }
    // A card that went away, or works again, is reported anew should it fail.
    failing = std::move(failingNow);
    return told;
}
