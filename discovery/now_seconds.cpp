#include "now_seconds.h"

#include <wx/datetime.h>

#include <atomic>

namespace {

std::int64_t ToolkitSeconds()
{
    const wxDateTime now = wxDateTime::Now();
    if (!now.IsValid())
        return -1;
    // No 2038 cap: a cap would stop broadcasts and expiry for good once
    // the clock passes it.
    const std::int64_t seconds = static_cast<std::int64_t>(now.GetTicks());
    return seconds < 0 ? -1 : seconds;
}

std::atomic<ClockSource> clockSource{&ToolkitSeconds};

} // namespace

std::int64_t NowSeconds()
{
    return clockSource.load(std::memory_order_relaxed)();
}

void SetClockSource(ClockSource source)
{
    clockSource.store(source ? source : &ToolkitSeconds, std::memory_order_relaxed);
}
