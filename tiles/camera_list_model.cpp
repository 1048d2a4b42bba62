/*
 * Puts one mutex around a TileStore, so that edits and reads may come from different threads. An
 * edit goes to the store first and is then noted in touched, which TakeTouched hands over and
 * empties for a reader that keeps its own copy. Readers get copies made under the lock. The mutex
 * is not recursive, so the methods here work on the store directly and do not call each other's
 * locking versions.
 */
#include "tiles/camera_list_model.h"

#include <iterator>
#include <memory>

namespace {
// Enough for a sweep that expires a rack or a burst of answers between
// two reads; more are cheaper read again whole.
constexpr std::size_t MaxTouched = 4096;

// The tile as the store keeps it, but for its place.
Tile Unplaced(std::shared_ptr<const TileText> text)
{
    Tile tile;
    tile.text = std::move(text);
    return tile;
}
} // namespace

CameraListModel::CameraListModel(Requests requests) : requests(std::move(requests)) {}

// The caller holds the lock. The last change to an id wins: a camera added and removed between two
// reads leaves a single entry without a tile.
void CameraListModel::Touch(std::int32_t id, std::optional<Tile> tile)
{
    // Past the bound the tiles are read again whole: nothing more to keep.
    if (overflowed)
        return;
    touched[id] = std::move(tile);
    // The 4097th distinct id drops the whole record; another change to an id already held does not
    // make it grow.
    if (touched.size() > MaxTouched) {
        overflowed = true;
        touched.clear();
    }
}

std::optional<CameraListModel::Touched> CameraListModel::TakeTouched()
{
    wxMutexLocker guard(lock);
    // Clearing the flag starts the record afresh, also when this call returns none. A caller that
    // then reads every tile misses nothing, because changes made after this point are noted for
    // the next call. The flag starts out true, so the first call returns none.
    const bool lost = std::exchange(overflowed, false);
    Touched tiles(std::make_move_iterator(touched.begin()), std::make_move_iterator(touched.end()));
    touched.clear();
    if (lost)
        return std::nullopt;
    return tiles;
}

std::int32_t CameraListModel::SelectedId()
{
    wxMutexLocker guard(lock);
    return tiles.Selected();
}

std::int32_t CameraListModel::ContentHeight()
{
    wxMutexLocker guard(lock);
    return tiles.ContentHeight();
}

std::int32_t CameraListModel::AddCamera(const wxString& name, const AddressSlots& slots,
                                        const wxString& location)
{
    wxMutexLocker guard(lock);
    const std::int32_t id = tiles.AddCamera(name, slots, location);
    // Touch would ignore the tile after an overflow anyway; the test here saves building it.
    if (!overflowed)
        Touch(id, Unplaced(tiles.TextOf(id)));
    return id;
}

void CameraListModel::UpdateCamera(std::int32_t id, const wxString& name,
                                   const AddressSlots& slots, const wxString& location)
{
    wxMutexLocker guard(lock);
    if (tiles.UpdateCamera(id, name, slots, location)) {
        if (!overflowed)
            Touch(id, Unplaced(tiles.TextOf(id)));
        // Runs with the lock held: a repaint that called back into the model at once would block
        // on it.
        requests.repaint();
    }
}

void CameraListModel::RemoveCamera(std::int32_t id)
{
    wxMutexLocker guard(lock);
    if (tiles.RemoveCamera(id))
        Touch(id, std::nullopt);
}

void CameraListModel::RefreshIfChanged()
{
    bool changed;
    std::int32_t contentHeight;
    {
        // The flag and the height are taken under one lock so that they belong together; the block
        // ends before relayout is called, which leaves the lock free by then.
        wxMutexLocker guard(lock);
        changed = tiles.TakeChanged();
        contentHeight = tiles.ContentHeight();
    }
    if (changed)
        requests.relayout(contentHeight);
}

std::vector<std::pair<std::int32_t, Tile>> CameraListModel::TilesMeeting(int top, int bottom,
                                                                         int lineHeight)
{
    wxMutexLocker guard(lock);
    return tiles.TilesMeeting(top, bottom, lineHeight);
}

std::optional<std::int32_t> CameraListModel::HitTest(int x, int y)
{
    wxMutexLocker guard(lock);
    return tiles.HitTest(x, y);
}

std::optional<Tile> CameraListModel::Find(std::int32_t id)
{
    wxMutexLocker guard(lock);
    // The pointer leads into the store and is good only under the lock, hence the copy.
    if (const Tile* tile = tiles.Find(id))
        return *tile;
    return std::nullopt;
}

std::optional<Tile> CameraListModel::SelectAt(int x, int y)
{
    wxMutexLocker guard(lock);
    const std::optional<std::int32_t> hit = tiles.HitTest(x, y);
    if (!hit)
        return std::nullopt;
    // Selected before the tile is copied, so that the copy already shows the selection.
    tiles.Select(*hit);
    return *tiles.Find(*hit);
}

std::optional<Tile> CameraListModel::SelectMoved(ListKey key, std::size_t pageRows)
{
    wxMutexLocker guard(lock);
    // None when nothing is selected or the selected tile is hidden; MovedPlace then decides
    // without a starting place. Place, count and id are read under one lock, since a removal in
    // between could leave the new place past the end.
    const std::optional<std::size_t> from = tiles.PlaceOf(tiles.Selected());
    const std::optional<std::size_t> to = MovedPlace(from, tiles.ShownSize(), key, pageRows);
    if (!to)
        return std::nullopt;
    const std::int32_t id = *tiles.IdAt(*to);
    tiles.Select(id);
    return *tiles.Find(id);
}

std::optional<std::pair<std::int32_t, Tile>> CameraListModel::SelectedTile()
{
    wxMutexLocker guard(lock);
    const std::int32_t id = tiles.Selected();
    if (const Tile* tile = tiles.Find(id))
        return std::make_pair(id, *tile);
    return std::nullopt;
}

std::vector<std::pair<std::int32_t, Tile>> CameraListModel::InOrder()
{
    wxMutexLocker guard(lock);
    return tiles.InOrder();
}

std::size_t CameraListModel::Size()
{
    wxMutexLocker guard(lock);
    return tiles.Size();
}

std::size_t CameraListModel::ShownSize()
{
    wxMutexLocker guard(lock);
    return tiles.ShownSize();
}

std::optional<std::pair<std::int32_t, Tile>> CameraListModel::ShownAt(std::size_t place)
{
    wxMutexLocker guard(lock);
    const std::optional<std::int32_t> id = tiles.IdAt(place);
    if (!id)
        return std::nullopt;
    return std::make_pair(*id, *tiles.Find(*id));
}

std::optional<std::size_t> CameraListModel::PlaceOf(std::int32_t id)
{
    wxMutexLocker guard(lock);
    return tiles.PlaceOf(id);
}

std::optional<std::size_t> CameraListModel::SelectedPlace()
{
    // One lock for both steps, so the selection cannot change between finding the id and finding
    // its place.
    wxMutexLocker guard(lock);
    return tiles.PlaceOf(tiles.Selected());
}

std::vector<std::pair<std::int32_t, Tile>> CameraListModel::ShownInOrder()
{
    wxMutexLocker guard(lock);
    return tiles.ShownInOrder();
}

void CameraListModel::Select(std::int32_t id)
{
    wxMutexLocker guard(lock);
    tiles.Select(id);
}

std::int32_t CameraListModel::ShowOnly(std::optional<std::unordered_set<std::int32_t>> ids)
{
    wxMutexLocker guard(lock);
    tiles.ShowOnly(std::move(ids));
    return tiles.ContentHeight();
}
