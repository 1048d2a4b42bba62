/*
 * One lock covers the card list and its version, so a reader never meets a half-replaced list. Set
 * replaces the list and moves the version together. Find and Cards return copies, which stay valid
 * after the next Set.
 */
#include "core/arrival_cards.h"

#include "net/ipv4_address.h"

#include <algorithm>

namespace {

bool Same(const NetworkCard& a, const NetworkCard& b)
{
    return a.index == b.index && a.address == b.address && a.prefix == b.prefix
        && a.name == b.name;
}

} // namespace

void ArrivalCards::Set(const std::vector<NetworkCard>& read)
{
    std::lock_guard<std::mutex> guard(lock);
    // The order counts too: the same cards listed differently are a change.
    if (std::equal(read.begin(), read.end(), cards.begin(), cards.end(), Same))
        return;
    cards = read;
    ++version;
}

std::optional<NetworkCard> ArrivalCards::Find(std::uint32_t index, std::uint32_t sender) const
{
    if (index == 0)
        return std::nullopt;
    std::lock_guard<std::mutex> guard(lock);
    const NetworkCard* first = nullptr;
    for (const NetworkCard& card : cards) {
        if (card.index != index)
            continue;
        const std::uint32_t mask = NetmaskOfPrefix(card.prefix);
        if ((sender & mask) == (card.address & mask))
            return card;
        if (!first)
            first = &card;
    }
    return first ? std::optional<NetworkCard>(*first) : std::nullopt;
}

std::vector<NetworkCard> ArrivalCards::Cards() const
{
    std::lock_guard<std::mutex> guard(lock);
    return cards;
}

std::uint64_t ArrivalCards::Version() const
{
    std::lock_guard<std::mutex> guard(lock);
    return version;
}
