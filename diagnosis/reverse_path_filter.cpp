/*
 * Reads the kernel's reverse-path filter settings for the given cards and words a hint for a card
 * where the filter is on. ReversePathFilters gives the mode in force, and ReversePathHint explains
 * that mode and the command that turns it off.
 */
#include "diagnosis/reverse_path_filter.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace {

// None when the file cannot be opened or does not start with a number, which keeps a missing
// setting apart from a 0.
std::optional<int> ReadMode(const std::string& path)
{
    std::ifstream file(path);
    int mode = 0;
    if (!(file >> mode))
        return std::nullopt;
    return mode;
}

} // namespace

std::vector<CardFilter> ReversePathFilters(const std::vector<std::string>& cards,
                                           const std::string& root)
{
    std::vector<CardFilter> filters;
    const std::optional<int> all = ReadMode(root + "/all/rp_filter");
    // Without the "all" value the mode in force cannot be told, so no card is looked at.
    if (!all)
        return filters;
    for (const std::string& card : cards) {
        // A name is a folder here: one with a slash or dots names another.
        if (card.empty() || card.find('/') != std::string::npos || card == "." || card == "..")
            continue;
        // A name given twice yields one entry.
        if (std::any_of(filters.begin(), filters.end(),
                        [&card](const CardFilter& known) { return known.card == card; }))
            continue;
        const std::optional<int> own = ReadMode(root + "/" + card + "/rp_filter");
        // The kernel applies the higher of the two: "all" 0 with the card at 1 is strict, "all" 1
        // with the card at 2 is loose. A card without a file of its own counts as 0, so "all"
        // decides.
        const int mode = std::max(*all, own.value_or(0));
        if (mode > 0)
            filters.push_back({card, mode});
    }
    return filters;
}

std::string ReversePathHint(const CardFilter& filter)
{
    const std::string& card = filter.card;
    // Both values are set to 0, because the higher one counts and clearing one alone could leave
    // the filter on.
    const std::string off = "sudo sysctl -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf." + card
                            + ".rp_filter=0";
    if (filter.mode == 1)
        return card + " has the reverse-path filter strict (rp_filter 1): an answer whose route "
               "back does not leave by " + card + ", such as one from a camera in another subnet, "
               "is dropped before it reaches this tool; to let such answers in: " + off;
    return card + " has the reverse-path filter loose (rp_filter " + std::to_string(filter.mode)
           + "): an answer with no route back to its sender, such as one from a camera in "
             "another subnet with no default route here, is dropped before it reaches this tool; "
             "to let such answers in: " + off;
}
