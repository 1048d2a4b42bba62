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
    const std::vector<TableCamera> rows = {Row("b", "10.0.0.1", 1, 100), Row("a", "10.0.0.1", 2, 9),
                                           Row("a", "10.0.0.1", 3, 100), Row("c", "", 4, 50)};
    EXPECT_EQ(Sorted(rows, TableColumn::Name, true), (std::vector<wxString>{"a", "a", "b", "c"}));
    EXPECT_EQ(Sorted(rows, TableColumn::Address, true), (std::vector<wxString>{"a", "a", "b", "c"}));
    // Newest answer first (the smallest age), equal ages in the tiles' order.
    EXPECT_EQ(Sorted(rows, TableColumn::LastSeen, true), (std::vector<wxString>{"a", "b", "c", "a"}));
    EXPECT_EQ(TableCellText(rows[1], TableColumn::LastSeen, 12), "3");
    EXPECT_EQ(TableCellText(rows[1], TableColumn::LastSeen, -1), "");
    EXPECT_STREQ(TableColumnTitle(TableColumn::Address2), "Address 2");
}

TEST(CameraFilterTest, AnyFieldCaseInsensitivelyAsUnicode)
{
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
