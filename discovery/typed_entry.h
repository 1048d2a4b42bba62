#pragma once

#include "net/network_cards.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a user may type to reach cameras by address: one address, asked
// every cycle, or a range of hosts, each asked once per broadcast. Plain
// C++, so that every program of the tool takes the same text and gives the
// same reasons for what it refuses.

inline constexpr std::uint64_t MaxRangeHosts = 1024;
inline constexpr std::size_t MaxTypedEntries = 64;
// Blocks wider than this hold more than MaxRangeHosts addresses.
inline constexpr int ShortestRangePrefix = 22;

// Hosts first to last, both included, in host byte order.
struct HostRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    std::uint64_t Count() const { return std::uint64_t{last} - first + 1; }
    bool operator==(const HostRange& other) const
    {
        return first == other.first && last == other.last;
    }
};

enum class EntryKind {
    Nothing, // only spaces were typed: nothing to add, nothing to say
    Address,
    Range,
    Refused,
};

struct TypedEntry {
    EntryKind kind = EntryKind::Nothing;
    std::string address; // Address: dotted text
    HostRange range;     // Range: two hosts or more
    std::string refusal; // Refused: why, in the user's words (UTF-8)
    std::string note;    // Range: what the window says of it when taken, if anything
};

// Surrounding spaces are dropped. An address is strict dotted IPv4; a
// range is a block (10.1.5.0/24, prefix 22 to 32, host bits allowed, its
// network and broadcast addresses left out up to /30), a-b or a-N (last
// octet), of at most MaxRangeHosts hosts and clear of 0.0.0.0/8,
// 127.0.0.0/8, 224.0.0.0/4 and 255.255.255.255. A range of one host is
// that address. Text is UTF-8; only ASCII can be an address.
TypedEntry ParseTypedEntry(std::string_view text);

// What the window refuses of a single address besides: one in 0.0.0.0/8,
// 224.0.0.0/4 or 240.0.0.0/4 (which holds 255.255.255.255), or a card's
// own subnet broadcast, where no camera answers by itself; 127.0.0.0/8
// stays for a simulator on this computer. Any other entry comes back as
// it went in. kovil-find sends to such an address as given.
TypedEntry CheckedAsCameraAddress(TypedEntry entry, const std::vector<NetworkCard>& cards);

// The hosts of a range that lie in a card's own subnet, network and
// broadcast address included: that card's subnet broadcast asks them
// already, so none needs a request of its own. A part for each subnet the
// range meets, in the cards' order, under the first card of that subnet.
struct CardSubnetHosts {
    std::string card;
    HostRange hosts;
};
std::vector<CardSubnetHosts> HostsInCardSubnets(const HostRange& range,
                                                const std::vector<NetworkCard>& cards);

// What the window says when a range it takes lies in a card's own subnet,
// wholly or in part; empty when it lies in none. text: the entry as typed.
std::string CardSubnetNote(std::string_view text, const HostRange& range,
                           const std::vector<NetworkCard>& cards);

// Both name the same address, or the same hosts, in whatever form typed.
bool SameHosts(const TypedEntry& a, const TypedEntry& b);

// An entry taken, with its text as typed less the surrounding spaces.
struct KeptEntry {
    std::string text;
    TypedEntry entry;
};

// The entries a program has taken, which it keeps to MaxTypedEntries, in
// the order taken. The same entry typed again, in any form, is taken again
// but not kept twice.
class TypedEntries {
public:
    TypedEntry Accept(std::string_view text);
    std::size_t Count() const { return kept.size(); }
    const std::vector<KeptEntry>& Kept() const { return kept; }
    // Takes the entry at index out again and returns it; none past the end.
    std::optional<KeptEntry> Remove(std::size_t index);

private:
    std::vector<KeptEntry> kept;
};
