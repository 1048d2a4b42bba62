#include "discovery/broadcast_thread.h"

#include "discovery/broadcast_recv.h"
#include "discovery/discovery_request.h"
#include "base/network_text.h"
#include "base/now_seconds.h"

#include <algorithm>
#include <cstdint>

namespace {

// Seconds counted whole with a strict test, so broadcasts go 8 apart.
constexpr std::int64_t BroadcastBoundStep = 7;
constexpr unsigned long CyclePauseMs = 100;

} // namespace

BroadcastThread::BroadcastThread() : wxThread(wxTHREAD_JOINABLE) {}

BroadcastThread::~BroadcastThread()
{
    if (IsRunning()) {
        stop = true;
        Wait(wxTHREAD_WAIT_BLOCK);
    }
}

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
