/*
 * Holds the camera tiles with their texts, keeps them sorted, and works out where the shown ones
 * lie. Adding, removing, filtering and updates that move a tile mark the places as out of date and
 * set the content height at once; the methods that need places call EnsurePlaces first. Lookups by
 * point, region or place then rely on the even row spacing. The sort keys point at stored tiles,
 * so a key leaves the order before its tile's text is replaced or the tile is erased.
 */
#include "tiles/tile_store.h"

#include "tiles/tile_order.h"
#include "base/network_text.h"

#include <algorithm>
#include <atomic>
#include <limits>

// The pointers lead into the tile and into links, so both must outlive the result. An empty
// address gives no line, but name and location give one even when empty, which is how MakeTileText
// counts them.
std::vector<const wxString*> TileLabelLines(const Tile& tile, std::array<wxString, 2>& links)
{
    std::vector<const wxString*> lines{&tile.Name()};
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (!tile.Addresses()[i].empty()) {
            links[i] = "http://" + tile.Addresses()[i];
            lines.push_back(&links[i]);
        }
    }
    lines.push_back(&tile.Location());
    return lines;
}

wxString TileLabel(const Tile& tile)
{
    std::array<wxString, 2> links;
    wxString label;
    // Empty for the first line, so breaks fall only between lines.
    const char* before = "";
    for (const wxString* line : TileLabelLines(tile, links)) {
        label << before << *line;
        before = "\n";
    }
    return label;
}

namespace {

// One counter for every store, so that a stamp names one text in the
// whole process.
std::uint64_t NewTextStamp()
{
    // Atomic, so callers on different threads never draw the same stamp; the first one given is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

int LineBreaks(const wxString& text)
{
    // The text renderer also breaks lines at these; counting a CR LF pair
    // twice only draws a little more.
    int breaks = 0;
    for (const wxUniChar c : text) {
        if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029)
            ++breaks;
    }
    return breaks;
}

std::array<wxString, 2> AddressesOf(const AddressSlots& slots)
{
    std::array<wxString, 2> addresses;
    for (std::size_t i = 0; i < slots.size(); ++i)
        addresses[i] = FromNetworkText(slots[i].address);
    return addresses;
}

} // namespace

std::shared_ptr<const TileText> MakeTileText(wxString name, std::array<wxString, 2> addresses,
                                             wxString location)
{
    auto text = std::make_shared<TileText>();
    // The name's line, one per address shown, the location's.
    text->lines = 2 + LineBreaks(name) + LineBreaks(location);
    // A plain name, one address and a location with one break in it give 2 + 1 + 1 = 4 lines. The
    // strings are counted here, before the moves below empty them.
    for (const wxString& address : addresses) {
        if (!address.empty())
            text->lines += 1 + LineBreaks(address);
    }
    text->name = std::move(name);
    text->addresses = std::move(addresses);
    text->location = std::move(location);
    text->stamp = NewTextStamp();
    return text;
}

const std::shared_ptr<const TileText>& Tile::EmptyText()
{
    // Made on the first call and shared by all later ones, so they all see the same stamp.
    static const std::shared_ptr<const TileText> empty = MakeTileText({}, {}, {});
    return empty;
}

bool TileStore::OrderKey::operator<(const OrderKey& other) const
{
    // Reads the texts through the tile pointers, so a key's place holds only while its tile keeps
    // its name and location.
    return TileOrderLess({tile->Name(), tile->Location(), id},
                         {other.tile->Name(), other.tile->Location(), other.id});
}

std::int32_t TileStore::AddCamera(const wxString& name, const AddressSlots& slots,
                                  const wxString& location)
{
    const std::int32_t id = nextId;
    nextId = id == std::numeric_limits<std::int32_t>::max() ? FirstId : id + 1;

    Tile tile;
    tile.text = MakeTileText(name, AddressesOf(slots), location);

    // After the counter wraps an id may still be taken; the newer tile wins.
    RemoveCamera(id);
    // The order key needs the address of the stored tile; the local one is gone when this method
    // returns.
    Tile& stored = tiles.emplace(id, std::move(tile)).first->second;
    order.insert({&stored, id});
    CountLines(stored, +1);
    changed = true;
    Relayout();
    return id;
}

bool TileStore::UpdateCamera(std::int32_t id, const wxString& name, const AddressSlots& slots,
                             const wxString& location)
{
    auto found = tiles.find(id);
    if (found == tiles.end())
        return false;
    Tile& tile = found->second;

    // Converted before comparing, since the tile holds converted text. A new address raises the
    // changed flag; a new name or location alone does not.
    std::array<wxString, 2> addresses = AddressesOf(slots);
    if (addresses != tile.Addresses())
        changed = true;
    else if (name == tile.Name() && location == tile.Location())
        return true; // the usual answer: nothing to place or draw anew

    // Readers may still hold the old block; the new one replaces it whole.
    const auto next = order.erase(order.find({&tile, id}));
    // The tally goes by the text's line count, so the old text is taken out before it is replaced
    // and the new one added after.
    CountLines(tile, -1);
    tile.text = MakeTileText(name, std::move(addresses), location);
    // The erase gave the key that followed the old place. If the same key follows the new place,
    // the tile has not moved and the rectangles still hold: between A and D, renaming B to C still
    // leaves D next.
    const bool moved = std::next(order.insert({&tile, id}).first) != next;
    CountLines(tile, +1);
    // Placing 20,000 tiles again costs more than a paint may take.
    if (moved)
        Relayout();
    return true;
}

bool TileStore::RemoveCamera(std::int32_t id)
{
    auto found = tiles.find(id);
    if (found == tiles.end())
        return false;
    // Finding the key compares names through the tile, so this must come before the tile is
    // erased.
    order.erase({&found->second, id});
    CountLines(found->second, -1);
    tiles.erase(found);
    if (shown)
        shown->erase(id);
    if (selectedId == id)
        selectedId = -1;
    changed = true;
    Relayout();
    return true;
}

bool TileStore::TakeChanged()
{
    const bool was = changed;
    changed = false;
    return was;
}

void TileStore::Relayout()
{
    // Places follow from the order; they are handed out when next asked for.
    placesDirty = true;
    // The number of shown tiles is enough for the height, so it is right at once, without walking
    // the order.
    const int nextFreeTop = Margin + RowHeight * static_cast<int>(ShownSize());
    contentHeight = (nextFreeTop + 99) / ScrollUnit + 1;
}

void TileStore::EnsurePlaces()
{
    if (!placesDirty)
        return;
    rows.clear();
    rows.reserve(order.size());
    for (const OrderKey& key : order) {
        // A hidden tile takes no row and keeps whatever rectangle it had, so only shown tiles have
        // a meaningful one.
        if (!IsShown(key.id))
            continue;
        const int top = Margin + RowHeight * static_cast<int>(rows.size());
        key.tile->rect = TileRect{Margin, top, TileWidth, TileHeight};
        rows.push_back(key.id);
    }
    placesDirty = false;
}

void TileStore::CountLines(const Tile& tile, int delta)
{
    const int lines = tile.text->lines;
    // Counts that drop to zero are erased, so the last key is the longest label in use. With two
    // tiles of 3 lines and one of 5, removing the latter brings it back to 3.
    if ((labelLines[lines] += delta) == 0)
        labelLines.erase(lines);
}

std::shared_ptr<const TileText> TileStore::TextOf(std::int32_t id) const
{
    const auto found = tiles.find(id);
    return found == tiles.end() ? nullptr : found->second.text;
}

const Tile* TileStore::Find(std::int32_t id)
{
    auto found = tiles.find(id);
    if (found == tiles.end())
        return nullptr;
    // The caller may read the rectangle through the pointer, so places are brought up to date
    // first.
    EnsurePlaces();
    return &found->second;
}

std::vector<std::pair<std::int32_t, Tile>> TileStore::TilesMeeting(int top, int bottom,
                                                                   int lineHeight)
{
    std::vector<std::pair<std::int32_t, Tile>> meeting;
    // Without tiles the line tally is empty too, and reading its last key below would be
    // undefined.
    if (tiles.empty() || bottom <= top)
        return meeting;
    EnsurePlaces();

    // A label starts 10 pixels into its tile and may run on below it, so
    // rows above the region can still reach into it.
    // A line in a fallback font can stand taller than the font's own height.
    const int tallestLabel = Margin + labelLines.rbegin()->first * 2 * std::max(lineHeight, 0);
    const int reach = std::max(TileHeight, tallestLabel);
    // Were the margin 10, the rows 100 apart and the reach 90, a region from 500 to 700 would give
    // places 4 to 6.
    const long first = std::max(0L, (static_cast<long>(top) - Margin - reach) / RowHeight);
    const long last = std::min(static_cast<long>(rows.size()) - 1,
                               (static_cast<long>(bottom) - Margin) / RowHeight);
    for (long place = first; place <= last; ++place) {
        const std::int32_t id = rows[static_cast<std::size_t>(place)];
        const Tile& tile = tiles.find(id)->second;
        // The division can let in a row too many at the edges: in that example row 4 starts at 410
        // and reaches just to 500, so it is dropped.
        if (tile.rect.y + reach > top && tile.rect.y < bottom)
            meeting.emplace_back(id, tile);
    }
    std::sort(meeting.begin(), meeting.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return meeting;
}

std::optional<std::int32_t> TileStore::HitTest(int x, int y)
{
    // Heights above the margin are turned away before dividing, because division rounds toward
    // zero and would put them in row 0.
    if (x < Margin || x >= Margin + TileWidth || y < Margin)
        return std::nullopt;
    const int place = (y - Margin) / RowHeight;
    if ((y - Margin) % RowHeight >= TileHeight)
        return std::nullopt; // the gap between two tiles
    EnsurePlaces();
    if (place >= static_cast<int>(rows.size()))
        return std::nullopt;
    return rows[static_cast<std::size_t>(place)];
}

void TileStore::Select(std::int32_t id)
{
    if (auto old = tiles.find(selectedId); old != tiles.end())
        old->second.selected = false;
    // An id without a tile leaves nothing selected, which is how ShowOnly and other callers clear
    // the selection with -1.
    selectedId = -1;
    if (auto now = tiles.find(id); now != tiles.end()) {
        now->second.selected = true;
        selectedId = id;
    }
}

void TileStore::ShowOnly(std::optional<std::unordered_set<std::int32_t>> ids)
{
    if (ids) {
        // Ids without a tile are dropped, and RemoveCamera takes out those that go later, so the
        // set names only tiles held.
        for (auto id = ids->begin(); id != ids->end();)
            id = tiles.count(*id) ? std::next(id) : ids->erase(id);
    }
    shown = std::move(ids);
    if (!IsShown(selectedId))
        Select(-1);
    Relayout(); // the caller lays the window out; no sweep needs to
}

std::optional<std::size_t> TileStore::PlaceOf(std::int32_t id)
{
    const Tile* tile = Find(id);
    if (!tile || !IsShown(id))
        return std::nullopt;
    // Undoes the sum in EnsurePlaces: a top of Margin + 3 * RowHeight gives place 3. Hidden tiles
    // were turned away above because their rectangle may be an old one.
    return static_cast<std::size_t>((tile->rect.y - Margin) / RowHeight);
}

std::optional<std::int32_t> TileStore::IdAt(std::size_t place)
{
    EnsurePlaces();
    if (place >= rows.size())
        return std::nullopt;
    return rows[place];
}

std::vector<std::pair<std::int32_t, Tile>> TileStore::InOrder()
{
    EnsurePlaces();
    std::vector<std::pair<std::int32_t, Tile>> ordered;
    ordered.reserve(order.size());
    // Walks the whole order, hidden tiles included, so a position in this list need not match a
    // place in the window.
    for (const OrderKey& key : order)
        ordered.emplace_back(key.id, *key.tile);
    return ordered;
}

std::vector<std::pair<std::int32_t, Tile>> TileStore::ShownInOrder()
{
    EnsurePlaces();
    std::vector<std::pair<std::int32_t, Tile>> ordered;
    ordered.reserve(rows.size());
    for (const std::int32_t id : rows)
        ordered.emplace_back(id, tiles.find(id)->second);
    return ordered;
}
