#include "find/camera_listing.h"

#include "base/untrusted_text.h"
#include "tiles/tile_order.h"
#include "base/network_text.h"

#include <algorithm>
#include <numeric>

ListedCamera ListedCameraOf(const CameraSnapshot& camera)
{
    ListedCamera listed;
    listed.serial = RepairUtf8(camera.serial);
    listed.name = RepairUtf8(camera.name);
    listed.location = RepairUtf8(camera.location);
    for (const AddressSlot& slot : camera.slots) {
        if (!slot.address.empty())
            listed.addresses.push_back(RepairUtf8(slot.address));
    }
    listed.tileId = camera.tileId;
    return listed;
}

bool Reachable(const CameraSnapshot& camera)
{
    return std::any_of(camera.slots.begin(), camera.slots.end(),
                       [](const AddressSlot& slot) { return !slot.address.empty(); });
}

std::vector<std::size_t> ListOrder(const std::vector<CameraSnapshot>& snapshot)
{
    // The window orders its tiles by the texts it shows, converted as the
    // registry hands them over, which is not how they are printed here.
    struct Key {
        wxString name;
        wxString location;
        std::int32_t id;
    };
    std::vector<Key> keys;
    keys.reserve(snapshot.size());
    for (const CameraSnapshot& camera : snapshot)
        keys.push_back({FromNetworkText(camera.name), FromNetworkText(camera.location), camera.tileId});

    std::vector<std::size_t> order(snapshot.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return TileOrderLess({keys[a].name, keys[a].location, keys[a].id},
                             {keys[b].name, keys[b].location, keys[b].id});
    });
    return order;
}

std::vector<ListedCamera> ListCameras(const std::vector<CameraSnapshot>& snapshot)
{
    std::vector<ListedCamera> listed;
    listed.reserve(snapshot.size());
    for (const std::size_t i : ListOrder(snapshot)) {
        if (Reachable(snapshot[i]))
            listed.push_back(ListedCameraOf(snapshot[i]));
    }
    return listed;
}
