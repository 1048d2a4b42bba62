/*
 * Follows cameras through KeptCameras as they are seen, lost, forgotten and restored, with the
 * time passed in as plain seconds so that nothing waits. Update takes the current list and marks
 * the absent cameras as lost, Forget drops those whose time is up, and Restore brings back cameras
 * from an earlier run. LastSeen gives the times that FormatLastSeen and ParseLastSeen write and
 * read.
 */
#include "find/kept_cameras.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The default name and address let most tests tell cameras apart by serial alone.
ListedCamera Camera(std::string serial, std::string name = "Cam", std::string address = "10.0.0.1")
{
    ListedCamera camera;
    camera.serial = std::move(serial);
    camera.name = std::move(name);
    camera.addresses = {std::move(address)};
    return camera;
}

// "serial:state" of each camera in order.
std::vector<std::string> States(const KeptCameras& kept)
{
    std::vector<std::string> states;
    for (const MonitoredCamera& monitored : kept.Cameras())
        states.push_back(monitored.camera.serial
                         + (monitored.state == TargetState::Present ? ":present" : ":lost"));
    return states;
}

using Strings = std::vector<std::string>;

TEST(KeptCameras, LostForTheirTimeThenForgottenAndPresentAgainWhenTheyAnswer)
{
    KeptCameras kept(100);
    kept.Update({Camera("B", "Beta"), Camera("A", "Alpha")}, 1000);
    EXPECT_EQ(States(kept), (Strings{"B:present", "A:present"})) << "the list's order";
    kept.Update({Camera("A", "Alpha")}, 1010);
    EXPECT_EQ(States(kept), (Strings{"A:present", "B:lost"}));
    // A present camera counts as seen at the moment of asking. B keeps 1010, the time of the
    // update that missed it, not 1000, when it was last in the list.
    EXPECT_EQ(kept.LastSeen(1050), (KeptCameras::SecondsBySerial{{"A", 1050}, {"B", 1010}}));
    // B is kept while less than 100 s have passed since 1010, so 1109 changes nothing and 1110
    // removes it. The result tells whether anything was dropped.
    EXPECT_FALSE(kept.Forget(1109));
    EXPECT_EQ(States(kept), (Strings{"A:present", "B:lost"}));
    EXPECT_TRUE(kept.Forget(1110));
    EXPECT_EQ(States(kept), (Strings{"A:present"})) << "forgotten when its 100 s are up";

    kept.Update({}, 1200);
    // A was lost at 1200 and returns after 50 s with its new name, as one entry and not as a
    // second beside the lost one.
    kept.Update({Camera("A", "Alpha renamed")}, 1250);
    EXPECT_EQ(States(kept), (Strings{"A:present"}));
    EXPECT_EQ(kept.Cameras().front().camera.name, "Alpha renamed");
}

TEST(KeptCameras, KeepingNoTimeDropsALostCameraAtOnce)
{
    KeptCameras kept(0);
    kept.Update({Camera("A")}, 1000);
    // Update itself drops the camera; no call of Forget is needed.
    kept.Update({}, 1001);
    EXPECT_TRUE(kept.Cameras().empty());
}

TEST(KeptCameras, LostOnesFollowThePresentByNameLocationAndSerial)
{
    KeptCameras kept(1000);
    kept.Update({Camera("1", "Zed"), Camera("2", "Ann"), Camera("3", "Ann"), Camera("4", "Mid")},
                10);
    // Serials 2 and 3 share the name "Ann", so the serial decides between them, and "Zed" comes
    // last despite serial 1.
    kept.Update({Camera("4", "Mid")}, 20);
    EXPECT_EQ(States(kept), (Strings{"4:present", "2:lost", "3:lost", "1:lost"}));
}

TEST(KeptCameras, RestoredCamerasAreLostSinceTheirLastSeenTime)
{
    KeptCameras kept(100);
    kept.Update({Camera("P")}, 1000);
    // At 1000 with 100 s to keep, Old (800) is over and Recent (950) has 50 s left. Unknown has no
    // time and starts at now, and P's stored 1 is ignored because P is present.
    kept.Restore(
        {Camera("P"), Camera("Old"), Camera("Recent"), Camera("Unknown"), Camera("Future")},
        {{"Old", 800}, {"Recent", 950}, {"Future", 5000}, {"P", 1}}, 1000);
    EXPECT_EQ(States(kept), (Strings{"P:present", "Future:lost", "Recent:lost", "Unknown:lost"}))
        << "Old's time was up; the present one stays present";
    EXPECT_EQ(kept.LastSeen(1000),
              (KeptCameras::SecondsBySerial{
                  {"Future", 1000}, {"P", 1000}, {"Recent", 950}, {"Unknown", 1000}}))
        << "a time past now counts as now";
    kept.Update({Camera("P"), Camera("Recent")}, 1020);
    EXPECT_EQ(States(kept),
              (Strings{"P:present", "Recent:present", "Future:lost", "Unknown:lost"}));
}

TEST(LastSeenFile, RoundTripsAndSkipsWhatIsNoTime)
{
    // A serial that needs escaping, a time before 1970 and an empty serial must all survive the
    // round trip.
    const KeptCameras::SecondsBySerial seen{{"KV-1", 1766300000}, {"K\"V\n2", -5}, {"", 0}};
    EXPECT_EQ(ParseLastSeen(FormatLastSeen(seen)), seen);
    EXPECT_EQ(LastSeenPath("/var/lib/kovil-discovery/cameras.json"),
              "/var/lib/kovil-discovery/cameras.json.last-seen");

    // A fraction, a string, null and a number too large for the seconds are skipped one by one,
    // and "e" is still read.
    const auto parsed = ParseLastSeen(
        R"({"last_seen":{"a":1.5,"b":"7","c":null,"d":1e300,"e":42}})");
    EXPECT_EQ(parsed, (KeptCameras::SecondsBySerial{{"e", 42}}));
    // Without an object under "last_seen" there is no result at all, which differs from an empty
    // one.
    for (const char* refused : {"", "[]", "{}", "{\"last_seen\":[1]}", "{\"last_seen\":"})
        EXPECT_FALSE(ParseLastSeen(refused)) << refused;
}

} // namespace
