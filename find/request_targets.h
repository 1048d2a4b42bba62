#pragma once

#include "discovery/typed_entry.h"

class RequestCycle;

#include <string>
#include <string_view>
#include <vector>

// Where kovil-find sends the request besides its broadcasts: the
// --address values, in the order given, each once, taken as the Detect
// Camera dialog takes typed text, to the same limits.
struct RequestTargets {
    std::vector<std::string> addresses; // dotted
    std::vector<HostRange> ranges;
    std::vector<std::string> rangeTexts; // each range as it was first typed
    TypedEntries taken;
};

// Takes one --address value. Empty when taken (or held already, or only
// spaces), else the reason it is refused, the dialog's own words.
std::string AddRequestTarget(RequestTargets& targets, std::string_view text);

// Hands every target to the cycle.
void AskTargets(RequestCycle& cycle, const RequestTargets& targets);
