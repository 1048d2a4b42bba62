#pragma once

#include "tiles/camera_list_model.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace bench {

constexpr std::int64_t FixedNow = 1'700'000'000;

inline std::int64_t FixedClock()
{
    return FixedNow;
}

// The panel's real list with no window behind it; counts the repaints and
// relayouts the window would be asked for.
struct WindowlessList {
    std::atomic<int> repaints{0};
    std::atomic<int> relayouts{0};
    std::atomic<std::int32_t> contentHeight{0};
    CameraListModel model{{[this] { ++repaints; },
                           [this](std::int32_t height) {
                               ++relayouts;
                               contentHeight = height;
                           }}};
};

struct Camera {
    std::string ip;
    std::string name;
    std::string location;
    std::string serial;
};

// Distinct addresses and serials; names of random letters, so tiles arrive
// in no particular order. The same seed gives the same cameras.
inline std::vector<Camera> MakeCameras(std::size_t count, unsigned seed = 20240)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(6, 18);
    std::uniform_int_distribution<int> letter(0, 25);
    std::vector<Camera> cameras;
    cameras.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Camera camera;
        camera.ip = "10.201." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        const int size = length(random);
        camera.name.push_back(static_cast<char>('A' + letter(random)));
        for (int c = 1; c < size; ++c)
            camera.name.push_back(static_cast<char>('a' + letter(random)));
        camera.location = "Test bench";
        char serial[16];
        std::snprintf(serial, sizeof serial, "KV-%08X", static_cast<unsigned>(0x0AC90000 + i));
        camera.serial = serial;
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

// A reply of the usual size, with members the tool does not read.
inline std::string Datagram(const Camera& camera)
{
    return "{\"ip\":\"" + camera.ip + "\",\"Name\":\"" + camera.name + "\",\"Location\":\""
        + camera.location + "\",\"serial\":\"" + camera.serial
        + "\",\"model\":\"kv200\",\"firmware\":\"2.4.17\",\"mac\":\"00:1a:2b:3c:4d:5e\","
          "\"http\":80,\"dhcp\":true}";
}

inline std::vector<std::string> Datagrams(const std::vector<Camera>& cameras)
{
    std::vector<std::string> datagrams;
    datagrams.reserve(cameras.size());
    for (const Camera& camera : cameras)
        datagrams.push_back(Datagram(camera));
    return datagrams;
}

} // namespace bench
