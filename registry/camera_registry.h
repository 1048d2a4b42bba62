#pragma once

#include "discovery/camera_response.h"
#include "registry/camera_record.h"
#include "registry/capacity_notice.h"

#include <wx/thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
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
//
// Bounded, so that a flood of made-up cameras cannot take the memory: an
// answer with a new serial that would pass either bound is dropped, and an
// answer that would grow a known camera's texts past the byte bound leaves
// them as they were (its address's time is still refreshed).
class CameraRegistry {
public:
    static constexpr std::size_t MaxCameras = 20'000;
    // Serials, names, locations and addresses, counted as received bytes.
    static constexpr std::size_t MaxTextBytes = 8 * 1024 * 1024;

    explicit CameraRegistry(CapacityNotice notice = {});

    // Receive thread: one datagram at a time. Taken when filed (a new
    // camera, a change, or only a refreshed time; TakenWithoutIp when its
    // "ip" was empty, which leaves the record no address), else why it was
    // not (never Empty: the endpoint keeps those). arrival: the card it
    // came in on, kept with the address; null when the system cannot say.
    Verdict OnResponse(const void* bytes, std::size_t length, CameraList& list,
                       const NetworkCard* arrival = nullptr);
    // Interface thread, once a second. Every camera whose last address
    // expires goes in this tick; room freed is reported here.
    void OnTimer(CameraList& list);

    // Any thread. Copies under the registry lock and returns; in serial order.
    std::vector<CameraSnapshot> Snapshot() const;
    // Any thread: calls visit(serial, slot) for every address a camera
    // holds, in serial order, under the registry lock, so visit only copies.
    // Lighter than a snapshot where names and locations are not needed.
    template <class Visit>
    void VisitSlots(Visit visit) const
    {
        wxMutexLocker guard(lock);
        for (const auto& [serial, record] : cameras)
            for (const AddressSlot& slot : record.slots)
                if (!slot.address.empty())
                    visit(serial, slot);
    }
    // The camera whose tile has this id, if any.
    std::optional<CameraSnapshot> Details(std::int32_t tileId) const;
    // The text bytes held now, as the byte bound counts them.
    std::size_t TextBytes() const;
    // How many cameras it holds.
    std::size_t Size() const;
    // Every address the cameras hold that is plain dotted IPv4, in host
    // byte order, in serial order.
    std::vector<std::uint32_t> HeldAddresses() const;
    // Any thread: grows whenever a camera comes or goes, or an address is
    // added, dropped or answers on another card; names and locations do
    // not count.
    std::uint64_t PlacesVersion() const { return placesVersion.load(); }
    // Any thread: how many answers were filed, the order AddressSlot keeps.
    std::uint64_t Answers() const { return answers.load(); }

private:
    // An answer the bounds refused: what it would have added.
    struct Refused {
        bool newCamera = false;
        std::size_t bytes = 0;
    };

    using Cameras = std::map<std::string, CameraRecord>;

    // A camera filed under the earliest time its addresses were heard, so
    // that the sweep visits only the cameras with an address to expire.
    struct Expiry {
        std::int64_t heard; // least lastSeen of its addresses; least int64 for none
        Cameras::iterator camera;
    };
    struct EarlierExpiry {
        bool operator()(const Expiry& a, const Expiry& b) const
        {
            if (a.heard != b.heard)
                return a.heard < b.heard;
            return std::less<const CameraRecord*>()(&a.camera->second, &b.camera->second);
        }
    };

    void Refuse(Refused refused);
    void ReportRoom();
    // After a change to the camera's addresses or their times; heard is
    // what it was filed under before.
    void Refile(Cameras::iterator camera, std::int64_t heard);

    Cameras cameras;
    std::set<Expiry, EarlierExpiry> expiries;
    std::uint64_t camerasSeen = 0;
    std::size_t textBytes = 0;
    std::optional<Refused> lastRefused; // set while the list is full
    std::atomic<std::uint64_t> placesVersion{0};
    std::atomic<std::uint64_t> answers{0}; // written under the lock
    const CapacityNotice notice;
    mutable wxMutex lock;
};
