#include "find/target_file.h"

#include "find/atomic_file.h"

namespace {

// Far above what the registry's bounds let a file of ours hold.
constexpr std::size_t MaxReadBack = 64 * 1024 * 1024;

} // namespace

TargetFile::TargetFile(std::string path, std::int64_t keepLostSeconds)
    : path(std::move(path)), kept(keepLostSeconds), pending(FormatPrometheusTargets({}))
{
}

std::string TargetFile::Restore(std::int64_t now)
{
    std::string text;
    std::string reason;
    if (!ReadWholeFile(path, MaxReadBack, text, reason)) {
        if (reason.empty())
            return {}; // no file yet
        return "cannot read back " + path + " (" + reason + "); it is replaced";
    }
    const std::optional<std::vector<ListedCamera>> cameras = ParsePrometheusTargets(text);
    if (!cameras)
        return path + " is not a list of target groups; it is replaced";
    std::string seenText;
    std::optional<KeptCameras::SecondsBySerial> lastSeen;
    if (ReadWholeFile(LastSeenPath(path), MaxReadBack, seenText, reason))
        lastSeen = ParseLastSeen(seenText);
    kept.Restore(*cameras, lastSeen.value_or(KeptCameras::SecondsBySerial{}), now);
    pending = FormatPrometheusTargets(kept.Cameras());
    return {};
}

bool TargetFile::Update(const std::vector<ListedCamera>& listed, std::int64_t now,
                        Clock::time_point at)
{
    if (!error.empty())
        return false;
    kept.Update(listed, now);
    pending = FormatPrometheusTargets(kept.Cameras());
    return WritePending(now, at);
}

bool TargetFile::Expire(std::int64_t now, Clock::time_point at)
{
    if (kept.Forget(now))
        pending = FormatPrometheusTargets(kept.Cameras());
    return WritePending(now, at);
}

bool TargetFile::WritePending(std::int64_t now, Clock::time_point at)
{
    if (!error.empty())
        return false;
    if (!everWritten || (pending != written && at - lastWrite >= MinimumGap))
        return Write(now, at);
    if (at - lastSeenWrite >= LastSeenPeriod) {
        lastSeenWrite = at;
        error = WriteFileAtomically(LastSeenPath(path), FormatLastSeen(kept.LastSeen(now)));
    }
    return error.empty();
}

bool TargetFile::Finish(std::int64_t now)
{
    if (!error.empty())
        return false;
    return Write(now, Clock::now());
}

bool TargetFile::Write(std::int64_t now, Clock::time_point at)
{
    // The file first, so that a folder that takes none is told by its
    // name. A crash before the times follow costs little: a camera they
    // do not know counts as seen at the restart.
    if (!everWritten || pending != written)
        error = WriteFileAtomically(path, pending);
    if (error.empty())
        error = WriteFileAtomically(LastSeenPath(path), FormatLastSeen(kept.LastSeen(now)));
    if (!error.empty())
        return false;
    written = pending;
    everWritten = true;
    lastWrite = lastSeenWrite = at;
    return true;
}
