#pragma once

#include "find/camera_listing.h"
#include "find/listing_formats.h"

#include <map>
#include <string>
#include <vector>

struct WatchEvent {
    WatchEventKind kind;
    ListedCamera camera; // for a loss, as last seen
};

// What happened between two snapshots of the registry. A camera is the
// same camera while its serial keeps its tile: one the registry dropped
// and took in again under the same serial was lost and added.
class WatchEvents {
public:
    // Losses first, then additions and changes in list order. A camera
    // without an address is never added, and one whose last address went
    // is no change: its loss follows.
    // A change of the card or of the problems is a change too.
    std::vector<WatchEvent> Update(const std::vector<CameraSnapshot>& snapshot,
                                   const std::vector<CameraProblems>& problems = {});

private:
    std::map<std::string, ListedCamera> known; // by the serial as received
};
