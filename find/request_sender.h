#pragma once

#include "find/request_targets.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class BroadcastRecv;

// kovil-find's send loop: the request to 255.255.255.255 and to every
// target at once, then again every second, so that one lost datagram
// loses no camera. Failed sends are not reported: with no network there
// is simply nobody to answer.
class RequestSender {
public:
    // endpoint must be open and outlive the sender.
    RequestSender(BroadcastRecv& endpoint, RequestTargets targets);
    RequestSender(const RequestSender&) = delete;
    RequestSender& operator=(const RequestSender&) = delete;
    // Stops and joins the loop.
    ~RequestSender();

    void Start();
    // Returns once the loop has ended; no send starts after that.
    void Stop();

private:
    void Loop();
    void SendRound();

    BroadcastRecv& endpoint;
    const RequestTargets targets;
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
