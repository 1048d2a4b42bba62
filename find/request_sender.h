#pragma once

#include "find/request_targets.h"
#include "discovery/card_broadcasts.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class BroadcastRecv;

// kovil-find's send loop: the request to the destinations the window sends
// to (255.255.255.255 and every card's subnet broadcast) and to every
// target, at once and then again every second, so that one lost datagram
// loses no camera. The hosts of ranges are spread over the second, in
// tenths. A card whose sends fail is told of once, as in the window; other
// failed sends are not: with no network there is simply nobody to answer.
class RequestSender {
public:
    // endpoint must be open and outlive the sender.
    RequestSender(BroadcastRecv& endpoint, const RequestTargets& targets,
                  CardBroadcasts::CardList cards, CardBroadcasts::FailureReport report);
    RequestSender(const RequestSender&) = delete;
    RequestSender& operator=(const RequestSender&) = delete;
    // Stops and joins the loop.
    ~RequestSender();

    void Start();
    // Returns once the loop has ended; no send starts after that.
    void Stop();

private:
    void Loop();

    BroadcastRecv& endpoint;
    std::vector<std::uint32_t> addresses;
    const std::vector<HostRange> ranges;
    const CardBroadcasts::CardList cards;
    const CardBroadcasts::FailureReport report;
    CardBroadcasts cardBroadcasts; // the loop's alone
    std::size_t hostsPerTenth = 0;

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
