/*
 * Checks the arithmetic behind keyboard movement and scrolling in a vertical list of tiles. One
 * function turns a key and a place into a new place, one turns a tile's top and bottom into the
 * scroll position that shows it, and one refits a position when the list's height has changed.
 * Tables drive the first two. Places are tile indexes from 0, tile edges are pixels, and scroll
 * positions are units of 10 pixels.
 */
#include "tiles/list_navigation.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// An empty `from` means that nothing is selected; an empty `to` is expected just where count is 0.
struct MoveCase {
    const char* what;
    std::optional<std::size_t> from;
    std::size_t count;
    ListKey key;
    std::optional<std::size_t> to;
};

// GoogleTest prints a failing case through this operator; without it the message would show the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const MoveCase& c)
{
    return out << c.what;
}

class ListMoveTest : public testing::TestWithParam<MoveCase> {};

TEST_P(ListMoveTest, MovesInDisplayOrder)
{
    const MoveCase& c = GetParam();
    EXPECT_EQ(MovedPlace(c.from, c.count, c.key, 4), c.to);
}

constexpr std::optional<std::size_t> None = std::nullopt;

// The page is 4 rows, so page down from 2 gives 6, and from 7 the sum 11 is held at 9, the last of
// 10. A stale 12 is first pulled back to 9, so up gives 8.
const MoveCase Moves[] = {
    {"down", 2, 10, ListKey::Next, 3},
    {"up", 2, 10, ListKey::Previous, 1},
    {"down at the end stays", 9, 10, ListKey::Next, 9},
    {"up at the top stays", 0, 10, ListKey::Previous, 0},
    {"home", 7, 10, ListKey::First, 0},
    {"end", 2, 10, ListKey::Last, 9},
    {"page down", 2, 10, ListKey::PageDown, 6},
    {"page down stops at the last", 7, 10, ListKey::PageDown, 9},
    {"page up", 6, 10, ListKey::PageUp, 2},
    {"page up stops at the first", 3, 10, ListKey::PageUp, 0},
    {"no selection: down selects the first", None, 10, ListKey::Next, 0},
    {"no selection: up selects the first", None, 10, ListKey::Previous, 0},
    {"no selection: page down selects the first", None, 10, ListKey::PageDown, 0},
    {"no selection: end selects the last", None, 10, ListKey::Last, 9},
    {"one tile", 0, 1, ListKey::PageDown, 0},
    {"no tiles", None, 0, ListKey::Next, None},
    {"no tiles, a stale place", 3, 0, ListKey::Last, None},
    {"a place past the end counts as the last", 12, 10, ListKey::Previous, 8},
};

INSTANTIATE_TEST_SUITE_P(Keys, ListMoveTest, testing::ValuesIn(Moves));

TEST(ListNavigation, APageIsTheWholeRowsOfTheView)
{
    EXPECT_EQ(RowsPerPage(770), 7u); // 7 rows of 110 above a 40-pixel bar
    // 109 / 110 is 0 whole rows, but a page counts as at least one row, so that page keys still
    // move in a tiny view.
    EXPECT_EQ(RowsPerPage(109), 1u);
    EXPECT_EQ(RowsPerPage(0), 1u);
    EXPECT_EQ(RowsPerPage(-5), 1u);
    // A page of 0 rows still moves.
    EXPECT_EQ(MovedPlace(2, 10, ListKey::PageDown, 0), 3u);
}

struct ShowCase {
    const char* what;
    int position; // in 10-pixel units
    int place;    // the tile at content y 10 + 110 * place
    int viewHeight;
    int want;
};

std::ostream& operator<<(std::ostream& out, const ShowCase& c)
{
    return out << c.what;
}

class ScrollToShowTest : public testing::TestWithParam<ShowCase> {};

TEST_P(ScrollToShowTest, ShowsTheTileWithItsMargin)
{
    const ShowCase& c = GetParam();
    const int top = 10 + 110 * c.place;
    EXPECT_EQ(ScrollToShow(c.position, c.viewHeight, top, top + 100), c.want);
}

// A tile is 100 pixels high with a 10-pixel margin above and below. Tile 7 spans 780 to 880, so
// its margin ends at 890: 890 - 770 = 120, position 12. With a height of 775 the rest is 115, and
// rounding down to 11 would cut off 5 pixels of the margin.
const ShowCase Shows[] = {
    {"in view: no movement", 0, 2, 770, 0},
    {"last tile whose margin is in view", 0, 5, 770, 0},
    {"its bottom margin one unit past the view", 0, 6, 770, 1},
    {"below: its bottom margin meets the view's bottom", 0, 7, 770, 12},
    {"far below", 0, 99, 770, 1024},
    {"above: its top margin at the view's top", 50, 2, 770, 22},
    {"the first tile goes to the very top", 30, 0, 770, 0},
    {"partly above", 25, 2, 770, 22},
    {"partly below", 10, 7, 770, 12},
    {"a view shorter than a tile shows the top", 0, 3, 60, 33},
    {"a view height that is no multiple of 10 rounds up", 0, 7, 775, 12},
};

INSTANTIATE_TEST_SUITE_P(Places, ScrollToShowTest, testing::ValuesIn(Shows));

TEST(ListNavigation, ScrollToShowMovesNoMoreThanItMust)
{
    // Shown after the move, whichever way it went.
    for (int position : {0, 40, 200}) {
        for (int place : {0, 3, 12}) {
            const int top = 10 + 110 * place;
            const int moved = ScrollToShow(position, 770, top, top + 100);
            EXPECT_LE(moved * 10, top - 10) << position << " " << place;
            EXPECT_GE(moved * 10 + 770, top + 110) << position << " " << place;
            // A second call from the new position must stay put, or repeated calls would creep.
            EXPECT_EQ(ScrollToShow(moved, 770, top, top + 100), moved);
        }
    }
}

TEST(ListNavigation, KeptScrollPositionIsClampedToTheNewHeight)
{
    // 100 tiles: 1111 units; a client of 810 pixels shows 81 of them.
    EXPECT_EQ(KeptScrollPosition(300, 1111, 810), 300);
    // The highest position is the list's units less the whole units of the client: 1111 - 81 =
    // 1030, which is still allowed.
    EXPECT_EQ(KeptScrollPosition(1030, 1111, 810), 1030);
    EXPECT_EQ(KeptScrollPosition(1030, 1100, 810), 1019); // one tile went
    EXPECT_EQ(KeptScrollPosition(500, 44, 810), 0);       // the list fits
    EXPECT_EQ(KeptScrollPosition(-3, 1111, 810), 0);
    EXPECT_EQ(KeptScrollPosition(5, 11, 0), 5);
    EXPECT_EQ(KeptScrollPosition(20, 11, 0), 11);
    EXPECT_EQ(KeptScrollPosition(1030, 1111, 815), 1030); // a part unit does not count
}

} // namespace
