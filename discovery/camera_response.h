#pragma once

#include <cstddef>
#include <optional>
#include <string>

// What a camera says about itself, as byte strings straight off the wire.
struct CameraResponse {
    std::string ip;
    std::string name;
    std::string location;
    std::string serial;
};

// Reads one response datagram. The bytes need no zero terminator; anything
// after the first JSON value is ignored. Empty when the datagram is not a
// usable answer (not JSON, not an object, or no string "ip").
std::optional<CameraResponse> ReadCameraResponse(const void* bytes, std::size_t length);
