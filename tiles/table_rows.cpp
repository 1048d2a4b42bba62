#include "tiles/table_rows.h"

#include "base/network_text.h"

#include <algorithm>

namespace {

wxString NoteOf(const std::vector<CameraProblems>& problems, const std::string& serial)
{
    const auto found = std::lower_bound(
        problems.begin(), problems.end(), serial,
        [](const CameraProblems& camera, const std::string& key) { return camera.serial < key; });
    wxString note;
    if (found == problems.end() || found->serial != serial)
        return note;
    for (const ProblemAt& at : found->problems) {
        if (!note.empty())
            note << "; ";
        note << FromNetworkText(ProblemLine(at, serial));
    }
    return note;
}

} // namespace

std::vector<TableCamera> TableCameras(std::vector<std::pair<std::int32_t, Tile>> tiles,
                                      const std::vector<CameraSnapshot>& cameras,
                                      const std::vector<CameraProblems>& problems)
{
    std::unordered_map<std::int32_t, const CameraSnapshot*> byTile;
    byTile.reserve(cameras.size());
    for (const CameraSnapshot& camera : cameras)
        byTile.emplace(camera.tileId, &camera);

    std::vector<TableCamera> table;
    table.reserve(tiles.size());
    // The tiles are copies already: their texts move on.
    for (auto& [id, tile] : tiles) {
        TableCamera row;
        row.name = std::move(tile.name);
        row.location = std::move(tile.location);
        row.addresses = std::move(tile.addresses);
        row.tileId = id;
        if (auto found = byTile.find(id); found != byTile.end()) {
            row.serial = FromNetworkText(found->second->serial);
            if (!problems.empty())
                row.note = NoteOf(problems, found->second->serial);
            // The card of the latest answer, as the address it came to.
            for (const AddressSlot& slot : found->second->slots) {
                if (slot.address.empty() || slot.lastSeen < row.lastSeen)
                    continue;
                row.lastSeen = slot.lastSeen;
                row.card = slot.card ? FromNetworkText(slot.card->name) : wxString();
            }
        }
        table.push_back(std::move(row));
    }
    return table;
}

void TableRows::Take(std::vector<TableCamera> cameras)
{
    all = std::move(cameras);
    Reorder();
}

void TableRows::Filter(const CameraFilter& wanted)
{
    filter = wanted;
    Reorder();
}

bool TableRows::SortBy(TableColumn wanted)
{
    ascending = column == wanted ? !ascending : true;
    column = wanted;
    Reorder();
    return ascending;
}

void TableRows::SortBy(TableColumn wanted, bool ascend)
{
    column = wanted;
    ascending = ascend;
    Reorder();
}

void TableRows::Reorder()
{
    shown.clear();
    shown.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TableCamera& camera = all[i];
        if (filter.Empty()
            || filter.Matches(camera.name, camera.location, camera.addresses, camera.serial))
            shown.push_back(i);
    }
    if (column) {
        std::sort(shown.begin(), shown.end(), [this](std::size_t a, std::size_t b) {
            return TableLess(all[a], all[b], *column, ascending);
        });
    }
    rowOfTile.clear();
    rowOfTile.reserve(shown.size());
    for (std::size_t row = 0; row < shown.size(); ++row)
        rowOfTile.emplace(all[shown[row]].tileId, row);
}

std::optional<std::size_t> TableRows::RowOf(std::int32_t tileId) const
{
    const auto found = rowOfTile.find(tileId);
    if (found == rowOfTile.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::unordered_set<std::int32_t>> TableRows::ShownTiles() const
{
    if (filter.Empty())
        return std::nullopt;
    std::unordered_set<std::int32_t> ids;
    ids.reserve(shown.size());
    for (const std::size_t i : shown)
        ids.insert(all[i].tileId);
    return ids;
}

std::vector<CameraTableRow> TableRows::CopiedRows() const
{
    std::vector<CameraTableRow> rows;
    rows.reserve(shown.size());
    for (const std::size_t i : shown) {
        const TableCamera& camera = all[i];
        // As the tiles' copy does: the first address the row shows first.
        const bool firstEmpty = camera.addresses[0].empty();
        rows.push_back({camera.name, camera.location,
                        firstEmpty ? camera.addresses[1] : camera.addresses[0],
                        firstEmpty ? wxString() : camera.addresses[1], camera.serial});
    }
    return rows;
}
