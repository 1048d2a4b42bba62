/*
 * Names ranges for a report and passes on the result of a single host's request under those names,
 * pairing ranges and texts by index.
 */
#include "discovery/send_report.h"

#include "net/ipv4_address.h"

std::vector<std::string> RangeTexts(const std::vector<HostRange>& ranges)
{
    std::vector<std::string> texts;
    texts.reserve(ranges.size());
    for (const HostRange& range : ranges)
        texts.push_back(Ipv4Text(range.first) + '-' + Ipv4Text(range.last));
    return texts;
}

void TellRangeHost(SendReport& report, const std::vector<HostRange>& ranges,
                   const std::vector<std::string>& texts, std::uint32_t host,
                   std::int32_t result)
{
    for (std::size_t i = 0; i < ranges.size() && i < texts.size(); ++i) {
        // Both ends are inclusive, and the loop goes on after a match so overlapping ranges are
        // each told.
        if (ranges[i].first <= host && host <= ranges[i].last) {
            report.Typed(texts[i], host, result);
        }
    }
}
