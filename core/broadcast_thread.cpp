/*
 * A joinable thread ticks the request cycle until stop is set, deciding by the clock which ticks
 * broadcast. The endpoint must be set before the thread runs, as the loop dereferences it
 * unchecked. The same stop flag goes into each tick, so a long sweep can end early.
 */
#include "core/broadcast_thread.h"

#include "base/now_seconds.h"
#include "core/request_cycle.h"

#include <cstdint>

namespace {

// Seconds counted whole with a strict test, so broadcasts go 8 apart.
constexpr std::int64_t BroadcastBoundStep = 7;
constexpr unsigned long CyclePauseMs = 100;

} // namespace

BroadcastThread::BroadcastThread(RequestCycle& cycle) : wxThread(wxTHREAD_JOINABLE), cycle(cycle) {}

BroadcastThread::~BroadcastThread()
{
    if (IsRunning()) {
        // Set before the wait, or the loop in Entry would never end.
        stop = true;
        Wait(wxTHREAD_WAIT_BLOCK);
    }
}

wxThread::ExitCode BroadcastThread::Entry()
{
    std::int64_t bound = 0;
    while (!stop) {
        const std::int64_t now = NowSeconds();
        const bool broadcast = now > bound;
        // A broadcast in second 100 sets the bound to 107, so the next goes in second 108.
        if (broadcast)
            bound = now + BroadcastBoundStep;
        cycle.Tick(*endpoint, broadcast, stop);
        wxThread::Sleep(CyclePauseMs);
    }
    return nullptr;
}
