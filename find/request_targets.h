#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where kovil-find sends the request besides its broadcasts: the
// addresses given with --address, in the order given, each once.
struct RequestTargets {
    std::vector<std::string> addresses;
};

// Takes one --address value. Empty when taken (or held already), else the
// reason it is refused, one line.
std::string AddRequestTarget(RequestTargets& targets, std::string_view text);
