#pragma once

#include "diagnosis/camera_problems.h"
#include "registry/camera_registry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One camera as kovil-find prints it: the texts as valid UTF-8, the
// addresses in slot order without the empty slots.
struct ListedCamera {
    std::string serial;
    std::string name;
    std::string location;
    std::vector<std::string> addresses;
    std::int32_t tileId = -1;
    // The card the latest answer came in on; none when the system could
    // not say.
    std::optional<std::string> card;
    // Why its page cannot be reached: ProblemName of each kind once, and
    // ProblemLine of each, in the camera's order.
    std::vector<std::string> problems;
    std::vector<std::string> notes;

    bool operator==(const ListedCamera& other) const
    {
        return serial == other.serial && name == other.name && location == other.location
            && addresses == other.addresses && tileId == other.tileId && card == other.card
            && problems == other.problems && notes == other.notes;
    }
};

// problems: the camera's, when it has any.
ListedCamera ListedCameraOf(const CameraSnapshot& camera, const CameraProblems* problems = nullptr);

// Indices into the snapshot in the order the window's list shows the same
// cameras.
std::vector<std::size_t> ListOrder(const std::vector<CameraSnapshot>& snapshot);

// Whether the camera holds an address: one whose answer came with an empty
// "ip" cannot be reached, and kovil-find neither lists nor announces it.
bool Reachable(const CameraSnapshot& camera);

// The snapshot's reachable cameras in that order, with their problems.
std::vector<ListedCamera> ListCameras(const std::vector<CameraSnapshot>& snapshot,
                                      const std::vector<CameraProblems>& problems = {});

// The cameras of a listing in list order, each formed when it is asked
// for, so that a listing holds no copy of them all.
class CameraRows {
public:
    virtual std::size_t Count() const = 0;
    virtual ListedCamera At(std::size_t index) const = 0;

protected:
    ~CameraRows() = default;
};

// Cameras listed already.
class ListedRows final : public CameraRows {
public:
    explicit ListedRows(const std::vector<ListedCamera>& cameras) : cameras(cameras) {}
    std::size_t Count() const override { return cameras.size(); }
    ListedCamera At(std::size_t index) const override { return cameras[index]; }

private:
    const std::vector<ListedCamera>& cameras;
};

// A snapshot's reachable cameras, as ListCameras gives them.
class SnapshotRows final : public CameraRows {
public:
    explicit SnapshotRows(std::vector<CameraSnapshot> snapshot,
                          std::vector<CameraProblems> problems = {});
    std::size_t Count() const override { return order.size(); }
    ListedCamera At(std::size_t index) const override
    {
        const CameraSnapshot& camera = snapshot[order[index]];
        return ListedCameraOf(camera, ProblemsOf(problems, camera.serial));
    }

private:
    std::vector<CameraSnapshot> snapshot;
    std::vector<CameraProblems> problems;
    std::vector<std::size_t> order;
};
