#pragma once

#include "find/request_targets.h"
#include "discovery/card_broadcasts.h"
#include "discovery/send_report.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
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
    // endpoint must be open and outlive the sender; so must sends, which,
    // when given, is told of every request.
    RequestSender(BroadcastRecv& endpoint, const RequestTargets& targets,
                  CardBroadcasts::CardList cards, CardBroadcasts::FailureReport report,
                  SendReport* sends = nullptr);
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
    std::vector<std::string> addressTexts;
    const std::vector<HostRange> ranges;
    const std::vector<std::string> rangeTexts;
    const CardBroadcasts::CardList cards;
    const CardBroadcasts::FailureReport report;
    SendReport* const sends;
    CardBroadcasts cardBroadcasts; // the loop's alone
    std::size_t hostsPerTenth = 0;

    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
