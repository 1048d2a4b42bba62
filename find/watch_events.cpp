/*
 * Compares a snapshot with the cameras announced so far and returns the differences as events.
 * known carries the state from call to call and changes with each event, so a difference is told
 * once. Losses are settled first: a serial that came back on another tile has then left known, and
 * the second loop adds it anew.
 */
#include "find/watch_events.h"

std::vector<WatchEvent> WatchEvents::Update(const std::vector<CameraSnapshot>& snapshot,
                                            const std::vector<CameraProblems>& problems)
{
    std::map<std::string, std::int32_t> current;
    for (const CameraSnapshot& camera : snapshot)
        current.emplace(camera.serial, camera.tileId);

    std::vector<WatchEvent> events;
    for (auto it = known.begin(); it != known.end();) {
        const auto now = current.find(it->first);
        if (now == current.end() || now->second != it->second.tileId) {
            // Only the camera is moved out; the key stays whole for the erase.
            events.push_back({WatchEventKind::Lost, std::move(it->second)});
            it = known.erase(it);
        } else {
            ++it;
        }
    }

    for (const std::size_t i : ListOrder(snapshot)) {
        const CameraSnapshot& raw = snapshot[i];
        // known keeps the old entry meanwhile, so the later loss still shows the camera with its
        // last address.
        if (!Reachable(raw))
            continue; // not yet announced, or its loss follows
        ListedCamera camera = ListedCameraOf(raw, ProblemsOf(problems, raw.serial));
        const auto found = known.find(raw.serial);
        if (found == known.end()) {
            known.emplace(raw.serial, camera);
            events.push_back({WatchEventKind::Added, std::move(camera)});
        } else if (!(found->second == camera)) {
            found->second = camera;
            events.push_back({WatchEventKind::Changed, std::move(camera)});
        }
    }
    return events;
}
