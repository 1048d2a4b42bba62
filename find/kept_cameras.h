#pragma once

#include "find/prometheus_targets.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The cameras a monitoring file names: those the registry holds now, and
// those it lost less than keepLostSeconds ago, so that the monitoring goes
// on probing them and tells that they are down. A camera is known by its
// serial (as listed); one that answers again is present again.
class KeptCameras {
public:
    using SecondsBySerial = std::map<std::string, std::int64_t>;

    explicit KeptCameras(std::int64_t keepLostSeconds) : keepLost(keepLostSeconds) {}

    // Cameras read back after a restart, lost since lastSeen says, or since
    // now when it does not know them. Cameras present already stay so.
    void Restore(const std::vector<ListedCamera>& cameras, const SecondsBySerial& lastSeen,
                 std::int64_t now);
    // The registry's cameras now, in list order (seconds since 1970). Those
    // present before and missing now are lost from now; lost ones whose
    // time is up are forgotten.
    void Update(const std::vector<ListedCamera>& listed, std::int64_t now);
    // Forgets the lost cameras whose time is up; true if there was one.
    bool Forget(std::int64_t now);

    // The present cameras in list order, then the lost ones by name,
    // location and serial.
    std::vector<MonitoredCamera> Cameras() const;
    // When each camera was last seen: now for the present ones.
    SecondsBySerial LastSeen(std::int64_t now) const;

private:
    struct Lost {
        ListedCamera camera;
        std::int64_t lastSeen = 0;
    };

    std::int64_t keepLost;
    std::vector<ListedCamera> present;
    std::map<std::string, Lost> lost; // by serial
};

// The last-seen times beside a monitoring file: FILE.last-seen, a JSON
// object {"last_seen":{"<serial>":<seconds since 1970>,...}}.
std::string LastSeenPath(const std::string& outputPath);
std::string FormatLastSeen(const KeptCameras::SecondsBySerial& lastSeen);
// Entries that are not whole seconds are skipped; nullopt when the text is
// not such an object.
std::optional<KeptCameras::SecondsBySerial> ParseLastSeen(std::string_view text);
