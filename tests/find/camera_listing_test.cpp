/*
 * Checks that the command line lists cameras in the order in which the window shows them, and that
 * what it lists is valid UTF-8. Snapshots are built by hand and go two ways: through ListCameras,
 * and through a real TileStore whose tile positions give the order to match. Tile ids tie the two
 * results together, so cameras must be added to the store in ascending id order. The remaining
 * tests cover cameras without an address, the row-by-row view and the conversion of a single
 * camera.
 */
#include "find/camera_listing.h"
#include "tiles/tile_store.h"
#include "base/network_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Texts are taken as std::string, so bytes that are no UTF-8 and embedded NULs reach the camera
// unchanged. By default the first slot has an address and the second is empty, which is enough for
// the camera to be listed.
CameraSnapshot Snapshot(std::string serial, std::string name, std::string location,
                        std::int32_t tileId, std::string a0 = "10.0.0.1", std::string a1 = "")
{
    CameraSnapshot camera;
    camera.serial = std::move(serial);
    camera.name = std::move(name);
    camera.location = std::move(location);
    camera.slots = {AddressSlot{std::move(a0), 0, {}}, AddressSlot{std::move(a1), 0, {}}};
    camera.tileId = tileId;
    return camera;
}

// The tile ids in the order the window's list shows the snapshot's cameras.
std::vector<std::int32_t> WindowOrder(const std::vector<CameraSnapshot>& snapshot)
{
    // A fresh store for each call, because the ids it hands out depend on how many cameras it has
    // taken before.
    TileStore tiles;
    std::vector<CameraSnapshot> byArrival = snapshot;
    // The store numbers cameras as they arrive, so the snapshot, given in serial order, is first
    // put into id order.
    std::sort(byArrival.begin(), byArrival.end(),
              [](const CameraSnapshot& a, const CameraSnapshot& b) { return a.tileId < b.tileId; });
    // Confirms the ids written in the test data: the first camera added must get 4096, the next
    // 4097 and so on. Were they to differ, the lookups by id below would compare the wrong tiles.
    for (const CameraSnapshot& camera : byArrival)
        EXPECT_EQ(tiles.AddCamera(FromNetworkText(camera.name), camera.slots,
                                  FromNetworkText(camera.location)),
                  camera.tileId);
    std::vector<std::int32_t> window;
    for (const CameraSnapshot& camera : byArrival)
        window.push_back(camera.tileId);
    // The window's order is read off the layout: the tile with the smaller top edge comes first.
    // The test thus needs no copy of the store's comparison rule.
    std::sort(window.begin(), window.end(), [&](std::int32_t a, std::int32_t b) {
        return tiles.Find(a)->rect.y < tiles.Find(b)->rect.y;
    });
    return window;
}

TEST(ListCameras, SortsTextsTheToolkitReadsAsUtf8OrNotAsTheWindowDoes)
{
    // Past U+FFFF against the private use area (UTF-16 on Windows sorts
    // them the other way round), a byte that is no UTF-8, an encoded
    // surrogate, a NUL, and prefixes.
    const std::vector<CameraSnapshot> snapshot = {
        Snapshot("B1", "\xEE\x80\x80", "", 4096),
        Snapshot("B2", "\xF0\x9F\x98\x80", "", 4097),
        Snapshot("B3", "Caf\xE9", "", 4098),
        Snapshot("B4", "Cafe", "x\xFF", 4099),
        Snapshot("B5", "Cafe", "x", 4100),
        Snapshot("B6", "\xED\xA0\x80", "", 4101),
        Snapshot("B7", std::string("a\0b", 3), "", 4102),
        Snapshot("B8", "a", "", 4103),
        Snapshot("B9", "\xEF\xBF\xBD", "", 4104),
        Snapshot("C1", "Cafe", "", 4105),
    };
    // Ids are compared instead of names, since ListCameras may have replaced bytes in the names
    // with U+FFFD.
    std::vector<std::int32_t> listed;
    for (const ListedCamera& camera : ListCameras(snapshot))
        listed.push_back(camera.tileId);
    EXPECT_EQ(listed, WindowOrder(snapshot));
}

TEST(ListCameras, SortsAsTheWindowsTiles)
{
    // Given in serial order, as the registry hands them out; the ids are
    // the order in which the window's list would have taken them.
    const std::vector<CameraSnapshot> snapshot = {
        Snapshot("A1", "lobby", "", 4100),
        Snapshot("A2", "Lobby", "West", 4101),
        Snapshot("A3", "Lobby", "East", 4102),
        Snapshot("A4", "Lobby", "East", 4097),
        Snapshot("A5", "Lobby", "Eas", 4103),
        Snapshot("A6", "\xC3\x89tage", "", 4098),
        Snapshot("A7", "Zebra", "", 4099),
        Snapshot("A8", "", "", 4104),
        Snapshot("A9", "\xE7\x9B\xA3", "", 4096),
    };

    TileStore tiles;
    std::vector<CameraSnapshot> byArrival = snapshot;
    std::sort(byArrival.begin(), byArrival.end(),
              [](const CameraSnapshot& a, const CameraSnapshot& b) { return a.tileId < b.tileId; });
    // Here a wrong id ends the test, because the literal id list at the end would mean nothing.
    for (const CameraSnapshot& camera : byArrival)
        ASSERT_EQ(tiles.AddCamera(FromNetworkText(camera.name), camera.slots,
                                  FromNetworkText(camera.location)),
                  camera.tileId);
    std::vector<std::int32_t> window;
    for (const CameraSnapshot& camera : byArrival)
        window.push_back(camera.tileId);
    std::sort(window.begin(), window.end(), [&](std::int32_t a, std::int32_t b) {
        return tiles.Find(a)->rect.y < tiles.Find(b)->rect.y;
    });

    std::vector<std::int32_t> listed;
    for (const ListedCamera& camera : ListCameras(snapshot))
        listed.push_back(camera.tileId);
    // First the two orders must agree, then both must equal a written-out list, so a mistake
    // shared by window and listing still shows. In that list A4 (4097) stands before A3 (4102):
    // both are "Lobby" in "East", and the lower id arrived first, although A3 has the lower
    // serial.
    EXPECT_EQ(listed, window);
    // Empty first; code units, so capitals, then small letters, then the
    // rest; the same name and location by arrival.
    EXPECT_EQ(listed, (std::vector<std::int32_t>{4104, 4103, 4097, 4102, 4101, 4099, 4100, 4098,
                                                 4096}));
}

// One filled slot is enough, and it need not be the first: "Hall" has its address in the second
// slot and stays.
TEST(ListCameras, ACameraWithoutAddressIsNotListed)
{
    // What an answer with an empty "ip" leaves until the next sweep.
    const std::vector<ListedCamera> listed = ListCameras(
        {Snapshot("A", "Ghost", "", 1, "", ""), Snapshot("B", "Hall", "", 2, "", "10.0.0.2")});
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].serial, "B");
}

TEST(SnapshotRows, AreWhatListCamerasGivesFormedOneAtATime)
{
    const std::vector<CameraSnapshot> snapshot = {
        Snapshot("A", "Ghost", "", 1, "", ""), Snapshot("B", "Yard", "", 2, "10.0.0.2"),
        Snapshot("C", "Hall", "x\xFF", 3, "", "10.0.0.3")};
    // Holds an unlisted camera and a location that needs repair, so Count must leave out "Ghost"
    // and At must convert text just as ListCameras does.
    const SnapshotRows rows(snapshot);
    const std::vector<ListedCamera> listed = ListCameras(snapshot);
    ASSERT_EQ(rows.Count(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i)
        EXPECT_EQ(rows.At(i), listed[i]) << i;
}

TEST(ListedCameraOf, AddressesInSlotOrderWithoutEmptySlots)
{
    EXPECT_EQ(ListedCameraOf(Snapshot("S", "n", "l", 1, "", "10.0.0.2")).addresses,
              std::vector<std::string>{"10.0.0.2"});
    EXPECT_EQ(ListedCameraOf(Snapshot("S", "n", "l", 1, "10.0.0.2", "10.0.0.1")).addresses,
              (std::vector<std::string>{"10.0.0.2", "10.0.0.1"}));
    EXPECT_TRUE(ListedCameraOf(Snapshot("S", "n", "l", 1, "", "")).addresses.empty());
}

TEST(ListedCameraOf, EveryTextIsValidUtf8)
{
    // Each text ends in a byte that cannot stand there: FF never occurs in UTF-8, E9 and C3 begin
    // sequences that break off, and 80 continues nothing. Each becomes one U+FFFD (EF BF BD), and
    // the text before it is kept.
    const ListedCamera camera =
        ListedCameraOf(Snapshot("KV\xFF", "Caf\xE9", "\xC3", 1, "10.0.0.1\x80"));
    EXPECT_EQ(camera.serial, "KV\xEF\xBF\xBD");
    EXPECT_EQ(camera.name, "Caf\xEF\xBF\xBD");
    EXPECT_EQ(camera.location, "\xEF\xBF\xBD");
    EXPECT_EQ(camera.addresses, std::vector<std::string>{"10.0.0.1\xEF\xBF\xBD"});
}

} // namespace
