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

// What became of one datagram at the discovery socket: taken as a camera's
// answer, or why not. Told by the reader, then by the registry that files
// it, and counted as it is by the reception record and the report. The
// rejections come first, in the report's order.
enum class Verdict {
    Empty,
    NotJson,
    NotAnObject,
    NoIp, // an object, but its first "ip" of any case is no string
    RegistryFull,
    Taken,
    TakenWithoutIp, // filed, but its "ip" was empty: the record holds no address
};
inline constexpr std::size_t RejectionCount = 5; // the verdicts before Taken

// Reads one response datagram. The bytes need no zero terminator; anything
// after the first JSON value is ignored. Empty when the datagram is not a
// usable answer (not JSON, not an object, or no string "ip").
std::optional<CameraResponse> ReadCameraResponse(const void* bytes, std::size_t length);
// The same, and verdict says why it is empty (Taken when it is not: an
// answer, as far as reading goes).
std::optional<CameraResponse> ReadCameraResponse(const void* bytes, std::size_t length,
                                                 Verdict& verdict);
// The same through the JSON parser alone, which the common answers skip;
// the reading of those is held to this one.
std::optional<CameraResponse> ReadCameraResponseByParser(const void* bytes, std::size_t length,
                                                         Verdict& verdict);
