/*
 * Keeps the table's rows filtered and sorted while cameras change, and records which rows the
 * window must update. The cameras map owns the entries; the shown list and the serial list hold
 * pointers into it, and a set of tile ids marks the rows with a note. Reload reads everything,
 * while Follow takes only touched tiles, then new answers and notes. Changes that can move a row
 * go through Move, which needs the shown list sorted by the values the entries hold at that
 * moment. TakeEdits and TakeShownChanged hand over what has gathered and start afresh.
 */
#include "tiles/table_rows.h"

#include "base/network_text.h"
#include "base/now_seconds.h"
#include "tiles/tile_order.h"

#include <algorithm>
#include <iterator>

namespace {

// Steps the window is told one by one; past these it reads every row again.
constexpr std::size_t MaxSteps = 512;
// Cameras moved one by one, each a shift of the rows after it; more are
// sorted among themselves and merged into the order in one pass.
constexpr std::size_t FewMoves = 32;
// Changed cameras looked up in the registry one by one, each a walk of it;
// more take one snapshot.
constexpr std::size_t FewLookups = 8;

// The binary search needs problems sorted by serial. A camera's problems become one text, joined
// by "; "; a serial without problems gives an empty note.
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

// The tile's side of a row.
TableCamera RowOfTile(std::int32_t id, const Tile& tile)
{
    TableCamera row;
    row.name = tile.Name();
    row.location = tile.Location();
    row.addresses = tile.Addresses();
    row.tileId = id;
    return row;
}

// The registry's side: the serial, the note, and the latest answer of
// either address with the card it came to.
void FillFromRegistry(TableCamera& row, const CameraSnapshot& camera,
                      const std::vector<CameraProblems>& problems)
{
    row.serial = FromNetworkText(camera.serial);
    row.serialBytes = camera.serial;
    if (!problems.empty())
        row.note = NoteOf(problems, camera.serial);
    for (const AddressSlot& slot : camera.slots) {
        // The row starts at -1, so a slot that never answered still passes. On equal times the
        // later slot wins: answers at 50 and 50 show the second slot's card.
        if (slot.address.empty() || slot.lastSeen < row.lastSeen)
            continue;
        row.lastSeen = slot.lastSeen;
        row.cardBytes = slot.card ? slot.card->name : std::string();
        row.card = slot.card ? FromNetworkText(slot.card->name) : wxString();
    }
}

} // namespace

std::vector<TableCamera> TableCameras(std::vector<std::pair<std::int32_t, Tile>> tiles,
                                      const std::vector<CameraSnapshot>& cameras,
                                      const std::vector<CameraProblems>& problems)
{
    std::unordered_map<std::int32_t, const CameraSnapshot*> byTile;
    byTile.reserve(cameras.size());
    // When two snapshots share a tile id, the first one is kept.
    for (const CameraSnapshot& camera : cameras)
        byTile.emplace(camera.tileId, &camera);

    std::vector<TableCamera> table;
    table.reserve(tiles.size());
    for (auto& [id, tile] : tiles) {
        TableCamera row = RowOfTile(id, tile);
        if (auto found = byTile.find(id); found != byTile.end())
            FillFromRegistry(row, *found->second, problems);
        table.push_back(std::move(row));
    }
    return table;
}

bool TableRows::Less(const Entry* a, const Entry* b) const
{
    // Until a column is chosen, the rows stand in the tiles' own order.
    if (column)
        return TableLess(a->camera, b->camera, *column, ascending);
    return TileOrderLess({a->camera.name, a->camera.location, a->camera.tileId},
                         {b->camera.name, b->camera.location, b->camera.tileId});
}

bool TableRows::Kept(const TableCamera& camera) const
{
    return filter.Matches(camera.name, camera.location, camera.addresses, camera.serial);
}

// For an entry in the list this is its row; for one taken out it is where to insert it. Either way
// the entry must hold the values the list is sorted by, so ask before changing a sorted field or
// after taking the entry out.
std::size_t TableRows::PlaceOf(const Entry& entry) const
{
    // Every tie is broken by the tile's id, so the place is the entry's own.
    const auto at = std::lower_bound(shown.begin(), shown.end(), &entry,
                                     [this](const Entry* a, const Entry* b) { return Less(a, b); });
    return static_cast<std::size_t>(at - shown.begin());
}

void TableRows::Note(RowEdit::Kind kind, std::size_t row)
{
    // Once everything is to be read again, single steps add nothing.
    if (edits.all)
        return;
    // The 513th step drops the 512 before it and asks for a full read.
    if (edits.steps.size() >= MaxSteps) {
        NoteAll();
        return;
    }
    edits.steps.push_back({kind, row});
}

void TableRows::NoteAll()
{
    edits.all = true;
    edits.steps.clear();
}

RowEdits TableRows::TakeEdits()
{
    // The record is emptied in the same step, so the next edits count from the rows the window has
    // after applying these.
    return std::exchange(edits, RowEdits());
}

bool TableRows::TakeShownChanged()
{
    return std::exchange(shownChanged, false);
}

namespace {

// The tile id breaks ties between equal serials, so a search by entry lands on that very entry.
bool SerialLess(const TableCamera& a, const TableCamera& b)
{
    if (const int c = a.serialBytes.compare(b.serialBytes))
        return c < 0;
    return a.tileId < b.tileId;
}

} // namespace

// Call this after the camera's fields are set. While the serial list is stale only the note set is
// kept up, as EnsureSerials builds the list from the map later.
void TableRows::Index(Entry& entry)
{
    if (!entry.camera.note.empty())
        noted.insert(entry.camera.tileId);
    if (entry.camera.serialBytes.empty() || serialsStale)
        return;
    const auto at = std::lower_bound(
        bySerial.begin(), bySerial.end(), &entry,
        [](const Entry* a, const Entry* b) { return SerialLess(a->camera, b->camera); });
    bySerial.insert(at, &entry);
}

// Call this before the camera's serial or tile id changes: the search uses the old values and
// would miss the entry afterwards, leaving it in the list at a wrong place.
void TableRows::Unindex(Entry& entry)
{
    noted.erase(entry.camera.tileId);
    if (entry.camera.serialBytes.empty() || serialsStale)
        return;
    const auto at = std::lower_bound(
        bySerial.begin(), bySerial.end(), &entry,
        [](const Entry* a, const Entry* b) { return SerialLess(a->camera, b->camera); });
    if (at != bySerial.end() && *at == &entry)
        bySerial.erase(at);
}

// Rebuilds the serial list when a large change has left it stale, so that a bulk load costs one
// sort and not an insertion for each camera.
void TableRows::EnsureSerials()
{
    if (!serialsStale)
        return;
    bySerial.clear();
    for (auto& [id, entry] : cameras)
        if (!entry.camera.serialBytes.empty())
            bySerial.push_back(&entry);
    std::sort(bySerial.begin(), bySerial.end(), [](const Entry* a, const Entry* b) {
        return SerialLess(a->camera, b->camera);
    });
    serialsStale = false;
}

// The place of the first row whose serial is not less than this one. It may be the end or another
// serial's row, so the caller compares before using it.
std::size_t TableRows::FirstOfSerial(const std::string& serial)
{
    EnsureSerials();
    const auto at = std::lower_bound(
        bySerial.begin(), bySerial.end(), serial,
        [](const Entry* a, const std::string& key) { return a->camera.serialBytes < key; });
    return static_cast<std::size_t>(at - bySerial.begin());
}

void TableRows::Take(std::vector<TableCamera> all)
{
    cameras.clear();
    bySerial.clear();
    // Marked stale before the loop, so Index leaves the serial list alone for each camera below.
    serialsStale = true;
    noted.clear();
    cameras.reserve(all.size());
    Shown given;
    given.reserve(all.size());
    for (TableCamera& camera : all) {
        // A tile id given twice keeps one entry and one row, with the later camera's data. Unindex
        // first drops the note mark the earlier one may have set.
        const auto [at, fresh] = cameras.try_emplace(camera.tileId);
        Entry& entry = at->second;
        Unindex(entry);
        entry.camera = std::move(camera);
        Index(entry);
        if (fresh)
            given.push_back(&entry);
    }
    Reorder(std::move(given));
}

void TableRows::Reorder()
{
    Shown all;
    all.reserve(cameras.size());
    for (auto& [id, entry] : cameras)
        all.push_back(&entry);
    Reorder(std::move(all));
}

void TableRows::Reorder(Shown every)
{
    // Entries left out by the filter stay in the map with shown set to false, so a wider filter
    // can bring them back.
    shown = std::move(every);
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [this](Entry* entry) {
                                   entry->shown = Kept(entry->camera);
                                   return !entry->shown;
                               }),
                shown.end());
    // The cameras come in the tiles' order from the tiles.
    const auto less = [this](const Entry* a, const Entry* b) { return Less(a, b); };
    // The check is one pass, and spares the sort when the rows arrive in order already.
    if (!std::is_sorted(shown.begin(), shown.end(), less))
        std::sort(shown.begin(), shown.end(), less);
    NoteAll();
    shownChanged = true;
}

// Applies change(entry, i) to each entry and puts its row where the new values belong. The caller
// must leave the entries' sorted and filtered fields alone until change runs, because the old row
// is found by the old values.
template <class Change>
void TableRows::Move(const std::vector<Entry*>& moving, Change change)
{
    if (moving.size() <= FewMoves) {
        for (std::size_t i = 0; i < moving.size(); ++i) {
            Entry& entry = *moving[i];
            std::optional<std::size_t> from;
            if (entry.shown) {
                // The row is taken out before the change: with a changed entry still inside, the
                // list would no longer be sorted and the search could not be relied on.
                from = PlaceOf(entry);
                shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(*from));
            }
            change(entry, i);
            const bool kept = Kept(entry.camera);
            std::optional<std::size_t> to;
            if (kept) {
                to = PlaceOf(entry);
                shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(*to), &entry);
            }
            // Both numbers count rows without the entry, so equal ones mean it stayed. In A, C, E,
            // renaming C to F gives from 1 and, in A, E, to 2: told as row 1 deleted, then a row
            // inserted at 2.
            if (from && to && *from == *to) {
                Note(RowEdit::Changed, *to);
            } else {
                if (from)
                    Note(RowEdit::Deleted, *from);
                if (to)
                    Note(RowEdit::Inserted, *to);
            }
            // With an empty filter ShownTiles gives no set at all, so a new camera changes nothing
            // for its readers.
            if (kept != entry.shown && !filter.Empty())
                shownChanged = true;
            entry.shown = kept;
        }
        return;
    }
    // Only entries now in the list need taking out; the mark lets one pass remove them together.
    for (Entry* entry : moving)
        entry->moving = entry->shown;
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [](const Entry* entry) { return entry->moving; }),
                shown.end());
    Shown back;
    for (std::size_t i = 0; i < moving.size(); ++i) {
        Entry& entry = *moving[i];
        // The mark is cleared here, so that it cannot take the row out in a later batch.
        entry.moving = false;
        change(entry, i);
        const bool kept = Kept(entry.camera);
        if (kept != entry.shown && !filter.Empty())
            shownChanged = true;
        entry.shown = kept;
        if (kept)
            back.push_back(&entry);
    }
    const auto less = [this](const Entry* a, const Entry* b) { return Less(a, b); };
    // The merge needs both lists sorted by the same order. The rows that stayed already are, since
    // none of their values changed.
    std::sort(back.begin(), back.end(), less);
    Shown merged;
    merged.reserve(shown.size() + back.size());
    std::merge(shown.begin(), shown.end(), back.begin(), back.end(), std::back_inserter(merged),
               less);
    shown.swap(merged);
    NoteAll();
}

void TableRows::Put(TableCamera camera)
{
    std::vector<TableCamera> one;
    one.push_back(std::move(camera));
    PutMany(std::move(one));
}

void TableRows::PutMany(std::vector<TableCamera> changed)
{
    std::vector<Entry*> moving;
    moving.reserve(changed.size());
    // A new tile id gets its entry here. Pointers to entries of an unordered_map outlast later
    // insertions, so those already gathered stay good.
    for (const TableCamera& camera : changed)
        moving.push_back(&cameras[camera.tileId]);
    if (changed.size() > FewMoves) {
        // Sorted again once, when next needed.
        bySerial.clear();
        serialsStale = true;
    }
    // The serial and note records are taken down under the old values and set up under the new. In
    // a large batch the list is stale, so only the note set is touched.
    Move(moving, [&](Entry& entry, std::size_t i) {
        Unindex(entry);
        entry.camera = std::move(changed[i]);
        Index(entry);
    });
}

void TableRows::Remove(std::int32_t tileId)
{
    RemoveMany({tileId});
}

void TableRows::RemoveMany(const std::vector<std::int32_t>& ids)
{
    std::vector<std::unordered_map<std::int32_t, Entry>::iterator> going;
    // Ids with no camera are passed over.
    for (const std::int32_t id : ids)
        if (const auto found = cameras.find(id); found != cameras.end())
            going.push_back(found);
    if (going.size() <= FewMoves) {
        // Each row number counts after the deletions before it: taking out rows 1 and 3 is told as
        // 1, then 2.
        for (const auto& found : going) {
            if (found->second.shown) {
                const std::size_t row = PlaceOf(found->second);
                shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(row));
                Note(RowEdit::Deleted, row);
            }
        }
    } else {
        for (const auto& found : going)
            found->second.moving = true;
        // From the last row up, so that each row number holds as told.
        for (std::size_t row = shown.size(); row-- > 0;)
            if (shown[row]->moving)
                Note(RowEdit::Deleted, row);
        const auto leaving = [](const Entry* entry) { return entry->moving; };
        shown.erase(std::remove_if(shown.begin(), shown.end(), leaving), shown.end());
        // Both pointer lists are cleared of the leaving entries before the map destroys them, as
        // the test reads the entries themselves.
        bySerial.erase(std::remove_if(bySerial.begin(), bySerial.end(), leaving), bySerial.end());
        for (const auto& found : going) {
            noted.erase(found->first);
            cameras.erase(found);
        }
        return;
    }
    // Entries go only after the rows are out, since PlaceOf reads the entries it compares. Erasing
    // one from the map leaves the other iterators valid.
    for (const auto& found : going) {
        Unindex(found->second);
        cameras.erase(found);
    }
}

void TableRows::Reload(CameraListModel& tiles, const CameraRegistry& registry,
                       const std::vector<CameraProblems>& problems)
{
    // First: whatever changes while the cameras are read is told again.
    tiles.TakeTouched();
    // Taken before the snapshot, so an answer that arrives during the read is still met by the
    // comparison in the next second.
    answersRead = NowSeconds();
    Take(TableCameras(tiles.InOrder(), registry.Snapshot(), problems));
    loaded = true;
}

void TableRows::Follow(CameraListModel& tiles, const CameraRegistry& registry,
                       const std::vector<CameraProblems>& problems)
{
    std::optional<CameraListModel::Touched> touched = tiles.TakeTouched();
    // Without a list of touched tiles, or before the first load, there is nothing to build on and
    // everything is read.
    if (!loaded || !touched) {
        Reload(tiles, registry, problems);
        return;
    }
    std::vector<std::int32_t> gone;
    std::vector<std::pair<std::int32_t, Tile>> present;
    // A touched id without a tile is a camera that was removed.
    for (auto& [id, tile] : *touched) {
        if (tile)
            present.emplace_back(id, std::move(*tile));
        else
            gone.push_back(id);
    }
    RemoveMany(gone);
    if (!present.empty()) {
        std::unordered_map<std::int32_t, CameraSnapshot> facts;
        if (present.size() <= FewLookups) {
            for (const auto& [id, tile] : present)
                if (std::optional<CameraSnapshot> camera = registry.Details(id))
                    facts.emplace(id, std::move(*camera));
        } else {
            std::unordered_set<std::int32_t> wanted;
            for (const auto& [id, tile] : present)
                wanted.insert(id);
            // One walk of the registry serves the whole batch, keeping just the cameras asked for.
            for (CameraSnapshot& camera : registry.Snapshot())
                if (wanted.count(camera.tileId))
                    facts.emplace(camera.tileId, std::move(camera));
        }
        std::vector<TableCamera> changed;
        changed.reserve(present.size());
        for (auto& [id, tile] : present) {
            TableCamera row = RowOfTile(id, tile);
            // A tile the registry has no record of keeps an empty serial and note, and -1 as its
            // last answer.
            if (const auto found = facts.find(id); found != facts.end())
                FillFromRegistry(row, found->second, problems);
            changed.push_back(std::move(row));
        }
        PutMany(std::move(changed));
    }
    // Answers move a camera's time on without a word to the tiles; every
    // camera is compared once a second, as the ages count seconds.
    if (const std::int64_t now = NowSeconds(); now != answersRead) {
        FollowAnswers(registry);
        answersRead = now;
    }
    // Runs on each call, as a note can change without its tile being touched, and last, so that it
    // works on the rows just put in and removed.
    FollowNotes(problems);
}

// Differences are gathered during the registry's walk and applied after it has returned, which
// keeps text conversion and row moves out from under the lock.
void TableRows::FollowAnswers(const CameraRegistry& registry)
{
    // Answers refresh a camera's time without a word to the tiles: every
    // camera's latest answer is compared, under the registry lock, where
    // nothing but a lookup and a copy of what differs may happen.
    struct Answer {
        Entry* entry;
        std::int64_t lastSeen;
        std::string card;
    };
    std::vector<Answer> changed;
    // Any sorting of the serial list is done before the lock is taken.
    EnsureSerials();
    // Both walks go in serial order: each camera is met by a step along
    // the rows' own list of serials.
    std::size_t next = 0;
    std::size_t first = 0;
    std::size_t last = 0; // the rows of the camera met: [first, last)
    const std::string* serialOf = nullptr;
    std::int64_t lastSeen = -1;
    std::string card;
    // Compares the camera just finished with its rows. It runs when the next serial begins and
    // once more after the walk, or the last camera would be missed; the first call finds an empty
    // range.
    const auto done = [&] {
        for (std::size_t i = first; i < last; ++i) {
            Entry* entry = bySerial[i];
            if (entry->camera.lastSeen != lastSeen || entry->camera.cardBytes != card)
                changed.push_back({entry, lastSeen, card});
        }
    };
    registry.VisitSlots([&](const std::string& serial, const AddressSlot& slot) {
        // A new camera is told by the address of its serial, not its text, so the walk must pass
        // the same string for each slot of one camera.
        if (&serial != serialOf) {
            done();
            serialOf = &serial;
            // The list is only walked forward. With rows A, B, B, D, serial B gives [1, 3), C
            // gives the empty [3, 3) and D gives [3, 4).
            while (next < bySerial.size() && bySerial[next]->camera.serialBytes < serial)
                ++next;
            first = last = next;
            while (last < bySerial.size() && bySerial[last]->camera.serialBytes == serial)
                ++last;
            lastSeen = -1;
            card.clear();
        }
        // Ties go to the later slot, as in FillFromRegistry; a different rule here would report a
        // change where there is none.
        if (slot.lastSeen < lastSeen)
            return;
        lastSeen = slot.lastSeen;
        if (slot.card)
            card.assign(slot.card->name);
        else
            card.clear();
    });
    done();
    if (changed.empty())
        return;

    const auto apply = [&](Entry& camera, std::size_t i) {
        Answer& answer = changed[i];
        camera.camera.lastSeen = answer.lastSeen;
        // The displayed text is made again only when the bytes differ, and before they are moved
        // away.
        if (camera.camera.cardBytes != answer.card) {
            camera.camera.card = FromNetworkText(answer.card);
            camera.camera.cardBytes = std::move(answer.card);
        }
    };
    // Under these two columns an answer can change a row's place, so the rows must go through
    // Move.
    if (column == TableColumn::LastSeen || column == TableColumn::Card) {
        std::vector<Entry*> moving;
        moving.reserve(changed.size());
        for (const Answer& answer : changed)
            moving.push_back(answer.entry);
        Move(moving, apply);
        return;
    }
    // The order holds; the window repaints the ages it shows anyway.
    for (std::size_t i = 0; i < changed.size(); ++i) {
        Entry& camera = *changed[i].entry;
        // Compared before apply, which moves the new card's name into the entry.
        const bool newCard = camera.camera.cardBytes != changed[i].card;
        apply(camera, i);
        if (newCard && camera.shown)
            Note(RowEdit::Changed, PlaceOf(camera));
    }
}

void TableRows::FollowNotes(const std::vector<CameraProblems>& problems)
{
    // With no problems now and no note shown, there is nothing to set or clear.
    if (problems.empty() && noted.empty())
        return;
    std::unordered_map<std::int32_t, wxString> wanted;
    for (const CameraProblems& camera : problems) {
        // Several tiles can share a serial, and each of their rows gets the note.
        for (std::size_t i = FirstOfSerial(camera.serial);
             i < bySerial.size() && bySerial[i]->camera.serialBytes == camera.serial; ++i)
            wanted.emplace(bySerial[i]->camera.tileId, NoteOf(problems, camera.serial));
    }
    std::vector<Entry*> moving;
    std::vector<wxString> notes;
    // Rows whose camera has no problem any more get an empty note. They are only gathered here,
    // because apply erases from this set and would disturb the loop.
    for (const std::int32_t id : noted) {
        if (!wanted.count(id)) {
            // The lookup is used unchecked: each id in the set must have a camera, which is why
            // removal clears the id as well.
            moving.push_back(&cameras.find(id)->second);
            notes.emplace_back();
        }
    }
    for (auto& [id, note] : wanted) {
        Entry& entry = cameras.find(id)->second;
        // A row that already shows this note is left alone, so an unchanged problem causes no
        // repaint.
        if (entry.camera.note != note) {
            moving.push_back(&entry);
            notes.push_back(std::move(note));
        }
    }
    const auto apply = [&](Entry& entry, std::size_t i) {
        entry.camera.note = std::move(notes[i]);
        if (entry.camera.note.empty())
            noted.erase(entry.camera.tileId);
        else
            noted.insert(entry.camera.tileId);
    };
    // Sorted by note, a row moves with its text; under any other order it stays and is only marked
    // as changed.
    if (column == TableColumn::Note) {
        Move(moving, apply);
        return;
    }
    for (std::size_t i = 0; i < moving.size(); ++i) {
        apply(*moving[i], i);
        if (moving[i]->shown)
            Note(RowEdit::Changed, PlaceOf(*moving[i]));
    }
}

void TableRows::Filter(const CameraFilter& wanted)
{
    // Asked before the old filter is overwritten. Only a narrower filter can work from the rows
    // shown; any other may bring back rows that are in the map alone.
    const bool narrower = wanted.Within(filter);
    filter = wanted;
    if (!narrower) {
        Reorder();
        return;
    }
    // Typing on keeps some of the rows shown, in their order.
    const auto dropped = [this](Entry* entry) {
        entry->shown = Kept(entry->camera);
        return !entry->shown;
    };
    shown.erase(std::remove_if(shown.begin(), shown.end(), dropped), shown.end());
    NoteAll();
    shownChanged = true;
}

bool TableRows::SortBy(TableColumn wanted)
{
    // The same column again turns the direction round, and a new column starts ascending. The old
    // column must still be in place for this comparison.
    ascending = column == wanted ? !ascending : true;
    column = wanted;
    Reorder();
    return ascending;
}

// Sets column and direction outright, with no turning round when the column is the same.
void TableRows::SortBy(TableColumn wanted, bool ascend)
{
    column = wanted;
    ascending = ascend;
    Reorder();
}

// No value both for an unknown tile and for one the filter leaves out.
std::optional<std::size_t> TableRows::RowOf(std::int32_t tileId) const
{
    const auto found = cameras.find(tileId);
    if (found == cameras.end() || !found->second.shown)
        return std::nullopt;
    return PlaceOf(found->second);
}

// No value means no filter, so every tile shows; an empty set means a filter that matches none.
std::optional<std::unordered_set<std::int32_t>> TableRows::ShownTiles() const
{
    if (filter.Empty())
        return std::nullopt;
    std::unordered_set<std::int32_t> ids;
    ids.reserve(shown.size());
    for (const Entry* entry : shown)
        ids.insert(entry->camera.tileId);
    return ids;
}

// Takes in the cameras the filter hides, in the map's order, which is no display order.
std::vector<TableCamera> TableRows::Cameras() const
{
    std::vector<TableCamera> all;
    all.reserve(cameras.size());
    for (const auto& [id, entry] : cameras)
        all.push_back(entry.camera);
    return all;
}

std::vector<CameraTableRow> TableRows::CopiedRows() const
{
    std::vector<CameraTableRow> rows;
    rows.reserve(shown.size());
    for (const Entry* entry : shown) {
        const TableCamera& camera = entry->camera;
        // As the tiles' copy does: the first address the row shows first.
        const bool firstEmpty = camera.addresses[0].empty();
        rows.push_back({camera.name, camera.location,
                        firstEmpty ? camera.addresses[1] : camera.addresses[0],
                        firstEmpty ? wxString() : camera.addresses[1], camera.serial});
    }
    return rows;
}
