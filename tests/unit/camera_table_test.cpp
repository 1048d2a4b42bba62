/*
 * Checks how the camera list becomes a tab-separated table. CameraTableRows joins the tiles of a
 * TileStore with camera snapshots by tile id, CameraTableText writes the header and one line per
 * row, and TableCell cleans a single field so that it can neither break the layout nor start a
 * formula.
 */
#include "tiles/camera_table.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct CellCase {
    const char* what;
    const wchar_t* text;
    const wchar_t* cell;
};

std::ostream& operator<<(std::ostream& out, const CellCase& c)
{
    return out << c.what;
}

class TableCellTest : public testing::TestWithParam<CellCase> {};

// Compares as wxString, so non-ASCII cells are matched by character and not by encoded bytes.
TEST_P(TableCellTest, NeitherSplitsARowNorRunsAsAFormula)
{
    const CellCase& c = GetParam();
    EXPECT_EQ(TableCell(c.text), wxString(c.cell));
}

// Each break character becomes one space, so CR LF gives two. A quote is put in front when the
// cleaned text starts with =, +, - or @. Breaks go first: "\n=1" turns into " =1", which starts
// with a space and gets no quote.
const CellCase Cells[] = {
    {"plain", L"Lobby", L"Lobby"},
    {"empty", L"", L""},
    {"tab", L"a\tb", L"a b"},
    {"line feed", L"a\nb", L"a b"},
    {"CR LF is two spaces", L"a\r\nb", L"a  b"},
    {"vertical tab and form feed", L"a\vb\fc", L"a b c"},
    {"Unicode line and paragraph separators", L"a\u2028b\u2029c\u0085d", L"a b c d"},
    {"formula", L"=HYPERLINK(\"x\")", L"'=HYPERLINK(\"x\")"},
    {"plus", L"+1", L"'+1"},
    {"minus", L"-1", L"'-1"},
    {"at", L"@SUM(A1)", L"'@SUM(A1)"},
    {"formula sign later is kept", L"a=b", L"a=b"},
    {"a break before the sign becomes a space first", L"\n=1", L" =1"},
    {"a quote already there", L"'x", L"'x"},
    {"non-ASCII", L"K\u00fcche", L"K\u00fcche"},
};

INSTANTIATE_TEST_SUITE_P(Fields, TableCellTest, testing::ValuesIn(Cells));

TEST(CameraTable, HeaderThenOneLinePerRow)
{
    // With no rows the header line is still written.
    EXPECT_EQ(CameraTableText({}), "Name\tLocation\tAddress\tAddress 2\tSerial\n");
    const std::vector<CameraTableRow> rows = {
        {"Door", "Hall\tEast", "10.1.2.3", "", "KV-1"},
        {"=cmd", "Yard", "10.1.2.4", "192.168.0.4", "@KV-2"},
    };
    // Fields pass through the cell rules, so the tab in "Hall\tEast" cannot add a column. An empty
    // second address keeps its place as two tabs in a row.
    EXPECT_EQ(CameraTableText(rows),
              "Name\tLocation\tAddress\tAddress 2\tSerial\n"
              "Door\tHall East\t10.1.2.3\t\tKV-1\n"
              "'=cmd\tYard\t10.1.2.4\t192.168.0.4\t'@KV-2\n");
}

AddressSlots Slots(const char* first, const char* second)
{
    AddressSlots slots;
    slots[0].address = first;
    slots[1].address = second;
    return slots;
}

TEST(CameraTable, RowsFollowTheTilesAndTakeTheSerialByTile)
{
    // The tiles are added as B, A, C but expected as A, B, C: rows take the order of InOrder(),
    // not the order of adding.
    TileStore store;
    const std::int32_t b = store.AddCamera("B", Slots("", "10.0.0.2"), "Hall");
    const std::int32_t a = store.AddCamera("A", Slots("10.0.0.1", "10.0.9.1"), "Yard");
    const std::int32_t c = store.AddCamera("C", Slots("10.0.0.3", ""), "Gone");

    // Listed in another order than the rows, and without C, so matching by position would give
    // wrong serials.
    std::vector<CameraSnapshot> cameras(2);
    cameras[0].serial = "KV-B";
    cameras[0].tileId = b;
    cameras[1].serial = "KV-\xc3\xa4"; // UTF-8 from the network
    cameras[1].tileId = a;

    const std::vector<CameraTableRow> rows = CameraTableRows(store.InOrder(), cameras);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "A");
    EXPECT_EQ(rows[0].location, "Yard");
    EXPECT_EQ(rows[0].address, "10.0.0.1");
    EXPECT_EQ(rows[0].address2, "10.0.9.1");
    EXPECT_EQ(rows[0].serial, wxString(L"KV-\u00e4"));
    // Only the second slot set: it is the address the tile shows first.
    EXPECT_EQ(rows[1].name, "B");
    EXPECT_EQ(rows[1].address, "10.0.0.2");
    EXPECT_EQ(rows[1].address2, "");
    EXPECT_EQ(rows[1].serial, "KV-B");
    // The registry dropped this camera since the tiles were read.
    EXPECT_EQ(rows[2].name, "C");
    EXPECT_EQ(rows[2].serial, "");
    (void)c;
}

} // namespace
