#pragma once

#include <string>
#include <vector>

// Linux's reverse-path filter drops an answer before any socket sees it:
// in strict mode (1) when the route back to its sender does not leave by
// the card it came in on, in loose mode (2) when there is no route back at
// all. Cameras in another subnet fall foul of it first.

struct CardFilter {
    std::string card;
    int mode = 0; // the higher of the card's own value and "all"
};

// The cards whose filter is on, read from root/all/rp_filter and
// root/<card>/rp_filter; none where the files are missing (not Linux).
std::vector<CardFilter> ReversePathFilters(const std::vector<std::string>& cards,
                                           const std::string& root = "/proc/sys/net/ipv4/conf");

// Which answers the filter drops on that card, and how to turn it off there.
std::string ReversePathHint(const CardFilter& filter);
