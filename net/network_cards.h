#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The network cards whose subnets a directed broadcast reaches. Asked of
// the system anew at every call, so cards plugged in or pulled out count
// from the next call on. Knows nothing of the toolkit.

// One IPv4 address of a card as the system reports it; addresses in host
// byte order.
struct CardAddress {
    std::string name;
    std::uint32_t address = 0;
    int prefix = 0;
    bool up = false;
    bool loopback = false;
    bool canBroadcast = false;
    std::uint32_t index = 0;
};

struct NetworkCard {
    std::string name;
    std::uint32_t address = 0;
    int prefix = 0;
    // address | ~netmask: the system's own broadcast field is not trusted,
    // since Linux reports the card's own address there when none was set.
    std::uint32_t broadcast = 0;
    // The system's interface index, which a send names to leave by this
    // card; 0 when unknown.
    std::uint32_t index = 0;
};

// The card a directed broadcast can use: up, not loopback, able to
// broadcast, and a prefix below 31 (a /31 or /32 has no broadcast address).
std::optional<NetworkCard> BroadcastCard(const CardAddress& card);

// A card that is up, not loopback, with a /31 or /32: it reaches its peer
// or its routes, but has no subnet to broadcast to. Its broadcast is 0.
std::optional<NetworkCard> NarrowCard(const CardAddress& card);

// Every IPv4 address of every card, in the system's order; empty when the
// system could not be asked.
std::vector<CardAddress> SystemCardAddresses();

// Those of them that BroadcastCard takes, and those that NarrowCard takes.
std::vector<NetworkCard> BroadcastCards();
std::vector<NetworkCard> NarrowCards();
