#include "tiles/table_order.h"

#include "base/untrusted_text.h"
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

namespace {

// The code point at text[at] (a surrogate pair where wchar_t is 16 bits);
// at moves past it.
char32_t NextCodePoint(const wxString& text, std::size_t& at)
{
    const char32_t c = static_cast<char32_t>(text[at++].GetValue());
    if (c >= 0xD800 && c < 0xDC00 && at < text.length()) {
        const char32_t low = static_cast<char32_t>(text[at].GetValue());
        if (low >= 0xDC00 && low < 0xE000) {
            ++at;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c;
}

// Letters of right-to-left scripts, and the marks that set a direction or
// an embedding: any of them can move what a cell shows.
bool TurnsDirection(char32_t c)
{
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF)
        || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF)
        || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

bool BreaksLine(char32_t c)
{
    return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

// Scripts whose spacing vowel signs join the letter before them; in them
// only a cut before an ASCII character is sure to fall between clusters.
bool HasSpacingMarks(char32_t c)
{
    return (c >= 0x0900 && c <= 0x0DFF) || (c >= 0x0F00 && c <= 0x109F)
        || (c >= 0x1780 && c <= 0x17FF) || (c >= 0x1A00 && c <= 0x1CFF)
        || (c >= 0xA800 && c <= 0xABFF) || (c >= 0x11000 && c <= 0x11FFF)
        || (c >= 0x16F00 && c <= 0x16F9F) || (c >= 0x1D165 && c <= 0x1D16D);
}

// Whether a cluster begins at c, given the code point before it: not a
// mark or joiner, not what a joiner joins, not a skin tone, not the second
// half of a flag (pairedFlag: the flag letters before c pair up).
bool BeginsCluster(char32_t c, char32_t before, bool pairedFlag)
{
    if (c >= 0x20 && c < 0x7F)
        return before != 0x200D;
    if (CodePointWidth(c) == 0 || HasSpacingMarks(c) || before == 0x200D)
        return false;
    if (c >= 0x1F3FB && c <= 0x1F3FF)
        return false;
    if (c >= 0x1F1E6 && c <= 0x1F1FF)
        return pairedFlag;
    return true;
}

} // namespace

wxString TableCellShown(const wxString& text, std::size_t reach)
{
    // Fewer code units than pixels: nothing to cut.
    if (reach == 0 || text.length() <= reach)
        return text;
    std::size_t at = 0;
    std::size_t printed = 0;
    std::size_t cut = text.length();
    char32_t before = 0;
    std::size_t flags = 0; // flag letters just before
    while (at < text.length()) {
        const std::size_t start = at;
        const char32_t c = NextCodePoint(text, at);
        if (TurnsDirection(c) || BreaksLine(c))
            return text;
        if (cut == text.length() && printed >= reach && BeginsCluster(c, before, flags % 2 == 0))
            cut = start;
        if (CodePointWidth(c) > 0)
            ++printed;
        flags = c >= 0x1F1E6 && c <= 0x1F1FF ? flags + 1 : 0;
        before = c;
    }
    return cut < text.length() ? text.Left(cut) : text;
}
