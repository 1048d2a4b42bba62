#include "registry/camera_registry.h"

#include "registry/camera_list.h"
#include "discovery/camera_response.h"
#include "base/network_text.h"
#include "base/now_seconds.h"

namespace {

// An address expires when it has been silent for more than this.
constexpr std::int64_t ExpirySeconds = 21;

CameraSnapshot SnapshotOf(const std::string& serial, const CameraRecord& record)
{
    return {serial, record.name, record.location, record.slots, record.tileId, record.firstSeen};
}

} // namespace

void CameraRegistry::OnResponse(const void* bytes, std::size_t length, CameraList& list)
{
    wxMutexLocker guard(lock);

    std::optional<CameraResponse> response = ReadCameraResponse(bytes, length);
    if (!response)
        return;

    auto found = cameras.find(response->serial);
    if (found != cameras.end()) {
        CameraRecord& record = found->second;
        if (record.name == response->name && record.location == response->location
            && record.HasAddress(response->ip)) {
            record.TouchAddress(response->ip);
            return;
        }
        record.AddAddress(response->ip);
        record.name = response->name;
        record.location = response->location;
        list.UpdateCamera(record.tileId, FromNetworkText(record.name), record.slots,
                          FromNetworkText(record.location));
        record.TouchAddress(response->ip);
        return;
    }

    CameraRecord record;
    record.firstSeen = camerasSeen++;
    record.name = std::move(response->name);
    record.location = std::move(response->location);
    record.AddAddress(response->ip);
    record.tileId = list.AddCamera(FromNetworkText(record.name), record.slots,
                                   FromNetworkText(record.location));
    cameras.emplace(std::move(response->serial), std::move(record));
}

void CameraRegistry::OnTimer(CameraList& list)
{
    wxMutexLocker guard(lock);
    const std::int64_t now = NowSeconds();

    for (auto it = cameras.begin(); it != cameras.end(); ++it) {
        CameraRecord& record = it->second;
        for (AddressSlot& slot : record.slots) {
            if (!slot.address.empty() && now - slot.lastSeen > ExpirySeconds) {
                record.RemoveAddress(slot.address);
                list.UpdateCamera(record.tileId, FromNetworkText(record.name), record.slots,
                                  FromNetworkText(record.location));
            }
        }
        if (record.slots[0].address.empty() && record.slots[1].address.empty()) {
            // One removal per tick; the rest wait for the next one.
            list.RemoveCamera(record.tileId);
            cameras.erase(it);
            break;
        }
    }
    list.RefreshIfChanged();
}

std::vector<CameraSnapshot> CameraRegistry::Snapshot() const
{
    wxMutexLocker guard(lock);
    std::vector<CameraSnapshot> snapshot;
    snapshot.reserve(cameras.size());
    for (const auto& [serial, record] : cameras)
        snapshot.push_back(SnapshotOf(serial, record));
    return snapshot;
}

std::optional<CameraSnapshot> CameraRegistry::Details(std::int32_t tileId) const
{
    // A walk, not an index: asked for once per tooltip, not per datagram.
    wxMutexLocker guard(lock);
    for (const auto& [serial, record] : cameras) {
        if (record.tileId == tileId)
            return SnapshotOf(serial, record);
    }
    return std::nullopt;
}
