/*
 * Turns typed text into an address, a range of hosts or a refusal worded for the user, and keeps
 * the accepted entries without duplicates. ParseTypedEntry picks a parser by the separator it
 * finds; blocks and spans both end in RangeEntry, which applies the forbidden blocks.
 * CheckedAsCameraAddress is a further check that Accept does not run, so a caller wanting it must
 * call it. The card functions work out which hosts of a range a card's subnet broadcast already
 * reaches, and put that into words.
 */
#include "discovery/typed_entry.h"

#include "net/ipv4_address.h"

#include <algorithm>
#include <optional>

namespace {

// Echoed text of something that is no entry is cut to this many bytes, so
// a pasted page does not make a message box of its own.
constexpr std::size_t EchoLimit = 40;

// Both ends are inclusive; text and role go into the refusal the user reads.
struct Block {
    std::uint32_t first;
    std::uint32_t last;
    const char* text;
    const char* role;
};
// What no range may touch; a single address is left to the user.
constexpr Block Unsweepable[] = {
    {0x00000000u, 0x00FFFFFFu, "0.0.0.0/8", "this network"},
    {0x7F000000u, 0x7FFFFFFFu, "127.0.0.0/8", "loopback"},
    {0xE0000000u, 0xEFFFFFFFu, "224.0.0.0/4", "multicast"},
    {0xFFFFFFFFu, 0xFFFFFFFFu, "255.255.255.255", "broadcast"},
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// 65536 -> "65,536", whatever the locale.
std::string Grouped(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    // Works from the right so that an inserted comma never shifts a place still to be visited:
    // 1234567 becomes 1234,567 and then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string Echo(std::string_view text)
{
    if (text.size() <= EchoLimit)
        return std::string(text);
    // text[cut] is the first byte dropped. If a two-byte character fills bytes 39 and 40, byte 40
    // is a continuation, so cut steps back to 39 and the whole character goes.
    std::size_t cut = EchoLimit;
    // Not inside a UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut)) + "...";
}

TypedEntry Refusal(std::string reason)
{
    TypedEntry entry;
    entry.kind = EntryKind::Refused;
    entry.refusal = std::move(reason);
    return entry;
}

TypedEntry Malformed(std::string_view text)
{
    return Refusal("\"" + Echo(text)
                   + "\" is no address or range; type one like 10.1.5.20, 10.1.5.0/24, "
                     "10.1.5.10-10.1.5.40 or 10.1.5.10-40");
}

TypedEntry TooMany(std::string_view text, std::uint64_t hosts)
{
    return Refusal(std::string(text) + " holds " + Grouped(hosts) + " hosts; at most "
                   + Grouped(MaxRangeHosts) + " can be swept");
}

// touched: the addresses the text names; hosts: the ones to ask.
TypedEntry RangeEntry(std::string_view text, HostRange touched, HostRange hosts)
{
    // Two inclusive intervals overlap when each starts no later than the other ends, so a range
    // that merely reaches into a block is refused as well.
    for (const Block& block : Unsweepable) {
        if (touched.first <= block.last && block.first <= touched.last)
            return Refusal(std::string(text) + " touches " + block.text + " (" + block.role
                           + "), where no camera can be swept");
    }
    TypedEntry entry;
    if (hosts.Count() == 1) {
        entry.kind = EntryKind::Address;
        entry.address = Ipv4Text(hosts.first);
    } else {
        entry.kind = EntryKind::Range;
        entry.range = hosts;
    }
    return entry;
}

TypedEntry ParseBlock(std::string_view text, std::string_view address, std::string_view prefix)
{
    const std::optional<std::uint32_t> base = ParseIpv4(address);
    const std::optional<std::uint32_t> length = ParseDecimal(prefix, 32);
    if (!base || !length)
        return Malformed(text);
    const int bits = static_cast<int>(*length);
    // Needs 64 bits: a /0 gives 4,294,967,296, one more than 32 bits can hold.
    const std::uint64_t size = std::uint64_t{1} << (32 - bits);
    if (bits < ShortestRangePrefix)
        return TooMany(text, size);
    const std::uint32_t network = *base & NetmaskOfPrefix(bits);
    const HostRange block{network, network | ~NetmaskOfPrefix(bits)};
    // A /31 or /32 has no network and broadcast address of its own.
    const HostRange hosts = bits <= 30 ? HostRange{block.first + 1, block.last - 1} : block;
    return RangeEntry(text, block, hosts);
}

TypedEntry ParseSpan(std::string_view text, std::string_view from, std::string_view to)
{
    const std::optional<std::uint32_t> first = ParseIpv4(from);
    if (!first)
        return Malformed(text);
    std::optional<std::uint32_t> last = ParseIpv4(to);
    if (!last) {
        const std::optional<std::uint32_t> octet = ParseDecimal(to, 255);
        if (!octet)
            return Malformed(text);
        last = (*first & 0xFFFFFF00u) | *octet;
    }
    // Checked before Count is used, so the size is taken only of a range in order.
    if (*last < *first)
        return Refusal(std::string(text) + " runs backwards; the first address must not be "
                                           "above the last");
    const HostRange hosts{*first, *last};
    if (hosts.Count() > MaxRangeHosts)
        return TooMany(text, hosts.Count());
    return RangeEntry(text, hosts, hosts);
}

} // namespace

TypedEntry ParseTypedEntry(std::string_view typed)
{
    const std::string_view text = Trimmed(typed);
    if (text.empty())
        return TypedEntry{};
    const std::size_t slash = text.find('/');
    const std::size_t dash = text.find('-');
    if (slash != std::string_view::npos && dash == std::string_view::npos)
        return ParseBlock(text, text.substr(0, slash), text.substr(slash + 1));
    if (dash != std::string_view::npos && slash == std::string_view::npos)
        return ParseSpan(text, text.substr(0, dash), text.substr(dash + 1));
    if (slash != std::string_view::npos || !ParseIpv4(text))
        return Malformed(text);
    TypedEntry entry;
    entry.kind = EntryKind::Address;
    // Kept as typed, not rewritten through Ipv4Text as a one-host range is.
    entry.address = std::string(text);
    return entry;
}

TypedEntry CheckedAsCameraAddress(TypedEntry entry, const std::vector<NetworkCard>& cards)
{
    if (entry.kind != EntryKind::Address)
        return entry;
    const std::optional<std::uint32_t> address = ParseIpv4(entry.address);
    if (!address)
        return entry;
    const std::string& text = entry.address;
    if (*address == 0xFFFFFFFFu)
        return Refusal(text + " is the broadcast address, not a camera's; type the camera's own "
                              "address");
    for (const NetworkCard& card : cards) {
        if (card.broadcast == *address)
            return Refusal(text + " is the subnet broadcast of " + card.name
                           + ", which is asked at every broadcast already; type the camera's "
                             "own address");
    }
    static constexpr Block NoCamera[] = {
        {0x00000000u, 0x00FFFFFFu, "0.0.0.0/8", "this network"},
        {0xE0000000u, 0xEFFFFFFFu, "224.0.0.0/4", "multicast"},
        {0xF0000000u, 0xFFFFFFFFu, "240.0.0.0/4", "reserved"},
    };
    for (const Block& block : NoCamera) {
        if (block.first <= *address && *address <= block.last)
            return Refusal(text + " lies in " + block.text + " (" + block.role
                           + "), where no camera can be asked; type the camera's own address");
    }
    return entry;
}

std::vector<CardSubnetHosts> HostsInCardSubnets(const HostRange& range,
                                                const std::vector<NetworkCard>& cards)
{
    std::vector<CardSubnetHosts> parts;
    std::vector<std::uint32_t> subnets; // their broadcast addresses, each once
    for (const NetworkCard& card : cards) {
        const std::uint32_t network = card.address & NetmaskOfPrefix(card.prefix);
        const std::uint32_t first = std::max(range.first, network);
        const std::uint32_t last = std::min(range.last, card.broadcast);
        if (first > last
            || std::find(subnets.begin(), subnets.end(), card.broadcast) != subnets.end())
            continue;
        // The first card in the list gives its name to the subnet; a later one with the same
        // broadcast is skipped, so those hosts are not counted twice.
        subnets.push_back(card.broadcast);
        parts.push_back({card.name, HostRange{first, last}});
    }
    return parts;
}

std::string CardSubnetNote(std::string_view typed, const HostRange& range,
                           const std::vector<NetworkCard>& cards)
{
    const std::string_view text = Trimmed(typed);
    const std::vector<CardSubnetHosts> parts = HostsInCardSubnets(range, cards);
    if (parts.empty())
        return std::string();
    std::uint64_t inside = 0;
    std::string names;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        inside += parts[i].hosts.Count();
        // Testing for the first name before the last keeps a lone name free of " and "; three
        // names read as "a, b and c".
        names += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i].card;
    }
    const std::string broadcasts = parts.size() == 1 ? "subnet broadcast" : "subnet broadcasts";
    if (inside == range.Count())
        return std::string(text) + " lies in the subnet of " + names + ": its hosts are asked by "
               + names + "'s " + broadcasts + " at every broadcast, not one by one";
    return Grouped(inside) + " of the " + Grouped(range.Count()) + " hosts of "
           + std::string(text) + " lie in the subnet of " + names + " and are asked by " + names
           + "'s " + broadcasts + "; the other " + Grouped(range.Count() - inside)
           + " are asked one by one";
}

bool SameHosts(const TypedEntry& a, const TypedEntry& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == EntryKind::Address)
        return a.address == b.address;
    return a.kind == EntryKind::Range && a.range == b.range;
}

TypedEntry TypedEntries::Accept(std::string_view text)
{
    TypedEntry entry = ParseTypedEntry(text);
    const bool taken = entry.kind == EntryKind::Address || entry.kind == EntryKind::Range;
    // An entry already held is returned like a new one but not stored again. This is tested before
    // the limit, so retyping a held entry is not refused when the list is full.
    if (!taken || std::any_of(kept.begin(), kept.end(), [&entry](const KeptEntry& held) {
            return SameHosts(held.entry, entry);
        }))
        return entry;
    if (Count() >= MaxTypedEntries)
        return Refusal(std::string(Trimmed(text)) + " would be entry " + Grouped(Count() + 1)
                       + "; at most " + Grouped(MaxTypedEntries)
                       + " addresses and ranges can be entered");
    // The trimmed text is stored beside the parsed entry, since a range does not retain how it was
    // typed.
    kept.push_back({std::string(Trimmed(text)), entry});
    return entry;
}

std::optional<KeptEntry> TypedEntries::Remove(std::size_t index)
{
    if (index >= kept.size())
        return std::nullopt;
    // Moved out before erase destroys its slot; entries behind it then move down by one, so
    // indexes a caller holds for them no longer fit.
    KeptEntry removed = std::move(kept[index]);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(index));
    return removed;
}
