#pragma once

#include "registry/camera_list.h"

#include <atomic>
#include <cstdint>

// The registry's camera list for a program that shows no tiles: it hands
// out tile ids in the order cameras come, as the window's list does, and
// notes that something changed.
class ArrivalIds final : public CameraList {
public:
    std::int32_t AddCamera(const wxString&, const AddressSlots&, const wxString&) override
    {
        changed = true;
        return nextId++;
    }
    void UpdateCamera(std::int32_t, const wxString&, const AddressSlots&, const wxString&) override
    {
        changed = true;
    }
    void RemoveCamera(std::int32_t) override { changed = true; }
    void RefreshIfChanged() override {}

    // Any thread: whether the registry changed a camera since the last call.
    bool TakeChanged() { return changed.exchange(false); }

private:
    // Only the registry calls the list operations, always under its lock.
    std::int32_t nextId = 0;
    std::atomic<bool> changed{false};
};
