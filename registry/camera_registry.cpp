#include "registry/camera_registry.h"

#include "registry/camera_list.h"
#include "discovery/camera_response.h"
#include "base/network_text.h"
#include "base/now_seconds.h"
#include "net/ipv4_address.h"

#include <algorithm>
#include <limits>

namespace {

// An address expires when it has been silent for more than this.
constexpr std::int64_t ExpirySeconds = 21;

CameraSnapshot SnapshotOf(const std::string& serial, const CameraRecord& record)
{
    return {serial, record.name, record.location, record.slots, record.tileId, record.firstSeen};
}

std::size_t AddressBytes(const AddressSlots& slots)
{
    return slots[0].address.size() + slots[1].address.size();
}

std::size_t TextBytesOf(const std::string& serial, const CameraRecord& record)
{
    return serial.size() + record.name.size() + record.location.size()
        + AddressBytes(record.slots);
}

// AddAddress would store it: not held yet, and a slot is free.
bool WouldStore(const CameraRecord& record, const std::string& address)
{
    return !record.HasAddress(address)
        && (record.slots[0].address.empty() || record.slots[1].address.empty());
}

// The time the camera is filed under for the sweep: its earliest heard
// address, or before every time when it holds none (it goes next tick).
std::int64_t EarliestHeard(const CameraRecord& record)
{
    std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
    for (const AddressSlot& slot : record.slots) {
        if (!slot.address.empty())
            earliest = std::min(earliest, slot.lastSeen);
    }
    return earliest == std::numeric_limits<std::int64_t>::max()
        ? std::numeric_limits<std::int64_t>::min()
        : earliest;
}

bool Expired(const AddressSlot& slot, std::int64_t now)
{
    return !slot.address.empty() && now - slot.lastSeen > ExpirySeconds;
}

} // namespace

CameraRegistry::CameraRegistry(CapacityNotice notice) : notice(std::move(notice)) {}

Verdict CameraRegistry::OnResponse(const void* bytes, std::size_t length, CameraList& list,
                                   const NetworkCard* arrival)
{
    // Read before the lock: the sweep and the readers wait for the filing
    // only, which a flood of refused answers keeps short.
    Verdict verdict = Verdict::Taken;
    std::optional<CameraResponse> response = ReadCameraResponse(bytes, length, verdict);
    if (!response)
        return verdict;
    const Verdict taken = response->ip.empty() ? Verdict::TakenWithoutIp : Verdict::Taken;

    wxMutexLocker guard(lock);
    const std::uint64_t order = answers.load(std::memory_order_relaxed) + 1;
    answers.store(order, std::memory_order_relaxed);
    auto found = cameras.find(response->serial);
    if (found != cameras.end()) {
        CameraRecord& record = found->second;
        if (record.name == response->name && record.location == response->location
            && record.HasAddress(response->ip)) {
            const std::int64_t heard = EarliestHeard(record);
            record.TouchAddress(response->ip);
            record.Answered(response->ip, order);
            Refile(found, heard);
            if (record.SetCard(response->ip, arrival))
                ++placesVersion;
            return taken;
        }
        const std::int64_t heard = EarliestHeard(record);
        const std::size_t before = TextBytesOf(found->first, record);
        const std::size_t after = found->first.size() + response->name.size()
            + response->location.size() + AddressBytes(record.slots)
            + (WouldStore(record, response->ip) ? response->ip.size() : 0);
        if (textBytes - before + after > MaxTextBytes) {
            record.TouchAddress(response->ip);
            Refile(found, heard);
            Refuse({false, after - before});
            return Verdict::RegistryFull;
        }
        textBytes = textBytes - before + after;
        if (!record.HasAddress(response->ip) && record.AddAddress(response->ip))
            ++placesVersion;
        if (record.SetCard(response->ip, arrival))
            ++placesVersion;
        record.Answered(response->ip, order);
        record.name = std::move(response->name);
        record.location = std::move(response->location);
        list.UpdateCamera(record.tileId, FromNetworkText(record.name), record.slots,
                          FromNetworkText(record.location));
        record.TouchAddress(response->ip);
        Refile(found, heard);
        return taken;
    }

    const std::size_t added = response->serial.size() + response->name.size()
        + response->location.size() + response->ip.size();
    if (cameras.size() >= MaxCameras || textBytes + added > MaxTextBytes) {
        Refuse({true, added});
        return Verdict::RegistryFull;
    }
    textBytes += added;
    CameraRecord record;
    record.firstSeen = camerasSeen++;
    record.name = std::move(response->name);
    record.location = std::move(response->location);
    record.AddAddress(response->ip);
    record.SetCard(response->ip, arrival);
    record.Answered(response->ip, order);
    ++placesVersion;
    record.tileId = list.AddCamera(FromNetworkText(record.name), record.slots,
                                   FromNetworkText(record.location));
    const std::int64_t heard = EarliestHeard(record);
    const auto filed = cameras.emplace(std::move(response->serial), std::move(record)).first;
    expiries.insert(Expiry{heard, filed});
    return taken;
}

void CameraRegistry::OnTimer(CameraList& list)
{
    wxMutexLocker guard(lock);
    const std::int64_t now = NowSeconds();

    // Only the cameras filed before the expiry line have anything to do;
    // they are then taken in serial order, the order a walk of them all
    // would meet them in.
    std::vector<Cameras::iterator> due;
    auto last = expiries.begin();
    for (; last != expiries.end(); ++last) {
        const std::int64_t heard = last->heard;
        if (heard != std::numeric_limits<std::int64_t>::min() && now - heard <= ExpirySeconds)
            break;
        due.push_back(last->camera);
    }
    expiries.erase(expiries.begin(), last);
    std::sort(due.begin(), due.end(),
              [](Cameras::iterator a, Cameras::iterator b) { return a->first < b->first; });

    for (const Cameras::iterator it : due) {
        CameraRecord& record = it->second;
        for (AddressSlot& slot : record.slots) {
            if (Expired(slot, now)) {
                textBytes -= slot.address.size();
                record.RemoveAddress(slot.address);
                ++placesVersion;
                list.UpdateCamera(record.tileId, FromNetworkText(record.name), record.slots,
                                  FromNetworkText(record.location));
            }
        }
        if (record.slots[0].address.empty() && record.slots[1].address.empty()) {
            // Every camera due goes in this tick: when the sweep stopped at
            // the first, a rack that lost power left the list one a second.
            list.RemoveCamera(record.tileId);
            textBytes -= TextBytesOf(it->first, record);
            cameras.erase(it);
            ++placesVersion;
        } else {
            expiries.insert(Expiry{EarliestHeard(record), it});
        }
    }
    list.RefreshIfChanged();
    ReportRoom();
}

void CameraRegistry::Refile(Cameras::iterator camera, std::int64_t heard)
{
    const std::int64_t now = EarliestHeard(camera->second);
    if (now == heard)
        return;
    // The node is moved, not freed and made again: a flood of answers
    // refiles each camera once a second.
    auto node = expiries.extract(Expiry{heard, camera});
    node.value().heard = now;
    expiries.insert(std::move(node));
}

void CameraRegistry::Refuse(Refused refused)
{
    const bool wasFull = lastRefused.has_value();
    lastRefused = refused;
    if (!wasFull && notice)
        notice(CapacityChange::Full);
}

void CameraRegistry::ReportRoom()
{
    // Room for the latest answer refused, so that a list that frees a
    // little but still cannot take it does not report room.
    if (!lastRefused)
        return;
    if (lastRefused->newCamera && cameras.size() >= MaxCameras)
        return;
    if (textBytes + lastRefused->bytes > MaxTextBytes)
        return;
    lastRefused.reset();
    if (notice)
        notice(CapacityChange::Room);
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

std::size_t CameraRegistry::Size() const
{
    wxMutexLocker guard(lock);
    return cameras.size();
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

std::size_t CameraRegistry::TextBytes() const
{
    wxMutexLocker guard(lock);
    return textBytes;
}

std::vector<std::uint32_t> CameraRegistry::HeldAddresses() const
{
    std::vector<std::uint32_t> held;
    wxMutexLocker guard(lock);
    held.reserve(cameras.size());
    for (const auto& entry : cameras) {
        for (const AddressSlot& slot : entry.second.slots) {
            if (const std::optional<std::uint32_t> address = ParseIpv4(slot.address))
                held.push_back(*address);
        }
    }
    return held;
}
