#pragma once

#include "camera_record.h"

#include <wx/thread.h>

#include <cstddef>
#include <map>
#include <string>

class CameraList;

// One record per camera serial. std::string orders serials by unsigned
// bytes, shorter prefix first, which is the order the sweep walks.
class CameraRegistry {
public:
    // Receive thread: one datagram at a time.
    void OnResponse(const void* bytes, std::size_t length, CameraList& list);
    // Interface thread, once a second.
    void OnTimer(CameraList& list);

    // For tests and benchmarks; the caller must not race the two above.
    const std::map<std::string, CameraRecord>& Cameras() const { return cameras; }

private:
    std::map<std::string, CameraRecord> cameras;
    wxMutex lock;
};
