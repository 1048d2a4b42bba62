#pragma once

#include "registry/camera_record.h"

#include <wx/string.h>

#include <cstdint>

// What the registry asks of whatever shows its cameras. Every operation
// takes the list's own lock, always after the registry lock.
class CameraList {
public:
    virtual std::int32_t AddCamera(const wxString& name, const AddressSlots& slots,
                                   const wxString& location) = 0;
    virtual void UpdateCamera(std::int32_t id, const wxString& name, const AddressSlots& slots,
                              const wxString& location) = 0;
    virtual void RemoveCamera(std::int32_t id) = 0;
    virtual void RefreshIfChanged() = 0;

protected:
    ~CameraList() = default;
};
