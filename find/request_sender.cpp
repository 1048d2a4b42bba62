#include "find/request_sender.h"

#include "discovery/broadcast_recv.h"
#include "discovery/discovery_request.h"

#include <chrono>

namespace {
constexpr auto RoundPeriod = std::chrono::seconds(1);
}

RequestSender::RequestSender(BroadcastRecv& endpoint, RequestTargets targets)
    : endpoint(endpoint), targets(std::move(targets))
{
}

RequestSender::~RequestSender()
{
    Stop();
}

void RequestSender::Start()
{
    thread = std::thread(&RequestSender::Loop, this);
}

void RequestSender::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void RequestSender::Loop()
{
    // Rounds keep to the clock, however long a round's sends take.
    auto due = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> guard(lock);
    while (!stopping) {
        guard.unlock();
        SendRound();
        guard.lock();
        due += RoundPeriod;
        wake.wait_until(guard, due, [this] { return stopping; });
    }
}

void RequestSender::SendRound()
{
    endpoint.Send(DiscoveryRequest, DiscoveryRequestLength, wxString());
    for (const std::string& address : targets.addresses)
        endpoint.Send(DiscoveryRequest, DiscoveryRequestLength, wxString::FromUTF8(address));
}
