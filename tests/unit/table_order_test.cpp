/*
 * Checks how the camera table orders its rows, words its cells, filters cameras and shortens long
 * text. The order tests build rows, sort them by TableLess and compare the names in sequence, so a
 * row's name is its label in the expected lists. The filter test runs one camera's fields against
 * many filters. The cut tests feed generated text to TableCellShown and expect either a prefix
 * that ends between whole characters or the text unchanged.
 */
#include "tiles/camera_filter.h"
#include "tiles/table_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TableCamera Row(const char* name, const char* address, std::int32_t id, std::int64_t seen = 0)
{
    TableCamera camera;
    camera.name = wxString::FromUTF8(name);
    camera.addresses[0] = address;
    camera.serial = wxString::Format("KV-%d", id);
    camera.lastSeen = seen;
    camera.tileId = id;
    return camera;
}

// The names of the rows sorted by column.
std::vector<wxString> Sorted(std::vector<TableCamera> rows, TableColumn column, bool ascending)
{
    // std::sort does not keep equal rows in their input order, so a fixed result for ties has to
    // come from TableLess itself.
    std::sort(rows.begin(), rows.end(), [&](const TableCamera& a, const TableCamera& b) {
        return TableLess(a, b, column, ascending);
    });
    std::vector<wxString> names;
    for (const TableCamera& row : rows)
        names.push_back(row.name);
    return names;
}

TEST(TableOrderTest, AddressesSortAsNumbers)
{
    const std::vector<TableCamera> rows = {
        Row("d", "10.0.0.100", 1), Row("b", "10.0.0.10", 2), Row("a", "10.0.0.2", 3),
        Row("e", "", 4),           Row("c", "10.0.0.10:8080", 5), Row("f", "camera", 6),
        Row("g", "9.255.255.255", 7)};
    EXPECT_EQ(Sorted(rows, TableColumn::Address, true),
              (std::vector<wxString>{"g", "a", "b", "c", "d", "f", "e"}));
    EXPECT_EQ(Sorted(rows, TableColumn::Address, false),
              (std::vector<wxString>{"e", "f", "d", "c", "b", "a", "g"}));
    EXPECT_LT(CompareAddresses("10.0.0.94", "10.0.0.115"), 0);
    EXPECT_EQ(CompareAddresses("10.0.0.9", "10.0.0.9"), 0);
    EXPECT_GT(CompareAddresses("300.0.0.1", "10.0.0.1"), 0); // not an address: after
}

TEST(TableOrderTest, TiesKeepTheTilesOrderAndAgesSortAsNumbers)
{
    // Equal keys fall back to the name here, not to the input order or the id: b has id 1 and the
    // same age as the a with id 3, yet comes after it.
    const std::vector<TableCamera> rows = {Row("b", "10.0.0.1", 1, 100), Row("a", "10.0.0.1", 2, 9),
                                           Row("a", "10.0.0.1", 3, 100), Row("c", "", 4, 50)};
    EXPECT_EQ(Sorted(rows, TableColumn::Name, true), (std::vector<wxString>{"a", "a", "b", "c"}));
    EXPECT_EQ(Sorted(rows, TableColumn::Address, true), (std::vector<wxString>{"a", "a", "b", "c"}));
    // Newest answer first (the smallest age), equal ages in the tiles' order.
    EXPECT_EQ(Sorted(rows, TableColumn::LastSeen, true), (std::vector<wxString>{"a", "b", "c", "a"}));
    // The age is the given time less the last answer: 12 - 9 = 3. A time of -1, before that
    // answer, leaves the cell blank.
    EXPECT_EQ(TableCellText(rows[1], TableColumn::LastSeen, 12), "3");
    EXPECT_EQ(TableCellText(rows[1], TableColumn::LastSeen, -1), "");
    EXPECT_STREQ(TableColumnTitle(TableColumn::Address2), "Address 2");
}

TEST(CameraFilterTest, AnyFieldCaseInsensitivelyAsUnicode)
{
    // One field is enough for a match, and a part of it will do: 168.0 is found in the second
    // address, kv-007 in the serial KV-0077. An empty filter matches.
    const std::array<wxString, 2> addresses = {"10.1.2.3", "192.168.0.4"};
    struct Case {
        const char* filter;
        bool matches;
    };
    for (const Case& c : std::vector<Case>{{"", true},
                                           {"lob", true},
                                           {"LOBBY", true},
                                           {"gäRTEN", true},
                                           {"ÉCOLE", true},
                                           {"ŁÓDŹ", true},
                                           {"СКЛАД", true},
                                           {"ΑΥΛΉ", true},
                                           {"168.0", true},
                                           {"kv-007", true},
                                           {"parking", false},
                                           {"10.1.2.4", false}}) {
        const CameraFilter filter(wxString::FromUTF8(c.filter));
        EXPECT_EQ(filter.Matches(wxString::FromUTF8("Gärten école łódź склад αυλή"), "Main Lobby", addresses,
                                 "KV-0077"),
                  c.matches)
            << c.filter;
    }
}

} // namespace

namespace {

wxString Repeat(const wchar_t* piece, int times)
{
    wxString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct CutCase {
    const char* what;
    wxString text;
    bool cut; // else handed whole
    // When cut: the first code unit the cut leaves out, and the printed
    // characters the cut text keeps at least.
    wchar_t next;
    std::size_t printed;
};

} // namespace

TEST(TableOrderTest, CellTextIsCutOnlyWhereItsStartIsAllACellShows)
{
    constexpr std::size_t reach = 100;
    const CutCase cases[] = {
        {"short", Repeat(L"a", 100), false, 0, 0},
        {"long", Repeat(L"ab", 300), true, L'a', 100},
        // The accent is a mark of the letter before it.
        {"combining marks", Repeat(L"e\u0301\u0302", 200), true, L'e', 100},
        // Zero-width spaces fill no pixel.
        {"zero width", Repeat(L"\u200B", 400) + Repeat(L"x", 200), true, L'x', 100},
        {"vowel signs cut only before a space", Repeat(L"\u0915\u093E\u0930", 50) + L" tail", true,
         L' ', 100},
        {"vowel signs and no space", Repeat(L"\u0915\u093E\u0930", 100), false, 0, 0},
        {"right to left", Repeat(L"\u05E9\u05DC\u05D5\u05DD ", 100), false, 0, 0},
        {"left to right ending right to left", Repeat(L"ab", 300) + L"\u05E9", false, 0, 0},
        {"an isolate", L"\u2067" + Repeat(L"ab", 300), false, 0, 0},
        {"two lines", Repeat(L"ab", 300) + L"\nb", false, 0, 0},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString shown = TableCellShown(c.text, reach);
        if (!c.cut) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        ASSERT_LT(shown.length(), c.text.length());
        EXPECT_TRUE(c.text.StartsWith(shown));
        EXPECT_EQ(c.text[shown.length()], c.next);
        std::size_t printed = 0;
        // Leaves out the three code points in these cases that take no room of their own, so 400
        // zero-width spaces count for nothing and 100 x must still follow them.
        for (const wxUniChar u : shown)
            printed += u.GetValue() != 0x200B && u.GetValue() != 0x0301 && u.GetValue() != 0x0302;
        EXPECT_GE(printed, c.printed);
    }
}

TEST(TableOrderTest, CellTextCutKeepsWholeClustersOfPictures)
{
    // A joined family and a flag end whole: what follows the cut begins
    // with the family's first person or the flag's first letter.
    const wxString family = L"\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const wxString families = Repeat(family.wc_str(), 100);
    const wxString cutFamilies = TableCellShown(families, 100);
    ASSERT_LT(cutFamilies.length(), families.length());
    // Measured in family.length() because the length differs by platform: 5 units with a 32-bit
    // wchar_t, 8 with a 16-bit one, where each person takes a surrogate pair.
    EXPECT_EQ(cutFamilies.length() % family.length(), 0u);

    const wxString flag = L"\U0001F1E9\U0001F1EA";
    const wxString flags = Repeat(flag.wc_str(), 100);
    // An odd reach falls inside a flag, which has an even number of units, so a cut made exactly
    // there would split one.
    const wxString cutFlags = TableCellShown(flags, 101);
    ASSERT_LT(cutFlags.length(), flags.length());
    EXPECT_EQ(cutFlags.length() % flag.length(), 0u);
}
