#include "find/arrival_ids.h"
#include "find/watch_events.h"
#include "registry/camera_registry.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The registry as kovil-find runs it, with the clock in the test's hand;
// each look prints the events as short lines.
class WatchEventsTest : public FakeClockTest {
protected:
    CameraRegistry registry;
    ArrivalIds list;
    WatchEvents watch;

    void Answer(const std::string& datagram)
    {
        registry.OnResponse(datagram.data(), datagram.size(), list);
    }

    // The window's sweep at each second up to last.
    void TickUntil(std::int64_t last)
    {
        while (FakeClock::now < last) {
            ++FakeClock::now;
            registry.OnTimer(list);
        }
    }

    std::vector<std::string> Look()
    {
        static const char* const Kinds[] = {"added", "changed", "lost"};
        std::vector<std::string> lines;
        for (const WatchEvent& event : watch.Update(registry.Snapshot())) {
            std::string line = std::string(Kinds[static_cast<int>(event.kind)]) + " "
                + event.camera.serial + " " + event.camera.name + " @" + event.camera.location;
            for (const std::string& address : event.camera.addresses)
                line += " " + address;
            lines.push_back(line);
        }
        return lines;
    }
};

using Lines = std::vector<std::string>;

std::string Datagram(const std::string& ip, const std::string& name, const std::string& serial,
                     const std::string& location = "Hall")
{
    return R"({"ip":")" + ip + R"(","Name":")" + name + R"(","Location":")" + location
        + R"(","serial":")" + serial + "\"}";
}

TEST_F(WatchEventsTest, AddedInListOrderThenOnlyRealChanges)
{
    EXPECT_EQ(Look(), Lines{});
    Answer(Datagram("10.0.0.2", "Yard", "S2"));
    Answer(Datagram("10.0.0.1", "Door", "S1"));
    EXPECT_EQ(Look(), (Lines{"added S1 Door @Hall 10.0.0.1", "added S2 Yard @Hall 10.0.0.2"}));

    // The same answers again refresh the addresses' times only.
    Answer(Datagram("10.0.0.2", "Yard", "S2"));
    FakeClock::now += 5;
    Answer(Datagram("10.0.0.1", "Door", "S1"));
    EXPECT_EQ(Look(), Lines{});

    Answer(Datagram("10.0.0.1", "Front door", "S1"));
    EXPECT_EQ(Look(), Lines{"changed S1 Front door @Hall 10.0.0.1"});
    Answer(Datagram("10.0.0.1", "Front door", "S1", "Porch"));
    EXPECT_EQ(Look(), Lines{"changed S1 Front door @Porch 10.0.0.1"});
    Answer(Datagram("10.9.0.1", "Front door", "S1", "Porch"));
    EXPECT_EQ(Look(), Lines{"changed S1 Front door @Porch 10.0.0.1 10.9.0.1"});
}

TEST_F(WatchEventsTest, AnAddressExpiringIsAChangeTheLastOneALoss)
{
    const std::int64_t start = FakeClock::now;
    Answer(Datagram("10.0.0.1", "Cam", "S1"));
    Answer(Datagram("10.9.0.1", "Cam", "S1"));
    EXPECT_EQ(Look(), Lines{"added S1 Cam @Hall 10.0.0.1 10.9.0.1"});

    // 10.9.0.1 goes on answering, 10.0.0.1 does not.
    for (std::int64_t second = start + 1; second <= start + 30; ++second) {
        TickUntil(second);
        Answer(Datagram("10.9.0.1", "Cam", "S1"));
        const Lines events = Look();
        if (second < start + 22)
            EXPECT_EQ(events, Lines{}) << "at +" << second - start;
        else if (second == start + 22)
            EXPECT_EQ(events, Lines{"changed S1 Cam @Hall 10.9.0.1"});
        else
            EXPECT_EQ(events, Lines{}) << "at +" << second - start;
    }

    // Then it falls silent too: 21 seconds pass, the 22nd loses it, with
    // the fields it had.
    const std::int64_t last = FakeClock::now;
    TickUntil(last + 21);
    EXPECT_EQ(Look(), Lines{});
    TickUntil(last + 22);
    EXPECT_EQ(Look(), Lines{"lost S1 Cam @Hall 10.9.0.1"});
    TickUntil(last + 30);
    EXPECT_EQ(Look(), Lines{});
}

TEST_F(WatchEventsTest, DroppedAndTakenInAgainBetweenLooksIsLostAndAdded)
{
    Answer(Datagram("10.0.0.1", "Cam", "S1"));
    EXPECT_EQ(Look(), Lines{"added S1 Cam @Hall 10.0.0.1"});
    TickUntil(FakeClock::now + 22);
    Answer(Datagram("10.0.0.1", "Cam", "S1"));
    EXPECT_EQ(Look(), (Lines{"lost S1 Cam @Hall 10.0.0.1", "added S1 Cam @Hall 10.0.0.1"}));
}

TEST_F(WatchEventsTest, ARecordWithoutAddressIsNeverAnnounced)
{
    // An empty "ip" makes a record with no address, which the next sweep
    // drops: answered every second, it would be added and lost each time.
    for (int second = 0; second < 3; ++second) {
        Answer(Datagram("", "Ghost", "S9"));
        EXPECT_EQ(Look(), Lines{});
        TickUntil(FakeClock::now + 1);
        EXPECT_EQ(Look(), Lines{});
    }
    // Once it answers with an address it is a camera like any other.
    Answer(Datagram("10.0.0.9", "Ghost", "S9"));
    EXPECT_EQ(Look(), Lines{"added S9 Ghost @Hall 10.0.0.9"});
}

TEST_F(WatchEventsTest, CamerasLostTogetherAreEachLostOnce)
{
    for (const char* serial : {"S1", "S2", "S3"})
        Answer(Datagram("10.0.0.1", "Cam", serial));
    EXPECT_EQ(Look().size(), 3u);
    const std::int64_t last = FakeClock::now;
    TickUntil(last + 21);
    EXPECT_EQ(Look(), Lines{});
    // However many the sweep takes a tick, each is lost once, in serial order.
    Lines lost;
    for (int tick = 0; tick < 5; ++tick) {
        TickUntil(FakeClock::now + 1);
        for (const std::string& line : Look())
            lost.push_back(line);
    }
    EXPECT_EQ(lost, (Lines{"lost S1 Cam @Hall 10.0.0.1", "lost S2 Cam @Hall 10.0.0.1",
                           "lost S3 Cam @Hall 10.0.0.1"}));
}

} // namespace
