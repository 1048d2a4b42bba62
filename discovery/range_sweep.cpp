#include "discovery/range_sweep.h"

#include "net/ipv4_address.h"

#include <algorithm>

void RangeSweep::Follow(const std::vector<HostRange>& ranges)
{
    if (!current || (range < ranges.size() && ranges[range] == *current))
        return;
    // Taking ranges out moves the later ones forward; one found further on
    // was taken out and typed again, and starts afresh there.
    const auto found = std::find(ranges.begin(), ranges.end(), *current);
    const auto at = static_cast<std::size_t>(found - ranges.begin());
    if (found != ranges.end() && at < range) {
        range = at;
    } else {
        // Taken out: the range after it has moved into its place.
        offset = 0;
    }
    current = range < ranges.size() ? std::optional<HostRange>(ranges[range]) : std::nullopt;
}

void RangeSweep::StartRound(const std::vector<HostRange>& ranges)
{
    Follow(ranges);
    if (range < ranges.size())
        return;
    range = 0;
    offset = 0;
    current = ranges.empty() ? std::nullopt : std::optional<HostRange>(ranges.front());
}

void RangeSweep::Take(const std::vector<HostRange>& ranges, std::size_t limit,
                      std::vector<std::uint32_t>& due)
{
    due.clear();
    Follow(ranges);
    while (due.size() < limit && range < ranges.size()) {
        const HostRange& at = ranges[range];
        due.push_back(static_cast<std::uint32_t>(at.first + offset));
        if (++offset == at.Count()) {
            ++range;
            offset = 0;
        }
    }
    current = range < ranges.size() ? std::optional<HostRange>(ranges[range]) : std::nullopt;
}

std::vector<HostRange> HostsToSweep(const HostRange& range, const std::vector<NetworkCard>& cards)
{
    // Subnets may nest or repeat: each is cut out of what is left.
    std::vector<HostRange> left{range};
    for (const NetworkCard& card : cards) {
        const std::uint32_t network = card.address & NetmaskOfPrefix(card.prefix);
        std::vector<HostRange> next;
        for (const HostRange& part : left) {
            if (card.broadcast < part.first || part.last < network) {
                next.push_back(part);
                continue;
            }
            if (part.first < network)
                next.push_back({part.first, network - 1});
            if (card.broadcast < part.last)
                next.push_back({card.broadcast + 1, part.last});
        }
        left = std::move(next);
    }
    return left;
}
