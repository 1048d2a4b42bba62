#pragma once

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The columns of the table view and how each sorts: addresses and ages as
// numbers (10.0.0.2 before 10.0.0.10 before 10.0.0.100), names and
// locations as the tiles compare them, and every tie by the tiles' order,
// so that equal cells keep the order the tiles show.
enum class TableColumn { Name, Location, Address, Address2, Serial, LastSeen, Card, Note };
inline constexpr int TableColumnCount = 8;

struct TableCamera {
    wxString name;
    wxString location;
    std::array<wxString, 2> addresses; // as the tile shows them
    wxString serial;
    std::int64_t lastSeen = -1; // the latest answer of either address; -1: none
    wxString card;
    wxString note;
    std::int32_t tileId = -1;
    // The serial and the card's name as received: how the registry knows them.
    std::string serialBytes;
    std::string cardBytes;
};

// The header's words: "Name", "Location", "Address", "Address 2",
// "Serial", "Last Seen", "Card", "Note".
const char* TableColumnTitle(TableColumn column);

// A cell as the table shows it at second now; Last Seen is the seconds
// since the latest answer.
wxString TableCellText(const TableCamera& camera, TableColumn column, std::int64_t now);

// A cell's text as the control is handed it. A cell shows a one-line,
// left-to-right text from its start and clips it at its edge, so a text of
// more printed characters than reach (the pixels a cell can ever be wide;
// each such character takes at least one) is cut after them, before the
// next character that begins a cluster. Right-to-left or bidirectional
// text, text of several lines, and text with no such place stay whole: the
// part they show is not their start.
wxString TableCellShown(const wxString& text, std::size_t reach);

// Strict weak order of the rows for a column; descending reverses it whole.
bool TableLess(const TableCamera& a, const TableCamera& b, TableColumn column, bool ascending);

// Addresses as numbers, then port: plain IPv4 text first, other text after
// it by code unit, an empty cell last. Negative, zero or positive.
int CompareAddresses(const wxString& a, const wxString& b);
