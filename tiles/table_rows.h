#pragma once

#include "diagnosis/camera_problems.h"
#include "registry/camera_registry.h"
#include "tiles/camera_filter.h"
#include "tiles/camera_list_model.h"
#include "tiles/camera_table.h"
#include "tiles/table_order.h"
#include "tiles/tile_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// What the rows shown went through since the window last asked, one step
// after another (a row number counts the steps before it); all: too much
// to tell, read every row again.
struct RowEdit {
    enum Kind { Deleted, Inserted, Changed };
    Kind kind;
    std::size_t row;
};
struct RowEdits {
    std::vector<RowEdit> steps;
    bool all = false;
};

// The rows of the table view without its window: the cameras a filter
// keeps, in the order of a column (the tiles' order until a header is
// clicked). The window asks for rows by number, so nothing is copied into it.
// A change costs what it changes: a camera's old and new rows are found by
// binary search in the order shown, which every tie breaks by the tiles'
// order, so the rows are always the ones a rebuild would give.
class TableRows {
public:
    TableRows() = default;
    // The order holds pointers into the cameras, which a move keeps.
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;
    TableRows(TableRows&&) = default;
    TableRows& operator=(TableRows&&) = default;

    // Every camera, in any order; the filter and the sort are kept.
    void Take(std::vector<TableCamera> cameras);
    // One camera new or changed, or gone.
    void Put(TableCamera camera);
    void Remove(std::int32_t tileId);

    // Keeps the rows in step with the tiles and the registry: every camera
    // read again (Reload), or only the tiles added, changed or removed since
    // the last call, the notes, and in a new second of the clock the latest
    // answers and cards (Follow).
    void Reload(CameraListModel& tiles, const CameraRegistry& registry,
                const std::vector<CameraProblems>& problems);
    void Follow(CameraListModel& tiles, const CameraRegistry& registry,
                const std::vector<CameraProblems>& problems);

    void Filter(const CameraFilter& filter);
    // A click on a header: the first sorts by the column, a second on the
    // same one reverses it. Gives whether the order is now ascending.
    bool SortBy(TableColumn column);
    // The order a header shows.
    void SortBy(TableColumn column, bool ascending);
    std::optional<TableColumn> SortColumn() const { return column; }
    bool Ascending() const { return ascending; }

    std::size_t Size() const { return shown.size(); }
    const TableCamera& Row(std::size_t row) const { return shown[row]->camera; }
    std::optional<std::size_t> RowOf(std::int32_t tileId) const;
    // The tiles the filter keeps; none when it keeps them all.
    std::optional<std::unordered_set<std::int32_t>> ShownTiles() const;
    // Whether the tiles the filter keeps changed since the last call.
    bool TakeShownChanged();
    // What "Copy All Cameras" copies: the rows shown, in the order shown.
    std::vector<CameraTableRow> CopiedRows() const;
    // The steps since the last call.
    RowEdits TakeEdits();
    // Every camera held, shown or not, in no order.
    std::vector<TableCamera> Cameras() const;

private:
    struct Entry {
        TableCamera camera;
        bool shown = false;
        bool moving = false; // taken out of the order for a while
    };
    using Shown = std::vector<Entry*>;

    bool Less(const Entry* a, const Entry* b) const;
    bool Kept(const TableCamera& camera) const;
    std::size_t PlaceOf(const Entry& entry) const;
    void PutMany(std::vector<TableCamera> changed);
    void Reorder();
    // The order again from every camera, given in any order.
    void Reorder(Shown every);
    void Note(RowEdit::Kind kind, std::size_t row);
    void NoteAll();
    void Index(Entry& entry);
    void Unindex(Entry& entry);
    void EnsureSerials();
    // The first of the entries with the serial, or the end of bySerial.
    std::size_t FirstOfSerial(const std::string& serial);
    // Changes cameras held (or just made, not shown yet): each leaves its
    // row, is changed (change(entry, its index in moving)), and takes the
    // row its new values give.
    template <class Change>
    void Move(const std::vector<Entry*>& moving, Change change);
    void RemoveMany(const std::vector<std::int32_t>& ids);
    void FollowAnswers(const CameraRegistry& registry);
    void FollowNotes(const std::vector<CameraProblems>& problems);

    std::unordered_map<std::int32_t, Entry> cameras; // by tile id; nodes stay put
    // The cameras with a serial, by serial as the registry orders them, then
    // by tile id; made again when next needed after many changes at once.
    std::vector<Entry*> bySerial;
    bool serialsStale = false;
    std::unordered_set<std::int32_t> noted; // the tiles with a note
    Shown shown; // in the order shown
    CameraFilter filter;
    std::optional<TableColumn> column;
    bool ascending = true;
    bool loaded = false; // Reload has read every camera once
    std::int64_t answersRead = 0; // the second the latest answers were read
    bool shownChanged = false;
    RowEdits edits;
};
