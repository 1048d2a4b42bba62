#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class BroadcastRecv;
class RequestCycle;

// kovil-find's driver of the request cycle: a tick every 100 ms on the
// steady clock, however long the sends take, and a broadcast every ten, the
// first at once, so that one lost datagram loses no camera.
class RequestSender {
public:
    // endpoint must be open and outlive the sender; so must cycle.
    RequestSender(BroadcastRecv& endpoint, RequestCycle& cycle);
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
    RequestCycle& cycle;

    std::mutex lock;
    std::condition_variable wake;
    std::atomic<bool> stopping{false};
    std::thread thread;
};
