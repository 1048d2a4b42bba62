#pragma once

#include "registry/camera_list.h"
#include "tiles/list_navigation.h"
#include "tiles/tile_store.h"

#include <wx/thread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The camera list panel without its window: the tiles behind the panel
// lock. The registry calls the list operations, UpdateCamera also on the
// receive thread; readers hold the lock only to copy, so no toolkit call
// that may send events back runs under it.
class CameraListModel : public CameraList {
public:
    struct Requests {
        // Any thread, possibly under the registry lock: must only queue.
        std::function<void()> repaint;
        // The sweep, outside the panel lock but under the registry lock:
        // must only queue too. The list's height in scroll units changed,
        // or tiles came or went.
        std::function<void(std::int32_t contentHeight)> relayout;
    };

    explicit CameraListModel(Requests requests);

    std::int32_t AddCamera(const wxString& name, const AddressSlots& slots,
                           const wxString& location) override;
    void UpdateCamera(std::int32_t id, const wxString& name, const AddressSlots& slots,
                      const wxString& location) override;
    void RemoveCamera(std::int32_t id) override;
    void RefreshIfChanged() override;

    std::vector<std::pair<std::int32_t, Tile>> TilesMeeting(int top, int bottom, int lineHeight);
    std::optional<std::int32_t> HitTest(int x, int y);
    std::optional<Tile> Find(std::int32_t id);
    // Selects the tile under a content point and returns it as selected.
    std::optional<Tile> SelectAt(int x, int y);
    // Moves the selection as the key says, in display order, and returns
    // the tile now selected; none for an empty list.
    std::optional<Tile> SelectMoved(ListKey key, std::size_t pageRows);
    std::optional<std::pair<std::int32_t, Tile>> SelectedTile();
    // Every tile, and the tiles a filter shows, in display order.
    std::vector<std::pair<std::int32_t, Tile>> InOrder();
    std::vector<std::pair<std::int32_t, Tile>> ShownInOrder();
    std::size_t Size();
    // The tiles shown one place at a time, from 0 in display order, for a
    // reader that walks them (a screen reader): how many, the tile at a
    // place, the place of a tile (none when hidden or gone) and of the one
    // selected.
    std::size_t ShownSize();
    std::optional<std::pair<std::int32_t, Tile>> ShownAt(std::size_t place);
    std::optional<std::size_t> PlaceOf(std::int32_t id);
    std::optional<std::size_t> SelectedPlace();
    // Interface thread: the selection as another view of the list moves
    // it (-1 clears it), and the tiles a filter keeps (none: all); gives
    // the list's new height in scroll units.
    void Select(std::int32_t id);
    std::int32_t ShowOnly(std::optional<std::unordered_set<std::int32_t>> ids);
    std::int32_t ContentHeight();
    // The selected tile's id, -1 for none; unlike SelectedTile, it leaves
    // the places to be worked out when they are drawn.
    std::int32_t SelectedId();
    // The tiles added, changed or removed since the last call, each once,
    // as they are now (none: removed), without their places; none when
    // more changed than are kept (read every tile again then).
    using Touched = std::vector<std::pair<std::int32_t, std::optional<Tile>>>;
    std::optional<Touched> TakeTouched();

private:
    void Touch(std::int32_t id, std::optional<Tile> tile);

    wxMutex lock;
    TileStore tiles;
    const Requests requests;
    // Bounded, so that a list nobody follows costs nothing: past the bound
    // only the overflow is kept.
    std::unordered_map<std::int32_t, std::optional<Tile>> touched;
    bool overflowed = true; // nothing was taken yet
};
