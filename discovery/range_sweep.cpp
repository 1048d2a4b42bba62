#include "discovery/range_sweep.h"

void RangeSweep::StartRound(const std::vector<HostRange>& ranges)
{
    if (range < ranges.size())
        return;
    range = 0;
    offset = 0;
}

void RangeSweep::Take(const std::vector<HostRange>& ranges, std::size_t limit,
                      std::vector<std::uint32_t>& due)
{
    due.clear();
    while (due.size() < limit && range < ranges.size()) {
        const HostRange& current = ranges[range];
        due.push_back(static_cast<std::uint32_t>(current.first + offset));
        if (++offset == current.Count()) {
            ++range;
            offset = 0;
        }
    }
}
