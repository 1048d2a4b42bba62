#pragma once

#include "registry/camera_registry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One camera as kovil-find prints it: the texts as valid UTF-8, the
// addresses in slot order without the empty slots.
struct ListedCamera {
    std::string serial;
    std::string name;
    std::string location;
    std::vector<std::string> addresses;
    std::int32_t tileId = -1;

    bool operator==(const ListedCamera& other) const
    {
        return serial == other.serial && name == other.name && location == other.location
            && addresses == other.addresses && tileId == other.tileId;
    }
};

ListedCamera ListedCameraOf(const CameraSnapshot& camera);

// Indices into the snapshot in the order the window's list shows the same
// cameras.
std::vector<std::size_t> ListOrder(const std::vector<CameraSnapshot>& snapshot);

// Whether the camera holds an address: one whose answer came with an empty
// "ip" cannot be reached, and kovil-find neither lists nor announces it.
bool Reachable(const CameraSnapshot& camera);

// The snapshot's reachable cameras in that order.
std::vector<ListedCamera> ListCameras(const std::vector<CameraSnapshot>& snapshot);
