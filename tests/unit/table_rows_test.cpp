#include "tiles/table_rows.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

AddressSlots Slots(std::string a0, std::int64_t seen0 = 0, std::string a1 = "",
                   std::int64_t seen1 = -1)
{
    return {AddressSlot{std::move(a0), seen0, NetworkCard{"eth0", 0, 0, 0, 0}},
            AddressSlot{std::move(a1), seen1, NetworkCard{"eth1", 0, 0, 0, 0}}};
}

std::vector<wxString> Names(const TableRows& rows)
{
    std::vector<wxString> names;
    for (std::size_t i = 0; i < rows.Size(); ++i)
        names.push_back(rows.Row(i).name);
    return names;
}

std::vector<std::int32_t> Ids(const std::vector<std::pair<std::int32_t, Tile>>& tiles)
{
    std::vector<std::int32_t> ids;
    for (const auto& entry : tiles)
        ids.push_back(entry.first);
    return ids;
}

// Five cameras as the registry and the tiles would hold them.
struct Site {
    TileStore store;
    std::vector<CameraSnapshot> cameras;

    std::int32_t Add(const std::string& serial, const std::string& name,
                     const std::string& location, const AddressSlots& slots)
    {
        const std::int32_t id =
            store.AddCamera(wxString::FromUTF8(name), slots, wxString::FromUTF8(location));
        cameras.push_back({serial, name, location, slots, id, cameras.size()});
        return id;
    }

    Site()
    {
        Add("KV-1", "Lobby east", "Ground floor", Slots("10.0.0.100", 50));
        Add("KV-2", "Dock", "Yard", Slots("10.0.0.2", 90, "10.1.0.2", 95));
        Add("KV-3", "Stairs", "LOBBY", Slots("10.0.0.10", 70));
        Add("KV-LOB", "Roof", "Top", Slots("10.0.0.94", 60));
        Add("KV-5", "H\xc3\xa4ll", "West", Slots("", -1, "10.0.0.115", 80));
    }

    TableRows Rows()
    {
        TableRows rows;
        rows.Take(TableCameras(store.InOrder(), cameras));
        return rows;
    }
};

TEST(TableCameras, JoinTheTilesWithSerialsAndTheLatestAnswer)
{
    Site site;
    const std::vector<TableCamera> table = TableCameras(site.store.InOrder(), site.cameras);
    ASSERT_EQ(table.size(), 5u);
    // The tiles' order, not the registry's.
    EXPECT_EQ(table[0].name, "Dock");
    EXPECT_EQ(table[0].serial, "KV-2");
    EXPECT_EQ(table[0].lastSeen, 95); // the later of its two addresses
    EXPECT_EQ(table[0].card, "eth1"); // and the card that answer came by
    EXPECT_EQ(table[0].addresses[1], "10.1.0.2");
    EXPECT_EQ(table[1].name, wxString::FromUTF8("H\xc3\xa4ll"));
    EXPECT_EQ(table[1].lastSeen, 80); // an empty slot's time does not count
    EXPECT_EQ(table[1].card, "eth1");
    EXPECT_EQ(table[2].card, "eth0");

    // A tile the registry no longer holds still shows, with no serial.
    site.cameras.erase(site.cameras.begin());
    const std::vector<TableCamera> later = TableCameras(site.store.InOrder(), site.cameras);
    ASSERT_EQ(later.size(), 5u);
    EXPECT_EQ(later[2].name, "Lobby east");
    EXPECT_EQ(later[2].serial, "");
    EXPECT_EQ(later[2].lastSeen, -1);
}

TEST(TableCameras, ProblemsBecomeTheNote)
{
    Site site;
    ProblemAt conflict;
    conflict.problem = CameraProblem::AddressConflict;
    conflict.address = "10.0.0.2";
    conflict.claimants = {"KV-2", "KV-3"};
    ProblemAt local;
    local.problem = CameraProblem::LinkLocal;
    local.address = "10.1.0.2";
    const std::vector<CameraProblems> problems = {{"KV-2", {conflict, local}},
                                                  {"KV-3", {conflict}}};
    const std::vector<TableCamera> table =
        TableCameras(site.store.InOrder(), site.cameras, problems);
    ASSERT_EQ(table[0].serial, "KV-2");
    EXPECT_EQ(
        table[0].note,
        wxString::FromUTF8(ProblemLine(conflict, "KV-2") + "; " + ProblemLine(local, "KV-2")));
    EXPECT_EQ(table[4].serial, "KV-3");
    EXPECT_EQ(table[4].note, wxString::FromUTF8(ProblemLine(conflict, "KV-3")));
    EXPECT_EQ(table[1].note, ""); // no problem, no note
    EXPECT_EQ(TableCellText(table[0], TableColumn::Note, 0), table[0].note);
}

TEST(TableRows, HeaderClicksSortAndReverseAndTheFilterKeepsTheOrder)
{
    Site site;
    TableRows rows = site.Rows();
    EXPECT_EQ(Names(rows),
              (std::vector<wxString>{"Dock", wxString::FromUTF8("H\xc3\xa4ll"), "Lobby east",
                                     "Roof", "Stairs"}));
    EXPECT_FALSE(rows.SortColumn());

    EXPECT_TRUE(rows.SortBy(TableColumn::Address));
    // An empty first address sorts last.
    EXPECT_EQ(Names(rows),
              (std::vector<wxString>{"Dock", "Stairs", "Roof", "Lobby east",
                                     wxString::FromUTF8("H\xc3\xa4ll")}));
    EXPECT_FALSE(rows.SortBy(TableColumn::Address));
    EXPECT_EQ(rows.Row(0).name, wxString::FromUTF8("H\xc3\xa4ll"));
    // Another column starts ascending: the youngest answer first.
    EXPECT_TRUE(rows.SortBy(TableColumn::LastSeen));
    EXPECT_EQ(rows.Row(0).name, "Dock");

    // Name, location or serial, case-insensitively; the sort stays.
    rows.Filter(CameraFilter("lob"));
    EXPECT_EQ(Names(rows), (std::vector<wxString>{"Stairs", "Roof", "Lobby east"}));
    EXPECT_EQ(rows.RowOf(site.store.IdAt(4).value()), 0u); // Stairs
    EXPECT_EQ(rows.RowOf(site.store.IdAt(0).value()), std::nullopt); // Dock, filtered out

    // New cameras keep the filter and the sort.
    site.Add("KV-6", "Lobby west", "", Slots("10.0.0.1", 10));
    rows.Take(TableCameras(site.store.InOrder(), site.cameras));
    EXPECT_EQ(Names(rows), (std::vector<wxString>{"Stairs", "Roof", "Lobby east", "Lobby west"}));

    rows.SortBy(TableColumn::Address, true);
    EXPECT_EQ(Names(rows), (std::vector<wxString>{"Lobby west", "Stairs", "Roof", "Lobby east"}));

    rows.Filter(CameraFilter(wxString::FromUTF8("H\xc3\x84LL")));
    EXPECT_EQ(Names(rows), (std::vector<wxString>{wxString::FromUTF8("H\xc3\xa4ll")}));
    rows.Filter(CameraFilter("nothing like it"));
    EXPECT_EQ(rows.Size(), 0u);
    ASSERT_TRUE(rows.ShownTiles());
    EXPECT_TRUE(rows.ShownTiles()->empty());
    rows.Filter(CameraFilter());
    EXPECT_EQ(rows.Size(), 6u);
    EXPECT_FALSE(rows.ShownTiles()); // no filter: every tile
}

TEST(TableRows, CopiedRowsAreTheRowsShownInTheirOrder)
{
    Site site;
    TableRows rows = site.Rows();
    rows.SortBy(TableColumn::Address, false);
    rows.Filter(CameraFilter("0.0.1"));
    const std::vector<CameraTableRow> copied = rows.CopiedRows();
    ASSERT_EQ(copied.size(), 3u);
    // As the tiles' copy does: an empty first slot gives its place to the other.
    EXPECT_EQ(copied[0].name, wxString::FromUTF8("H\xc3\xa4ll"));
    EXPECT_EQ(copied[0].address, "10.0.0.115");
    EXPECT_EQ(copied[0].address2, "");
    EXPECT_EQ(copied[1].name, "Lobby east");
    EXPECT_EQ(copied[2].name, "Stairs");
    EXPECT_EQ(copied[2].serial, "KV-3");
}

TEST(TileStoreFilter, ShownTilesTakePlacesFromTheTopInTheirOrder)
{
    Site site;
    TableRows rows = site.Rows();
    const std::int32_t dock = *site.store.IdAt(0);
    const std::int32_t stairs = *site.store.IdAt(4);
    const std::int32_t lobby = *site.store.IdAt(2);
    site.store.Select(dock);
    const std::int32_t allHeight = site.store.ContentHeight();

    rows.Filter(CameraFilter("lob"));
    site.store.ShowOnly(rows.ShownTiles());
    EXPECT_EQ(Ids(site.store.ShownInOrder()),
              (std::vector<std::int32_t>{lobby, *site.store.IdAt(1), stairs}));
    EXPECT_EQ(site.store.ShownSize(), 3u);
    EXPECT_EQ(site.store.Size(), 5u); // the others are still there
    EXPECT_EQ(site.store.InOrder().size(), 5u);
    EXPECT_EQ(site.store.Find(lobby)->rect.y, TileStore::Margin);
    EXPECT_EQ(site.store.PlaceOf(stairs), 2u);
    EXPECT_EQ(site.store.PlaceOf(dock), std::nullopt);
    EXPECT_EQ(site.store.Selected(), -1); // the selection was filtered out
    EXPECT_LT(site.store.ContentHeight(), allHeight);
    // Hit tests and drawing see only the tiles shown.
    EXPECT_EQ(site.store.HitTest(20, TileStore::Margin + 2 * TileStore::RowHeight + 5), stairs);
    EXPECT_EQ(site.store.HitTest(20, TileStore::Margin + 3 * TileStore::RowHeight + 5),
              std::nullopt);
    EXPECT_EQ(site.store.TilesMeeting(0, 10000, 15).size(), 3u);

    // A shown tile that goes leaves the filter; a new one waits to be named.
    site.store.RemoveCamera(lobby);
    site.store.AddCamera("Lobby north", Slots("10.0.0.7"), "");
    EXPECT_EQ(site.store.ShownSize(), 2u);
    EXPECT_EQ(site.store.ShownInOrder().front().first, *site.store.IdAt(0));
    EXPECT_EQ(site.store.ShownInOrder().back().first, stairs);

    site.store.ShowOnly(std::nullopt);
    EXPECT_EQ(site.store.ShownSize(), 5u);
    EXPECT_EQ(site.store.ContentHeight(), allHeight);
    EXPECT_EQ(site.store.PlaceOf(dock), 0u);
}

} // namespace

namespace {

// What a row shows, but the age, which the window works out when it draws.
std::string Shown(const TableCamera& row)
{
    wxString text = row.name + "|" + row.location + "|" + row.addresses[0] + "|" + row.addresses[1]
        + "|" + row.serial + "|" + row.card + "|" + row.note;
    return text.utf8_string() + "|" + std::to_string(row.tileId);
}

// What the tiles and the registry's records give, but the latest answer.
std::string FromTheTiles(const TableCamera& row)
{
    wxString text = row.name + "|" + row.location + "|" + row.addresses[0] + "|" + row.addresses[1]
        + "|" + row.serial + "|" + row.note;
    return text.utf8_string();
}

std::string All(const TableCamera& row)
{
    return Shown(row) + "|" + std::to_string(row.lastSeen);
}

// The rows as a control would hold them after hearing only the steps:
// a row it was not told of keeps what it showed.
struct Control {
    std::vector<std::optional<std::string>> rows; // none: read again

    void Hear(const RowEdits& edits, const TableRows& now)
    {
        if (edits.all)
            rows.assign(now.Size(), std::nullopt);
        for (const RowEdit& step : edits.steps) {
            ASSERT_TRUE(step.row < rows.size()
                        || (step.kind == RowEdit::Inserted && step.row == rows.size()));
            const auto at = rows.begin() + static_cast<std::ptrdiff_t>(step.row);
            if (step.kind == RowEdit::Deleted)
                rows.erase(at);
            else if (step.kind == RowEdit::Inserted)
                rows.insert(at, std::nullopt);
            else
                *at = std::nullopt;
        }
        ASSERT_EQ(rows.size(), now.Size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]) {
                ASSERT_EQ(*rows[i], Shown(now.Row(i))) << "row " << i << " was not told of";
            }
            rows[i] = Shown(now.Row(i));
        }
    }
};

std::string Answer(const std::string& serial, const std::string& name,
                   const std::string& location, const std::string& ip)
{
    return "{\"ip\":\"" + ip + "\",\"Name\":\"" + name + "\",\"Location\":\"" + location
        + "\",\"serial\":\"" + serial + "\"}";
}

class TableRowsWalk : public FakeClockTest {};

// A seeded walk of answers, renames, second addresses, racks that come,
// change or expire at once, sorts, filters and problems. After every step
// the rows followed step by step are the rows a rebuild from every camera
// gives (the latest answers once the second moved on), and the steps told
// to the control account for every row that changed.
TEST_F(TableRowsWalk, FollowingGivesTheRowsOfARebuild)
{
    std::mt19937 random(2207);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    // Few names and places, so that ties are broken by the tiles' order.
    const std::vector<std::string> names = {"Lobby", "Dock", "Gate", "lobby", "Roof", "B"};
    const std::vector<std::string> places = {"", "Yard", "LOBBY", "Top"};
    const std::vector<std::string> filters = {"", "lob", "10.0.0.1", "kv-1", "b", "zzz"};
    const NetworkCard cards[2] = {{"eth0", 0, 0, 0, 0}, {"eth1", 0, 0, 0, 0}};

    CameraListModel tiles({[] {}, [](std::int32_t) {}});
    CameraRegistry registry;
    std::vector<CameraProblems> problems;
    TableRows rows;
    Control control;
    std::optional<TableColumn> column;
    bool ascending = true;
    std::string typed;
    std::int64_t second = FakeClock::now;
    const auto Arrange = [&](TableRows& other) {
        other.Filter(CameraFilter(wxString::FromUTF8(typed)));
        if (column)
            other.SortBy(*column, ascending);
    };

    for (int step = 0; step < 1500; ++step) {
        const std::string serial = "KV-" + std::to_string(pick(120));
        const std::string ip = "10.0.0." + std::to_string(pick(30) + 1);
        const NetworkCard* card = pick(4) == 0 ? nullptr : &cards[pick(2)];
        switch (pick(11)) {
        case 0:
        case 1:
        case 2: { // an answer: new, the same again, or a new name or place
            const std::string datagram =
                Answer(serial, names[pick(names.size())], places[pick(places.size())], ip);
            registry.OnResponse(datagram.data(), datagram.size(), tiles, card);
            break;
        }
        case 3: // every camera answers again, some on another card
            for (const CameraSnapshot& camera : registry.Snapshot()) {
                if (pick(2) == 0 || camera.slots[0].address.empty())
                    continue;
                const std::string datagram = Answer(camera.serial, camera.name, camera.location,
                                                    camera.slots[0].address);
                registry.OnResponse(datagram.data(), datagram.size(), tiles, card);
            }
            break;
        case 4: // time passes; cameras and addresses expire, a rack at once
            FakeClock::now += static_cast<std::int64_t>(pick(4) == 0 ? 25 : pick(12));
            registry.OnTimer(tiles);
            break;
        case 5:
            column = static_cast<TableColumn>(pick(TableColumnCount + 1) % TableColumnCount);
            ascending = pick(2) == 0;
            rows.SortBy(*column, ascending);
            break;
        case 6:
            typed = filters[pick(filters.size())];
            rows.Filter(CameraFilter(wxString::FromUTF8(typed)));
            break;
        case 7: { // problems come and go for a few cameras
            problems.clear();
            for (const CameraSnapshot& camera : registry.Snapshot()) {
                if (pick(6) != 0 || camera.slots[0].address.empty())
                    continue;
                ProblemAt at;
                at.problem = pick(2) ? CameraProblem::LinkLocal : CameraProblem::OtherSubnet;
                at.address = camera.slots[0].address;
                problems.push_back({camera.serial, {at}});
            }
            break;
        }
        case 8: // a rack powers up, or is renamed
            for (int i = 0; i < 40; ++i) {
                const std::string datagram =
                    Answer("KV-" + std::to_string(pick(120)), names[pick(names.size())],
                           places[pick(places.size())], "10.0.1." + std::to_string(pick(200)));
                registry.OnResponse(datagram.data(), datagram.size(), tiles, card);
            }
            break;
        default:
            FakeClock::now += 1;
            break;
        }
        rows.Follow(tiles, registry, problems);

        // The rows are in the order and under the filter their own values give.
        TableRows own;
        own.Take(rows.Cameras());
        Arrange(own);
        ASSERT_EQ(rows.Size(), own.Size()) << "step " << step;
        for (std::size_t i = 0; i < rows.Size(); ++i) {
            ASSERT_EQ(All(rows.Row(i)), All(own.Row(i))) << "step " << step << ", row " << i;
            ASSERT_EQ(rows.RowOf(rows.Row(i).tileId), i);
        }
        ASSERT_EQ(rows.ShownTiles(), own.ShownTiles()) << "step " << step;

        // And those values are the cameras' own: all of them once the
        // second moved on, but the latest answers within the second.
        TableRows rebuilt;
        rebuilt.Take(TableCameras(tiles.InOrder(), registry.Snapshot(), problems));
        Arrange(rebuilt);
        ASSERT_EQ(rows.ShownTiles(), rebuilt.ShownTiles()) << "step " << step;
        std::map<std::int32_t, std::string> held, made;
        for (const TableCamera& camera : rows.Cameras())
            held[camera.tileId] = FromTheTiles(camera);
        for (const TableCamera& camera : rebuilt.Cameras())
            made[camera.tileId] = FromTheTiles(camera);
        ASSERT_EQ(held, made) << "step " << step;
        if (FakeClock::now != second) {
            second = FakeClock::now;
            for (std::size_t i = 0; i < rows.Size(); ++i)
                ASSERT_EQ(All(rows.Row(i)), All(rebuilt.Row(i)))
                    << "step " << step << ", row " << i;
        }
        control.Hear(rows.TakeEdits(), rows);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(registry.Size(), 0u);
}

} // namespace
