#include "tiles/table_order.h"

#include "tiles/tile_order.h"

#include <optional>
#include <utility>

namespace {

// Address and port as one number; none for text that is not
// "a.b.c.d" or "a.b.c.d:port".
std::optional<std::uint64_t> AddressKey(const wxString& text)
{
    unsigned long parts[5] = {0, 0, 0, 0, 0};
    int part = 0;
    bool digit = false;
    for (const wxUniChar c : text) {
        const wxUniChar::value_type v = c.GetValue();
        if (v >= '0' && v <= '9') {
            parts[part] = parts[part] * 10 + (v - '0');
            if (parts[part] > 65535)
                return std::nullopt;
            digit = true;
        } else if ((v == '.' && part < 3) || (v == ':' && part == 3)) {
            if (!digit)
                return std::nullopt;
            ++part;
            digit = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digit || part < 3)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (parts[i] > 255)
            return std::nullopt;
    const std::uint64_t address = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    return (address << 16) | parts[4];
}

bool TileLess(const TableCamera& a, const TableCamera& b)
{
    return TileOrderLess({a.name, a.location, a.tileId}, {b.name, b.location, b.tileId});
}

// The column alone: negative, zero (a tie) or positive.
int CompareColumn(const TableCamera& a, const TableCamera& b, TableColumn column)
{
    switch (column) {
    case TableColumn::Name:
        return 0; // the tiles' order is by name already
    case TableColumn::Location:
        return a.location.compare(b.location);
    case TableColumn::Address:
        return CompareAddresses(a.addresses[0], b.addresses[0]);
    case TableColumn::Address2:
        return CompareAddresses(a.addresses[1], b.addresses[1]);
    case TableColumn::Serial:
        return a.serial.compare(b.serial);
    case TableColumn::LastSeen:
        // Seconds since: the latest answer sorts first, as the smallest age.
        return a.lastSeen == b.lastSeen ? 0 : a.lastSeen > b.lastSeen ? -1 : 1;
    case TableColumn::Card:
        return a.card.compare(b.card);
    case TableColumn::Note:
        return a.note.compare(b.note);
    }
    return 0;
}

} // namespace

const char* TableColumnTitle(TableColumn column)
{
    static const char* const titles[TableColumnCount] = {
        "Name", "Location", "Address", "Address 2", "Serial", "Last Seen", "Card", "Note"};
    return titles[static_cast<int>(column)];
}

wxString TableCellText(const TableCamera& camera, TableColumn column, std::int64_t now)
{
    switch (column) {
    case TableColumn::Name: return camera.name;
    case TableColumn::Location: return camera.location;
    case TableColumn::Address: return camera.addresses[0];
    case TableColumn::Address2: return camera.addresses[1];
    case TableColumn::Serial: return camera.serial;
    case TableColumn::LastSeen:
        if (camera.lastSeen < 0 || now < 0)
            return wxString();
        return wxString::Format("%lld", static_cast<long long>(
                                            now > camera.lastSeen ? now - camera.lastSeen : 0));
    case TableColumn::Card: return camera.card;
    case TableColumn::Note: return camera.note;
    }
    return wxString();
}

int CompareAddresses(const wxString& a, const wxString& b)
{
    if (a.empty() || b.empty())
        return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
    const std::optional<std::uint64_t> ka = AddressKey(a);
    const std::optional<std::uint64_t> kb = AddressKey(b);
    if (ka && kb)
        return *ka == *kb ? 0 : *ka < *kb ? -1 : 1;
    if (ka || kb)
        return ka ? -1 : 1;
    return a.compare(b);
}

bool TableLess(const TableCamera& a, const TableCamera& b, TableColumn column, bool ascending)
{
    const TableCamera& first = ascending ? a : b;
    const TableCamera& second = ascending ? b : a;
    if (const int c = CompareColumn(first, second, column))
        return c < 0;
    return TileLess(first, second);
}
