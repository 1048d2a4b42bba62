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

// Why a datagram is no usable answer.
enum class ResponseFault {
    None,
    NotJson,
    NotAnObject,
    NoIp, // an object, but its first "ip" of any case is no string
};

// Reads one response datagram. The bytes need no zero terminator; anything
// after the first JSON value is ignored. Empty when the datagram is not a
// usable answer (not JSON, not an object, or no string "ip").
std::optional<CameraResponse> ReadCameraResponse(const void* bytes, std::size_t length);
// The same, and fault says why it is empty (None when it is not).
std::optional<CameraResponse> ReadCameraResponse(const void* bytes, std::size_t length,
                                                 ResponseFault& fault);
