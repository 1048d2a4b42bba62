#pragma once

#include <wx/thread.h>

#include <atomic>

class BroadcastRecv;
class RequestCycle;

// The window's driver of the request cycle: a tick every 100 ms, and a
// broadcast with the first tick and then whenever the clock has passed 7
// whole seconds since the last one (so 8 seconds apart).
class BroadcastThread : public wxThread {
public:
    // cycle must outlive the thread.
    explicit BroadcastThread(RequestCycle& cycle);
    // Stops the thread and waits for it, if it runs.
    ~BroadcastThread() override;

    std::atomic<bool> stop{false};
    // Stored before Run and left alone while the thread runs; not owned.
    BroadcastRecv* endpoint = nullptr;

protected:
    ExitCode Entry() override;

private:
    RequestCycle& cycle;
};
