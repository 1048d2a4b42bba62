#pragma once

#include "find/camera_listing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Prometheus' file-based service discovery: the list of target groups that
// kovil-find -f prometheus writes, and reads back after a restart.

enum class TargetState { Present, Lost };

struct MonitoredCamera {
    ListedCamera camera;
    TargetState state = TargetState::Present;
};

// One group a camera that holds an address, in the given order:
// {"targets":[address 0, address 1],"labels":{"kovil_serial","kovil_name",
// "kovil_location","kovil_state","kovil_card"}}; [] for none. Label values are valid
// UTF-8 whatever the texts hold. Ends with a line feed.
std::string FormatPrometheusTargets(const std::vector<MonitoredCamera>& cameras);

// The one-shot listing: every camera present.
std::string FormatPrometheusListing(const std::vector<ListedCamera>& cameras);

// The cameras of such a file: each group with a kovil_serial label and at
// least one target, texts made valid UTF-8. Groups of another kind are
// skipped; nullopt when the text is not a JSON list of objects.
std::optional<std::vector<ListedCamera>> ParsePrometheusTargets(std::string_view text);
