#include "base/now_seconds.h"

#include <wx/datetime.h>

#include <atomic>

namespace {

std::int64_t ToolkitSeconds()
{
    // The toolkit's reading of the system clock, without Now's trip through
    // local time and back, which looks at the time zone file on every call:
    // the receive thread stamps every answer with it.
    const wxDateTime now(wxDateTime::GetTimeNow());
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
