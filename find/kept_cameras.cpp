/*
 * Tracks which cameras a monitoring file names, and turns their last-seen times into JSON text and
 * back. The state is two collections that share no serial: the present cameras as last listed, and
 * a map of lost ones, each with the time its age counts from. Update replaces the present list and
 * moves what dropped out of it to the map, while Restore adds only to the map. Both finish with
 * Forget, so entries past their time are gone before Cameras or LastSeen reads the state.
 */
#include "find/kept_cameras.h"

#include "base/json_tree.h"
#include "base/untrusted_text.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

void KeptCameras::Restore(const std::vector<ListedCamera>& cameras,
                          const SecondsBySerial& lastSeen, std::int64_t now)
{
    for (const ListedCamera& camera : cameras) {
        const bool isPresent =
            std::any_of(present.begin(), present.end(),
                        [&](const ListedCamera& p) { return p.serial == camera.serial; });
        if (isPresent)
            continue;
        const auto seen = lastSeen.find(camera.serial);
        // A stored time later than now is cut to now: with now 1000 and 5000 stored, the age
        // starts at 0 rather than below it, which would keep the camera for longer than keepLost.
        lost[camera.serial] = {camera, seen != lastSeen.end() ? std::min(seen->second, now) : now};
    }
    Forget(now);
}

void KeptCameras::Update(const std::vector<ListedCamera>& listed, std::int64_t now)
{
    std::set<std::string> serials;
    for (const ListedCamera& camera : listed)
        serials.insert(camera.serial);
    // This compares the previous listing with the new serials, so it has to run before present is
    // overwritten below.
    for (const ListedCamera& camera : present) {
        if (serials.count(camera.serial) == 0)
            lost[camera.serial] = {camera, now};
    }
    for (const std::string& serial : serials)
        lost.erase(serial);
    present = listed;
    Forget(now);
}

bool KeptCameras::Forget(std::int64_t now)
{
    const std::size_t before = lost.size();
    for (auto it = lost.begin(); it != lost.end();) {
        // An age equal to keepLost already counts as over: with 604800, a camera last seen at 1000
        // goes at 605800. With 0, a camera lost in Update is dropped by the same call.
        if (now - it->second.lastSeen >= keepLost)
            it = lost.erase(it);
        else
            ++it;
    }
    return lost.size() != before;
}

std::vector<MonitoredCamera> KeptCameras::Cameras() const
{
    std::vector<MonitoredCamera> cameras;
    cameras.reserve(present.size() + lost.size());
    for (const ListedCamera& camera : present)
        cameras.push_back({camera, TargetState::Present});
    // Sorting starts behind the present cameras, which keep the order of the listing.
    const std::size_t firstLost = cameras.size();
    for (const auto& entry : lost)
        cameras.push_back({entry.second.camera, TargetState::Lost});
    std::sort(cameras.begin() + static_cast<std::ptrdiff_t>(firstLost), cameras.end(),
              [](const MonitoredCamera& a, const MonitoredCamera& b) {
                  // The serial, unique in the map, settles equal names and locations, so the order
                  // is fully determined.
                  return std::tie(a.camera.name, a.camera.location, a.camera.serial)
                      < std::tie(b.camera.name, b.camera.location, b.camera.serial);
              });
    return cameras;
}

KeptCameras::SecondsBySerial KeptCameras::LastSeen(std::int64_t now) const
{
    SecondsBySerial seen;
    for (const auto& entry : lost)
        seen[entry.first] = entry.second.lastSeen;
    for (const ListedCamera& camera : present)
        seen[camera.serial] = now;
    return seen;
}

std::string LastSeenPath(const std::string& outputPath)
{
    return outputPath + ".last-seen";
}

std::string FormatLastSeen(const KeptCameras::SecondsBySerial& lastSeen)
{
    JsonTree object(cJSON_CreateObject());
    cJSON* seen = cJSON_AddObjectToObject(object.get(), "last_seen");
    for (const auto& entry : lastSeen) {
        // Whole seconds of this century are exact in a double.
        cJSON_AddNumberToObject(seen, RepairUtf8(entry.first).c_str(),
                                static_cast<double>(entry.second));
    }
    const std::string text = PrintedJson(object.get(), false);
    return text.empty() ? text : text + "\n";
}

std::optional<KeptCameras::SecondsBySerial> ParseLastSeen(std::string_view text)
{
    // Text that does not parse gives a null tree; cJSON's lookup and type check accept null, so it
    // ends in nullopt as well.
    const JsonTree object(cJSON_ParseWithLength(text.data(), text.size()));
    const cJSON* seen = cJSON_GetObjectItemCaseSensitive(object.get(), "last_seen");
    if (!cJSON_IsObject(seen))
        return std::nullopt;
    KeptCameras::SecondsBySerial lastSeen;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, seen)
    {
        // A value that is not a number becomes NAN and fails the same test as a bad number. The
        // bound of 1e15 keeps the cast within 64 bits and the value exact in a double; 12.5 is
        // skipped because its floor is 12.
        const double seconds = cJSON_IsNumber(entry) ? entry->valuedouble : NAN;
        if (std::isfinite(seconds) && seconds == std::floor(seconds) && std::fabs(seconds) < 1e15)
            lastSeen[RepairUtf8(entry->string)] = static_cast<std::int64_t>(seconds);
    }
    return lastSeen;
}
