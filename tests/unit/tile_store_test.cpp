/*
 * Checks the store that keeps camera tiles sorted and lays them out in one column. Adding,
 * renaming and removing cameras change the order, and the tests read the result back as
 * rectangles, places, hit tests and the tiles that meet a region. A tile at place n starts at y =
 * 10 + 110 * n, which gives the tops 10, 120, 230 and 340. TakeChanged reads and clears a flag, so
 * a test empties it before the step it means to watch.
 */
#include "tiles/tile_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Moves the id counter near its end, so the wrap can be seen.
struct TileStoreTestAccess {
    // The next AddCamera hands out exactly this id. The struct stands outside the unnamed
    // namespace below, as inside it the name would mean a different type, one private to this
    // file.
    static void SetNextId(TileStore& store, std::int32_t id) { store.nextId = id; }
};

namespace {

// An empty string stands for a slot without an address. Both slots get 0 as the time seen and a
// default card.
AddressSlots Slots(std::string a0 = "", std::string a1 = "")
{
    return {AddressSlot{std::move(a0), 0, {}}, AddressSlot{std::move(a1), 0, {}}};
}

// An unknown id gives -1, which cannot be mistaken for a tile's top, since the first tile starts
// at 10.
int TopOf(TileStore& store, std::int32_t id)
{
    const Tile* tile = store.Find(id);
    return tile ? tile->rect.y : -1;
}

std::vector<std::int32_t> Ids(const std::vector<std::pair<std::int32_t, Tile>>& tiles)
{
    std::vector<std::int32_t> ids;
    for (const auto& entry : tiles)
        ids.push_back(entry.first);
    return ids;
}

TEST(TileStore, IdsCountUpFromFirstAndWrap)
{
    TileStore store;
    EXPECT_EQ(store.AddCamera("a", Slots(), ""), 4096);
    EXPECT_EQ(store.AddCamera("b", Slots(), ""), 4097);

    // Two ids remain up to the largest 32-bit value; after them the counter returns to 4096, the
    // first id, rather than overflowing.
    TileStoreTestAccess::SetNextId(store, std::numeric_limits<std::int32_t>::max() - 1);
    EXPECT_EQ(store.AddCamera("c", Slots(), ""), 2147483646);
    EXPECT_EQ(store.AddCamera("d", Slots(), ""), 2147483647);
    EXPECT_EQ(store.NextId(), 4096);
    // 4096 is still live: the newer tile takes the id, the older goes.
    EXPECT_EQ(store.AddCamera("e", Slots(), ""), 4096);
    // Five cameras were added, but e replaced a, which leaves b, c, d and e.
    EXPECT_EQ(store.Size(), 4u);
    ASSERT_NE(store.Find(4096), nullptr);
    EXPECT_EQ(store.Find(4096)->Name(), "e");
}

TEST(TileStore, OrdersByNameThenLocationThenId)
{
    TileStore store;
    const std::int32_t b = store.AddCamera("b", Slots(), "");
    const std::int32_t upper = store.AddCamera("A", Slots(), "");
    const std::int32_t lower = store.AddCamera("a", Slots(), "");
    EXPECT_EQ(TopOf(store, upper), 10);
    EXPECT_EQ(TopOf(store, lower), 120);
    EXPECT_EQ(TopOf(store, b), 230);

    // The names are equal, so the location decides, and the shorter text loc comes before loc1.
    // They are added in reverse, so the ids alone would give the opposite order.
    TileStore same;
    const std::int32_t second = same.AddCamera("x", Slots(), "loc2");
    const std::int32_t first = same.AddCamera("x", Slots(), "loc1");
    const std::int32_t prefix = same.AddCamera("x", Slots(), "loc");
    EXPECT_EQ(TopOf(same, prefix), 10);
    EXPECT_EQ(TopOf(same, first), 120);
    EXPECT_EQ(TopOf(same, second), 230);

    TileStore twins;
    const std::int32_t older = twins.AddCamera("x", Slots(), "l");
    const std::int32_t newer = twins.AddCamera("x", Slots(), "l");
    EXPECT_EQ(TopOf(twins, older), 10);
    EXPECT_EQ(TopOf(twins, newer), 120);
    // Rewriting the older twin must not move it behind the newer one.
    ASSERT_TRUE(twins.UpdateCamera(older, "x", Slots("1.2.3.4"), "l"));
    EXPECT_EQ(TopOf(twins, older), 10);
    EXPECT_EQ(TopOf(twins, newer), 120);
}

TEST(TileStore, RectanglesAndContentHeight)
{
    TileStore store;
    std::vector<std::int32_t> ids;
    for (const char* name : {"a", "b", "c"})
        ids.push_back(store.AddCamera(name, Slots("1.2.3.4"), "Hall"));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Tile* tile = store.Find(ids[i]);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->rect, (TileRect{10, 10 + 110 * static_cast<int>(i), 210, 100})) << i;
        EXPECT_EQ(tile->Addresses()[0], "1.2.3.4");
    }
    // The content height is on another scale than the rectangles: these tests see 11 for no tile,
    // 22 for one and 44 for three, while the third tile's bottom edge is at y = 330.
    EXPECT_EQ(store.ContentHeight(), 44);

    for (std::int32_t id : ids)
        ASSERT_TRUE(store.RemoveCamera(id));
    EXPECT_EQ(store.ContentHeight(), 11);
    EXPECT_EQ(store.Find(ids[0]), nullptr);
}

TEST(TileStore, NameChangeMovesTheTileWithoutSettingChanged)
{
    TileStore store;
    const std::int32_t a = store.AddCamera("a", Slots("1.2.3.4"), "");
    const std::int32_t b = store.AddCamera("b", Slots("1.2.3.4"), "");
    ASSERT_EQ(TopOf(store, a), 10); // places handed out before the change
    EXPECT_TRUE(store.TakeChanged());
    EXPECT_FALSE(store.TakeChanged());

    // Changing only the name and location leaves the flag alone, though the tile moves from 10 to
    // 120 and b takes its place. The address changes further down do set it, whether a slot is
    // filled or emptied.
    ASSERT_TRUE(store.UpdateCamera(a, "c", Slots("1.2.3.4"), "elsewhere"));
    EXPECT_EQ(TopOf(store, b), 10);
    EXPECT_EQ(TopOf(store, a), 120);
    EXPECT_EQ(store.Find(a)->Name(), "c");
    EXPECT_EQ(store.Find(a)->Location(), "elsewhere");
    EXPECT_EQ(store.HitTest(50, 20), b);
    EXPECT_FALSE(store.TakeChanged());

    ASSERT_TRUE(store.UpdateCamera(a, "c", Slots("1.2.3.4", "5.6.7.8"), "elsewhere"));
    EXPECT_EQ(store.Find(a)->Addresses()[1], "5.6.7.8");
    EXPECT_TRUE(store.TakeChanged());
    ASSERT_TRUE(store.UpdateCamera(a, "c", Slots("", "5.6.7.8"), "elsewhere"));
    EXPECT_TRUE(store.TakeChanged());
    EXPECT_FALSE(store.TakeChanged());
}

// A rename may keep the tile between the same neighbours or move it; the
// places drawn must follow either way.
TEST(TileStore, RenamesKeepEveryPlaceRight)
{
    TileStore store;
    const std::int32_t a = store.AddCamera("a", Slots("1.2.3.4"), "");
    const std::int32_t c = store.AddCamera("c", Slots("1.2.3.4"), "");
    const std::int32_t e = store.AddCamera("e", Slots("1.2.3.4"), "");
    const auto tops = [&store](std::vector<std::int32_t> ids) {
        std::vector<int> got;
        for (const std::int32_t id : ids)
            got.push_back(TopOf(store, id));
        return got;
    };
    ASSERT_EQ(tops({a, c, e}), (std::vector<int>{10, 120, 230}));

    // The renames build on each other, so the order of the rows matters: f sends c from 120 to 230
    // and lifts e to 120, ee leaves both there, and 0 brings c to the top, which pushes a to 120
    // and e back to 230.
    const struct {
        const char* name;
        std::vector<int> tops; // of a, c, e
    } renames[] = {
        {"d", {10, 120, 230}},  // between the same two
        {"f", {10, 230, 120}},  // past the last
        {"ee", {10, 230, 120}}, // still last, next to the other
        {"0", {120, 10, 230}},  // to the front
        {"a", {10, 120, 230}},  // a twin: the camera that came first leads
    };
    for (const auto& rename : renames) {
        ASSERT_TRUE(store.UpdateCamera(c, rename.name, Slots("1.2.3.4"), ""));
        EXPECT_EQ(tops({a, c, e}), rename.tops) << rename.name;
        EXPECT_EQ(store.HitTest(50, rename.tops[1] + 5), c) << rename.name;
    }
}

TEST(TileStore, AddressesFromTheNetworkAreReadAsUtf8)
{
    // Whatever a camera states in "ip" is shown unchanged, in any locale.
    std::setlocale(LC_ALL, "C");
    TileStore store;
    // The bytes c3 a9 are UTF-8 for one letter. Under the C locale a conversion by locale could
    // not be relied on to yield it, so the text has to be read as UTF-8 to match.
    const std::int32_t id = store.AddCamera("a", Slots("cam\xc3\xa9ra", "1.2.3.4"), "");
    EXPECT_EQ(store.Find(id)->Addresses()[0], wxString(L"cam\u00e9ra"));
    store.TakeChanged();
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the c
    // of che would become part of the escape before it.
    ASSERT_TRUE(store.UpdateCamera(id, "a", Slots("k\xc3\xbc" "che", "1.2.3.4"), ""));
    EXPECT_EQ(store.Find(id)->Addresses()[0], wxString(L"k\u00fcche"));
    EXPECT_TRUE(store.TakeChanged());
}

TEST(TileStore, UnknownIdsChangeNothing)
{
    TileStore store;
    const std::int32_t a = store.AddCamera("a", Slots("1.2.3.4"), "");
    store.TakeChanged();
    // The id after a was never handed out. The name 0 sorts before a, so if the call had added or
    // renamed a tile, the top or the name checked below would differ.
    EXPECT_FALSE(store.UpdateCamera(a + 1, "0", Slots("9.9.9.9"), ""));
    EXPECT_FALSE(store.RemoveCamera(a + 1));
    EXPECT_FALSE(store.RemoveCamera(-1));
    EXPECT_FALSE(store.TakeChanged());
    EXPECT_EQ(store.Size(), 1u);
    EXPECT_EQ(store.Find(a)->Name(), "a");
    EXPECT_EQ(TopOf(store, a), 10);
    EXPECT_EQ(store.ContentHeight(), 22);
}

TEST(TileStore, AddAndRemoveSetChanged)
{
    TileStore store;
    EXPECT_FALSE(store.TakeChanged());
    const std::int32_t a = store.AddCamera("a", Slots(), "");
    EXPECT_TRUE(store.TakeChanged());
    EXPECT_FALSE(store.TakeChanged());
    ASSERT_TRUE(store.RemoveCamera(a));
    EXPECT_TRUE(store.TakeChanged());
    EXPECT_FALSE(store.TakeChanged());
}

TEST(TileStore, RemovingTheSelectedTileLeavesNoneSelected)
{
    TileStore store;
    const std::int32_t a = store.AddCamera("a", Slots(), "");
    const std::int32_t b = store.AddCamera("b", Slots(), "");
    store.Select(a);
    EXPECT_TRUE(store.Find(a)->selected);
    store.Select(b);
    EXPECT_FALSE(store.Find(a)->selected);
    // Selecting b took the selection from a; removing b does not give it back, and -1 stands for
    // no selection.
    ASSERT_TRUE(store.RemoveCamera(b));
    EXPECT_EQ(store.Selected(), -1);
    EXPECT_FALSE(store.Find(a)->selected);
}

TEST(TileStore, DisplayOrderByPlace)
{
    TileStore store;
    // Ids grow in the order c, a, b, unlike the names, so a list sorted by id cannot pass for one
    // sorted by place.
    const std::int32_t c = store.AddCamera("c", Slots("10.0.0.3"), "");
    const std::int32_t a = store.AddCamera("a", Slots("10.0.0.1"), "");
    const std::int32_t b = store.AddCamera("b", Slots(), "");

    EXPECT_EQ(store.PlaceOf(a), 0u);
    EXPECT_EQ(store.PlaceOf(b), 1u);
    EXPECT_EQ(store.PlaceOf(c), 2u);
    EXPECT_EQ(store.PlaceOf(-1), std::nullopt);
    EXPECT_EQ(store.IdAt(0), a);
    EXPECT_EQ(store.IdAt(2), c);
    EXPECT_EQ(store.IdAt(3), std::nullopt);

    const auto ordered = store.InOrder();
    ASSERT_EQ(Ids(ordered), (std::vector<std::int32_t>{a, b, c}));
    EXPECT_EQ(ordered[2].second.rect.y, 230);
    EXPECT_EQ(ordered[2].second.Addresses()[0], "10.0.0.3");

    // A rename moves the tile at once; the order follows.
    ASSERT_TRUE(store.UpdateCamera(a, "d", Slots("10.0.0.1"), ""));
    EXPECT_EQ(Ids(store.InOrder()), (std::vector<std::int32_t>{b, c, a}));
    EXPECT_EQ(store.PlaceOf(a), 2u);
    EXPECT_EQ(store.IdAt(0), b);
}

struct HitCase {
    const char* what;
    int x;
    int y;
    std::optional<int> place; // index into the tiles by place
};

std::ostream& operator<<(std::ostream& out, const HitCase& c)
{
    return out << c.what;
}

class TileStoreHitTest : public testing::TestWithParam<HitCase> {};

TEST_P(TileStoreHitTest, FindsTheTileUnderThePoint)
{
    const HitCase& c = GetParam();
    TileStore store;
    // Added out of order so that places and ids differ.
    const std::int32_t c2 = store.AddCamera("c", Slots(), "");
    const std::int32_t a0 = store.AddCamera("a", Slots(), "");
    const std::int32_t b1 = store.AddCamera("b", Slots(), "");
    const std::int32_t byPlace[] = {a0, b1, c2};

    const std::optional<std::int32_t> hit = store.HitTest(c.x, c.y);
    if (c.place) {
        EXPECT_EQ(hit, byPlace[*c.place]);
    } else {
        EXPECT_EQ(hit, std::nullopt);
    }
}

// The left and top edges belong to a tile, the right and bottom edges do not: the first tile
// covers x 10 to 219 and y 10 to 109, y 110 to 119 is the gap, and the next starts at 120.
const HitCase HitCases[] = {
    {"top left corner", 10, 10, 0},
    {"last pixel inside", 219, 109, 0},
    {"right edge", 220, 50, std::nullopt},
    {"bottom edge", 50, 110, std::nullopt},
    {"last pixel of the gap", 50, 119, std::nullopt},
    {"second tile top edge", 50, 120, 1},
    {"third tile", 50, 329, 2},
    {"below the last tile", 50, 340, std::nullopt},
    {"far below", 50, 100000, std::nullopt},
    {"left margin", 9, 50, std::nullopt},
    {"top margin", 50, 9, std::nullopt},
    {"negative", -5, -5, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Points, TileStoreHitTest, testing::ValuesIn(HitCases));

TEST(TileStore, HitTestFollowsARemoval)
{
    TileStore store;
    const std::int32_t a = store.AddCamera("a", Slots(), "");
    const std::int32_t b = store.AddCamera("b", Slots(), "");
    ASSERT_EQ(store.HitTest(50, 130), b);
    // b moves up from 120 to 10, so the point that hit it before now lies below the last tile.
    ASSERT_TRUE(store.RemoveCamera(a));
    EXPECT_EQ(store.HitTest(50, 20), b);
    EXPECT_EQ(store.HitTest(50, 130), std::nullopt);
}

constexpr int LineHeight = 15;

TEST(TileStore, TilesMeetingShortLabelsIsTheRowsOfTheRegion)
{
    TileStore store;
    const std::int32_t c = store.AddCamera("c", Slots("1.2.3.4"), "Hall");
    const std::int32_t a = store.AddCamera("a", Slots("1.2.3.4"), "Hall");
    const std::int32_t b = store.AddCamera("b", Slots("1.2.3.4"), "Hall");

    // The region runs from its first number up to but not including the second: 109 to 231 holds
    // the last pixel row of the top tile and the first of the third, while 110 to 120 is just the
    // gap. An empty region such as 200 to 200 meets nothing, even inside a tile. Results come by
    // id, hence c, a, b, and not by place.
    EXPECT_EQ(Ids(store.TilesMeeting(120, 121, LineHeight)), (std::vector<std::int32_t>{b}));
    EXPECT_EQ(Ids(store.TilesMeeting(110, 120, LineHeight)), (std::vector<std::int32_t>{}));
    EXPECT_EQ(Ids(store.TilesMeeting(109, 231, LineHeight)),
              (std::vector<std::int32_t>{c, a, b}));
    EXPECT_EQ(Ids(store.TilesMeeting(0, 10, LineHeight)), (std::vector<std::int32_t>{}));
    EXPECT_EQ(Ids(store.TilesMeeting(340, 1000, LineHeight)), (std::vector<std::int32_t>{}));
    EXPECT_EQ(Ids(store.TilesMeeting(200, 200, LineHeight)), (std::vector<std::int32_t>{}));

    const auto meeting = store.TilesMeeting(230, 240, LineHeight);
    ASSERT_EQ(meeting.size(), 1u);
    EXPECT_EQ(meeting[0].first, c);
    EXPECT_EQ(meeting[0].second.rect, (TileRect{10, 230, 210, 100}));
    EXPECT_EQ(meeting[0].second.Name(), "c");
}

TEST(TileStore, TilesMeetingTakesALabelRunningDownFromAbove)
{
    TileStore store;
    const std::int32_t c = store.AddCamera("c", Slots(), "");
    const std::int32_t d = store.AddCamera("d", Slots(), "");
    const std::int32_t b = store.AddCamera("b", Slots(), "");
    // 22 lines from 10 pixels into the top tile: down to y = 10 + 10 + 330.
    const std::int32_t tall = store.AddCamera("a" + wxString('\n', 20), Slots(), "");
    // By place the tiles are tall, b, c, d, e, with tops from 10 to 450. The region at 345 lies in
    // d and still within the tall label, which ends at 350.
    const std::int32_t e = store.AddCamera("e", Slots(), "");

    // Tiles in between may come too; the tall one and the region's row must.
    const std::vector<std::int32_t> ids = Ids(store.TilesMeeting(345, 346, LineHeight));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_NE(std::find(ids.begin(), ids.end(), tall), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), d), ids.end()); // row 3, y = 340
    EXPECT_EQ(std::find(ids.begin(), ids.end(), e), ids.end()); // row 4, y = 450

    // Once the tall label is gone, only the rows of the region count.
    ASSERT_TRUE(store.UpdateCamera(tall, "a", Slots(), ""));
    EXPECT_EQ(Ids(store.TilesMeeting(345, 346, LineHeight)), (std::vector<std::int32_t>{d}));
    // The region touches b, whose last pixel row is 219, and c, which starts at 230; c comes first
    // for its lower id.
    EXPECT_EQ(Ids(store.TilesMeeting(200, 240, LineHeight)), (std::vector<std::int32_t>{c, b}));
}

} // namespace
