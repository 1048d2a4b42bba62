/*
 * Works out list places and scroll positions from plain numbers, holding no state. MovedPlace
 * turns a key into a place, with RowsPerPage giving a page's length, and ScrollToShow then finds
 * the position that brings that place's pixels into view.
 */
#include "tiles/list_navigation.h"

#include "tiles/tile_store.h"

#include <algorithm>

std::optional<std::size_t> MovedPlace(std::optional<std::size_t> from, std::size_t count,
                                      ListKey key, std::size_t pageRows)
{
    if (count == 0)
        return std::nullopt;
    const std::size_t last = count - 1;
    if (key == ListKey::Last)
        return last;
    if (!from || key == ListKey::First)
        return 0;
    // A place left over from a longer list is pulled back to the last tile, which also keeps last
    // - place below from wrapping under zero.
    const std::size_t place = std::min(*from, last);
    const std::size_t page = std::max<std::size_t>(pageRows, 1);
    switch (key) {
    case ListKey::Previous:
        return place == 0 ? 0 : place - 1;
    case ListKey::Next:
        return std::min(place + 1, last);
    case ListKey::PageUp:
        return place < page ? 0 : place - page;
    // With last 9, place 7 and a page of 5, 2 < 5 gives 9.
    case ListKey::PageDown:
        return last - place < page ? last : place + page;
    default:
        return place;
    }
}

std::size_t RowsPerPage(int viewHeight)
{
    return std::max(1, viewHeight / TileStore::RowHeight);
}

int ScrollToShow(int position, int viewHeight, int top, int bottom)
{
    const int unit = TileStore::ScrollUnit;
    const int viewTop = position * unit;
    const int wantTop = std::max(0, top - TileStore::Margin);
    const int wantBottom = bottom + TileStore::Margin;
    if (wantTop < viewTop)
        return wantTop / unit;
    if (wantBottom > viewTop + viewHeight) {
        // Rounded up so the bottom edge is wholly in view: bottom 505, height 300 and unit 10 give
        // (205 + 9) / 10 = 21.
        const int lowest = (wantBottom - viewHeight + unit - 1) / unit;
        return std::min(lowest, wantTop / unit);
    }
    return position;
}

int KeptScrollPosition(int position, int contentUnits, int clientHeight)
{
    // What a scroll bar of contentUnits with a thumb of the whole units the
    // client shows can reach.
    const int highest = std::max(0, contentUnits - std::max(clientHeight, 0) / TileStore::ScrollUnit);
    return std::clamp(position, 0, highest);
}
