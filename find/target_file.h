#pragma once

#include "find/kept_cameras.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The monitoring file that kovil-find -w -f prometheus -o FILE keeps: the
// target groups of the cameras present and lately lost, rewritten whole
// when they change and at most once a second, with their last-seen times
// beside it (LastSeenPath).
class TargetFile {
public:
    using Clock = std::chrono::steady_clock;

    TargetFile(std::string path, std::int64_t keepLostSeconds);

    // Takes back the cameras of an earlier run as lost. Returns what to
    // tell once when the file is there but cannot be read back (it is then
    // replaced), or nothing.
    std::string Restore(std::int64_t now);
    // The registry's cameras now, in list order; call it when they change.
    // Writes when the file would say something else, and a second has gone
    // since the last write (the first write is at once). False after a
    // write failed (Error()).
    bool Update(const std::vector<ListedCamera>& listed, std::int64_t now, Clock::time_point at);
    // Once a second: forgets the lost cameras whose time is up, and writes
    // as Update does.
    bool Expire(std::int64_t now, Clock::time_point at);
    // Writes a change that had to wait, once its second has gone; call it
    // as often as the loop turns.
    bool WritePending(std::int64_t now, Clock::time_point at);
    // Writes what is pending and the last-seen times as of now.
    bool Finish(std::int64_t now);
    const std::string& Error() const { return error; }

private:
    bool Write(std::int64_t now, Clock::time_point at);

    static constexpr auto MinimumGap = std::chrono::seconds(1);
    // The last-seen times alone go out this often, so that a crash loses
    // little of them.
    static constexpr auto LastSeenPeriod = std::chrono::seconds(60);

    std::string path;
    KeptCameras kept;
    std::string written;  // what the file holds
    std::string pending;  // what it will hold
    bool everWritten = false;
    Clock::time_point lastWrite;
    Clock::time_point lastSeenWrite;
    std::string error;
};
