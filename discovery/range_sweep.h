#pragma once

#include "discovery/typed_entry.h"
#include "net/network_cards.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Which hosts of the typed ranges are due. Each round asks every host
// once, a share at a time; a broadcast starts the next round, unless the
// last one is still going (more hosts than a broadcast period can carry at
// the pace of the cycles), which then ends first. Ranges added meanwhile
// join the round under way; when ranges are taken out, the round goes on
// where it was, and if the range under way went, with the one after it.
// Only hosts of the list given are ever due.
class RangeSweep {
public:
    void StartRound(const std::vector<HostRange>& ranges);
    // A round is under way: hosts of it are still due.
    bool Running() const { return current.has_value(); }
    // The next hosts due, at most limit of them, into due (cleared first).
    void Take(const std::vector<HostRange>& ranges, std::size_t limit,
              std::vector<std::uint32_t>& due);

private:
    // Finds the range under way again in a list that may have changed.
    void Follow(const std::vector<HostRange>& ranges);

    std::size_t range = 0;     // into the list; its size once a round is over
    std::uint64_t offset = 0;  // hosts of that range asked this round
    std::optional<HostRange> current; // the range at that place, while a round runs
};

// The hosts of range outside every card's own subnet, in order: that
// card's subnet broadcast asks the others already.
std::vector<HostRange> HostsToSweep(const HostRange& range, const std::vector<NetworkCard>& cards);
