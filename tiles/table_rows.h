#pragma once

#include "diagnosis/camera_problems.h"
#include "registry/camera_registry.h"
#include "tiles/camera_filter.h"
#include "tiles/camera_table.h"
#include "tiles/table_order.h"
#include "tiles/tile_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Every camera of the tiles, in the tiles' order, with the serial, the
// latest answer and the card it arrived on that the registry's snapshot
// holds for it, and the lines of its problems (given in serial order) as
// its note.
std::vector<TableCamera> TableCameras(std::vector<std::pair<std::int32_t, Tile>> tiles,
                                      const std::vector<CameraSnapshot>& cameras,
                                      const std::vector<CameraProblems>& problems = {});

// The rows of the table view without its window: the cameras a filter
// keeps, in the order of a column (the tiles' order until a header is
// clicked). The window asks for rows by number, so nothing is copied into it.
class TableRows {
public:
    // Every camera, in the tiles' order; the filter and the sort are kept.
    void Take(std::vector<TableCamera> cameras);
    void Filter(const CameraFilter& filter);
    // A click on a header: the first sorts by the column, a second on the
    // same one reverses it. Gives whether the order is now ascending.
    bool SortBy(TableColumn column);
    // The order a header shows.
    void SortBy(TableColumn column, bool ascending);
    std::optional<TableColumn> SortColumn() const { return column; }
    bool Ascending() const { return ascending; }

    std::size_t Size() const { return shown.size(); }
    const TableCamera& Row(std::size_t row) const { return all[shown[row]]; }
    std::optional<std::size_t> RowOf(std::int32_t tileId) const;
    // The tiles the filter keeps; none when it keeps them all.
    std::optional<std::unordered_set<std::int32_t>> ShownTiles() const;
    // What "Copy All Cameras" copies: the rows shown, in the order shown.
    std::vector<CameraTableRow> CopiedRows() const;

private:
    void Reorder();

    std::vector<TableCamera> all; // the tiles' order
    std::vector<std::size_t> shown; // indices into all, in the order shown
    std::unordered_map<std::int32_t, std::size_t> rowOfTile;
    CameraFilter filter;
    std::optional<TableColumn> column;
    bool ascending = true;
};
