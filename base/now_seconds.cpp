#include "base/now_seconds.h"

#include <wx/datetime.h>

#include <atomic>

namespace {

std::int64_t ToolkitSeconds()
{
    const wxDateTime now = wxDateTime::Now();
    if (!now.IsValid())
        return -1;
    // Milliseconds rather than GetTicks, which gives -1 from 2038 on and
    // would stop broadcasts and expiry for good.
    const wxLongLong milliseconds = now.GetValue();
    if (milliseconds < 0)
        return -1;
    return (milliseconds / 1000).GetValue();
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
