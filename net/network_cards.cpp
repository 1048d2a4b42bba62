/*
 * Sorts the system's addresses into cards with a broadcast address and narrow ones without. Both
 * lists come from CardsTaken, which asks SystemCardAddresses afresh and keeps what the given
 * filter accepts; the filters split at prefix 31, so no address passes both.
 */
#include "net/network_cards.h"

#include "net/ipv4_address.h"

std::optional<NetworkCard> BroadcastCard(const CardAddress& card)
{
    if (!card.up || card.loopback || !card.canBroadcast || card.prefix < 0 || card.prefix >= 31)
        return std::nullopt;
    return NetworkCard{card.name, card.address, card.prefix,
                       card.address | ~NetmaskOfPrefix(card.prefix), card.index};
}

std::optional<NetworkCard> NarrowCard(const CardAddress& card)
{
    if (!card.up || card.loopback || card.prefix < 31 || card.prefix > 32)
        return std::nullopt;
    return NetworkCard{card.name, card.address, card.prefix, 0, card.index};
}

namespace {

std::vector<NetworkCard> CardsTaken(std::optional<NetworkCard> (*take)(const CardAddress&))
{
    std::vector<NetworkCard> cards;
    for (const CardAddress& address : SystemCardAddresses()) {
        if (std::optional<NetworkCard> card = take(address))
            cards.push_back(std::move(*card));
    }
    return cards;
}

} // namespace

std::vector<NetworkCard> BroadcastCards()
{
    return CardsTaken(&BroadcastCard);
}

std::vector<NetworkCard> NarrowCards()
{
    return CardsTaken(&NarrowCard);
}
