#pragma once

#include "registry/camera_record.h"

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

// A tile's box in content pixels; left and top edges inside, right and
// bottom edges outside.
struct TileRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Contains(int px, int py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool operator==(const TileRect& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// A tile's texts, never changed once made: a new text is a new block, so
// a copy of a tile costs a pointer and a reader outside the panel lock
// still holds one whole label.
struct TileText {
    wxString name;
    std::array<wxString, 2> addresses;
    wxString location;
    // Names this text in the whole process and never comes back, so a
    // label laid out once is known by it.
    std::uint64_t stamp = 0;
    // Lines of the label (TileLabel), as the text renderer breaks them.
    int lines = 1;
};

// A new block with a stamp of its own.
std::shared_ptr<const TileText> MakeTileText(wxString name, std::array<wxString, 2> addresses,
                                             wxString location);

// What the list shows of one camera. rect is in content coordinates
// (pixels from the top of the whole list).
struct Tile {
    std::shared_ptr<const TileText> text = EmptyText();
    TileRect rect;
    bool selected = false;

    const wxString& Name() const { return text->name; }
    const std::array<wxString, 2>& Addresses() const { return text->addresses; }
    const wxString& Location() const { return text->location; }
    std::uint64_t TextStamp() const { return text->stamp; }

private:
    static const std::shared_ptr<const TileText>& EmptyText();
};

// The lines drawn on a tile: name, an "http://" line per address, location.
wxString TileLabel(const Tile& tile);
// The same lines, each begun on a line of its own, without copying the
// long texts: they point into the tile's text and into links, which is
// given the address lines.
std::vector<const wxString*> TileLabelLines(const Tile& tile, std::array<wxString, 2>& links);

// The list panel's tiles, their order and their places; no window, no lock.
// Tiles are ordered by TileOrderLess (name, location, id) and placed one per
// 110-pixel row. The order is kept incrementally and places are handed out
// lazily, so adding thousands of tiles stays cheap.
class TileStore {
public:
    TileStore() = default;
    // The order holds pointers into the tiles.
    TileStore(const TileStore&) = delete;
    TileStore& operator=(const TileStore&) = delete;

    static constexpr int Margin = 10;
    static constexpr int TileWidth = 210;
    static constexpr int TileHeight = 100;
    static constexpr int RowHeight = TileHeight + Margin;
    static constexpr int ScrollUnit = 10;
    static constexpr std::int32_t FirstId = 4096;

    std::int32_t AddCamera(const wxString& name, const AddressSlots& slots,
                           const wxString& location);
    // False when no tile has the id.
    bool UpdateCamera(std::int32_t id, const wxString& name, const AddressSlots& slots,
                      const wxString& location);
    bool RemoveCamera(std::int32_t id);

    // Reports whether tiles were added or removed, or an address changed,
    // since the last call, and clears the flag.
    bool TakeChanged();
    // List height in scroll units: every tile plus one spare row.
    std::int32_t ContentHeight() const { return contentHeight; }
    std::size_t Size() const { return tiles.size(); }

    // A filter's choice: only these tiles get places, in their usual order
    // from the top; none shows every tile. The others stay in the store,
    // unplaced, and a tile added later stays hidden until it is named. A
    // selected tile that is hidden loses the selection.
    void ShowOnly(std::optional<std::unordered_set<std::int32_t>> ids);
    std::size_t ShownSize() const { return shown ? shown->size() : tiles.size(); }

    // The tile's texts as they are now, without working out places; null
    // for an unknown id.
    std::shared_ptr<const TileText> TextOf(std::int32_t id) const;
    // The tile with its current place and selection; null for an unknown id.
    const Tile* Find(std::int32_t id);
    // Tiles, ascending by id, whose rectangle or label may meet the content
    // rows [top, bottom), for labels of about lineHeight pixels per line.
    std::vector<std::pair<std::int32_t, Tile>> TilesMeeting(int top, int bottom, int lineHeight);
    // The tile under a content point; its left and top edges count, its
    // right and bottom edges do not.
    std::optional<std::int32_t> HitTest(int x, int y);
    // Moves the selection to id (which must exist); -1 clears it.
    void Select(std::int32_t id);
    std::int32_t Selected() const { return selectedId; }

    // Display order: the place of a tile from 0 (none for a hidden one),
    // the tile at a place, every tile in that order and the tiles shown.
    std::optional<std::size_t> PlaceOf(std::int32_t id);
    std::optional<std::int32_t> IdAt(std::size_t place);
    std::vector<std::pair<std::int32_t, Tile>> InOrder();
    std::vector<std::pair<std::int32_t, Tile>> ShownInOrder();

    std::int32_t NextId() const { return nextId; }

private:
    friend struct TileStoreTestAccess;

    struct OrderKey {
        Tile* tile;
        std::int32_t id;
        bool operator<(const OrderKey& other) const;
    };

    void Relayout();
    bool IsShown(std::int32_t id) const { return !shown || shown->count(id) != 0; }
    void EnsurePlaces();
    void CountLines(const Tile& tile, int delta);

    std::map<std::int32_t, Tile> tiles;
    bool changed = false;
    std::int32_t nextId = FirstId;
    std::int32_t contentHeight = 0;

    std::set<OrderKey> order;
    std::vector<std::int32_t> rows; // ids by place, once placesDirty is clear
    bool placesDirty = false;
    std::int32_t selectedId = -1;
    std::optional<std::unordered_set<std::int32_t>> shown; // ids of tiles in the store
    std::map<int, int> labelLines; // label line count -> tiles with it
};
