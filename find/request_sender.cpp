/*
 * Drives the request cycle from a thread of its own, one tick a period until it is told to stop.
 * Stop sets the flag, wakes the waiting loop and joins it; the destructor does the same, so the
 * loop has ended before the members it uses go.
 */
#include "find/request_sender.h"

#include "core/request_cycle.h"

#include <chrono>

namespace {

constexpr int TicksABroadcast = 10;
constexpr auto TickPeriod = std::chrono::milliseconds(100);

} // namespace

RequestSender::RequestSender(BroadcastRecv& endpoint, RequestCycle& cycle)
    : endpoint(endpoint), cycle(cycle)
{
}

RequestSender::~RequestSender()
{
    Stop();
}

void RequestSender::Start()
{
    // Once per sender: assigning to a thread that still runs ends the program, and after Stop the
    // flag stays set, so a new loop would not tick.
    thread = std::thread(&RequestSender::Loop, this);
}

void RequestSender::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock although it is atomic: between the loop's check and its sleep the
        // notification would otherwise be lost, and Stop would wait out the period.
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void RequestSender::Loop()
{
    // Ticks keep to the clock, however long their sends take.
    auto next = std::chrono::steady_clock::now();
    for (int tick = 0; !stopping; tick = (tick + 1) % TicksABroadcast) {
        cycle.Tick(endpoint, tick == 0, stopping);
        next += TickPeriod;
        std::unique_lock<std::mutex> guard(lock);
        wake.wait_until(guard, next, [this] { return stopping.load(); });
    }
}
