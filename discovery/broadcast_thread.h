#pragma once

#include <wx/thread.h>

#include <atomic>
#include <string>
#include <vector>

class BroadcastRecv;

// Sends the discovery request: a broadcast every 8 seconds, and every cycle
// of 100 ms one unicast to each address the user typed in.
class BroadcastThread : public wxThread {
public:
    BroadcastThread();
    // Stops the thread and waits for it, if it runs.
    ~BroadcastThread() override;

    // Interface thread. Byte-exact duplicates and empty text are ignored.
    void AddManualAddress(std::string address);

    std::atomic<bool> stop{false};
    // Stored before Run and left alone while the thread runs; not owned.
    BroadcastRecv* endpoint = nullptr;

protected:
    ExitCode Entry() override;

private:
    std::vector<std::string> manualAddresses;
    wxMutex manualLock; // the interface thread appends while Entry walks
};
