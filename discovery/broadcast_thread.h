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

// The one process-wide thread object. A wxThread may exist only inside
// the toolkit's entry, so the application creates it on start-up and
// destroys it on exit rather than leaving that to static initialisation.
void CreateBroadcastThread();
void DestroyBroadcastThread();
BroadcastThread& TheBroadcastThread();
