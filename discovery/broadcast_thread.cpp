#include "broadcast_thread.h"

#include "broadcast_recv.h"
#include "discovery_request.h"
#include "network_text.h"
#include "now_seconds.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// Seconds counted whole with a strict test, so broadcasts go 8 apart.
constexpr std::int64_t BroadcastBoundStep = 7;
constexpr unsigned long CyclePauseMs = 100;

std::optional<BroadcastThread> theThread;

} // namespace

BroadcastThread::BroadcastThread() : wxThread(wxTHREAD_JOINABLE) {}

void BroadcastThread::AddManualAddress(std::string address)
{
    if (address.empty())
        return;
    wxMutexLocker guard(manualLock);
    if (std::find(manualAddresses.begin(), manualAddresses.end(), address) == manualAddresses.end())
        manualAddresses.push_back(std::move(address));
}

wxThread::ExitCode BroadcastThread::Entry()
{
    std::int64_t bound = 0;
    while (!stop) {
        const std::int64_t now = NowSeconds();
        if (now > bound) {
            endpoint->Send(DiscoveryRequest, DiscoveryRequestLength, wxString());
            bound = now + BroadcastBoundStep;
        }
        {
            wxMutexLocker guard(manualLock);
            for (const std::string& address : manualAddresses)
                endpoint->Send(DiscoveryRequest, DiscoveryRequestLength, FromNarrowText(address));
        }
        wxThread::Sleep(CyclePauseMs);
    }
    return nullptr;
}

void CreateBroadcastThread()
{
    theThread.emplace();
}

void DestroyBroadcastThread()
{
    theThread.reset();
}

BroadcastThread& TheBroadcastThread()
{
    return *theThread;
}
