#pragma once

#include "registry/camera_registry.h"
#include "tiles/tile_store.h"

#include <wx/string.h>

#include <cstdint>
#include <utility>
#include <vector>

// What "Copy All Cameras" puts on the clipboard: a header line, then one
// line per camera in display order, fields separated by tabs.
struct CameraTableRow {
    wxString name;
    wxString location;
    wxString address;
    wxString address2;
    wxString serial;
};

// One field as a spreadsheet should take it: tabs and line breaks become
// spaces, and a field that begins with =, +, - or @ gets a leading single
// quote, so that it is never run as a formula.
wxString TableCell(const wxString& text);

// "Name\tLocation\tAddress\tAddress 2\tSerial", then the rows; every line
// ends with a line feed.
wxString CameraTableText(const std::vector<CameraTableRow>& rows);

// The rows of the tiles, in the order given, each with the serial of its
// camera in the registry's snapshot (empty if the registry no longer holds
// it). Address is the first address the tile shows, Address 2 the other.
std::vector<CameraTableRow> CameraTableRows(
    const std::vector<std::pair<std::int32_t, Tile>>& tiles,
    const std::vector<CameraSnapshot>& cameras);
