#include "net/network_cards.h"

#include "net/ipv4_address.h"

std::optional<NetworkCard> BroadcastCard(const CardAddress& card)
{
    if (!card.up || card.loopback || !card.canBroadcast || card.prefix < 0 || card.prefix >= 31)
        return std::nullopt;
    return NetworkCard{card.name, card.address, card.prefix,
                       card.address | ~NetmaskOfPrefix(card.prefix), card.index};
}
