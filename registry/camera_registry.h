#pragma once

#include "registry/camera_record.h"

#include <wx/thread.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CameraList;

// A copy of one camera's record, texts as received.
struct CameraSnapshot {
    std::string serial;
    std::string name;
    std::string location;
    AddressSlots slots;
    std::int32_t tileId = -1;
    std::uint64_t firstSeen = 0; // smaller: heard of earlier
};

// One record per camera serial. std::string orders serials by unsigned
// bytes, shorter prefix first, which is the order the sweep walks.
class CameraRegistry {
public:
    // Receive thread: one datagram at a time.
    void OnResponse(const void* bytes, std::size_t length, CameraList& list);
    // Interface thread, once a second.
    void OnTimer(CameraList& list);

    // Any thread. Copies under the registry lock and returns; in serial order.
    std::vector<CameraSnapshot> Snapshot() const;
    // The camera whose tile has this id, if any.
    std::optional<CameraSnapshot> Details(std::int32_t tileId) const;

private:
    std::map<std::string, CameraRecord> cameras;
    std::uint64_t camerasSeen = 0;
    mutable wxMutex lock;
};
