#include "find/request_sender.h"
#include "discovery/broadcast_recv.h"
#include "discovery/discovery_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes every send with its time; sends nothing.
class RecordingEndpoint final : public BroadcastRecv {
public:
    struct Sent {
        double at; // seconds after the recording began
        std::string address;
        bool request;
    };

    std::int32_t Open(std::int32_t, ReceiveHandler, void*) override { return 0; }
    void Close() override {}
    std::int32_t Send(const void* data, std::uint64_t length, wxString address) override
    {
        const std::chrono::duration<double> at = Clock::now() - start;
        const bool request = length == DiscoveryRequestLength
            && std::memcmp(data, DiscoveryRequest, DiscoveryRequestLength) == 0;
        std::lock_guard<std::mutex> guard(lock);
        sent.push_back({at.count(), std::string(address.utf8_str()), request});
        return 0;
    }

    std::vector<Sent> Taken()
    {
        std::lock_guard<std::mutex> guard(lock);
        return sent;
    }

    const Clock::time_point start = Clock::now();

private:
    std::mutex lock;
    std::vector<Sent> sent;
};

TEST(RequestSender, EveryDestinationAtOnceThenEverySecond)
{
    RecordingEndpoint endpoint;
    RequestTargets targets;
    targets.addresses = {"10.2.0.20", "10.3.0.20"};
    RequestSender sender(endpoint, targets);
    sender.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const Clock::time_point stopping = Clock::now();
    sender.Stop();
    const std::chrono::duration<double> stopped = Clock::now() - stopping;
    const std::vector<RecordingEndpoint::Sent> sent = endpoint.Taken();

    // Rounds at 0, 1 and 2 s: the broadcast (empty address), then the targets.
    ASSERT_EQ(sent.size(), 9u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::size_t round = i / 3;
        EXPECT_TRUE(sent[i].request) << i;
        EXPECT_EQ(sent[i].address, (std::vector<std::string>{"", "10.2.0.20", "10.3.0.20"}[i % 3]));
        EXPECT_GE(sent[i].at, round - 0.01) << i;
        EXPECT_LT(sent[i].at, round + 0.25) << i;
    }
    // Stop does not wait for the next round.
    EXPECT_LT(stopped.count(), 0.25);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(endpoint.Taken().size(), 9u);
}

TEST(RequestSender, StopsBeforeItStarted)
{
    RecordingEndpoint endpoint;
    {
        RequestSender sender(endpoint, {});
    }
    RequestSender sender(endpoint, {});
    sender.Start();
    sender.Stop();
    sender.Stop();
    EXPECT_LE(endpoint.Taken().size(), 1u);
}

} // namespace
