/*
 * Joins tiles with the registry's snapshots into rows and writes those rows as tab-separated text.
 * CameraTableRows finds each tile's serial by tile id, and CameraTableText passes the rows' fields
 * through TableCell, so a tab or line break inside a name cannot shift the columns.
 */
#include "tiles/camera_table.h"

#include "base/network_text.h"
#include "base/untrusted_text.h"

#include <unordered_map>

wxString TableCell(const wxString& text)
{
    wxString cell = OneLineText(text);
    // Tabs and line ends are spaces by now, so of the guard's characters
    // only =, +, - and @ can lead.
    if (!cell.empty() && FormulaLead(static_cast<char32_t>(cell[0].GetValue())))
        cell.insert(0, "'");
    return cell;
}

wxString CameraTableText(const std::vector<CameraTableRow>& rows)
{
    wxString text = "Name\tLocation\tAddress\tAddress 2\tSerial\n";
    for (const CameraTableRow& row : rows) {
        text << TableCell(row.name) << '\t' << TableCell(row.location) << '\t'
             << TableCell(row.address) << '\t' << TableCell(row.address2) << '\t'
             << TableCell(row.serial) << '\n';
    }
    return text;
}

std::vector<CameraTableRow> CameraTableRows(
    const std::vector<std::pair<std::int32_t, Tile>>& tiles,
    const std::vector<CameraSnapshot>& cameras)
{
    // The map points into cameras, so it lives no longer than this call. When two snapshots carry
    // one tile id, emplace keeps the first.
    std::unordered_map<std::int32_t, const CameraSnapshot*> byTile;
    for (const CameraSnapshot& camera : cameras)
        byTile.emplace(camera.tileId, &camera);

    std::vector<CameraTableRow> rows;
    rows.reserve(tiles.size());
    for (const auto& [id, tile] : tiles) {
        CameraTableRow row;
        row.name = tile.Name();
        row.location = tile.Location();
        const bool firstEmpty = tile.Addresses()[0].empty();
        row.address = firstEmpty ? tile.Addresses()[1] : tile.Addresses()[0];
        row.address2 = firstEmpty ? wxString() : tile.Addresses()[1];
        if (auto found = byTile.find(id); found != byTile.end())
            row.serial = FromNetworkText(found->second->serial);
        rows.push_back(std::move(row));
    }
    return rows;
}
