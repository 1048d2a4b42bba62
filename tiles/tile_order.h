#pragma once

#include <wx/string.h>

#include <cstdint>

// What the camera list is ordered by, wherever it is shown: the window's
// tiles and every listing of the same cameras.
struct TileOrderKey {
    const wxString& name;
    const wxString& location;
    // Tile ids count up as cameras come, so the smaller id came first.
    std::int32_t id;
};

// By name, then location, each compared code unit by code unit as the
// toolkit compares strings, then the camera that came first.
bool TileOrderLess(const TileOrderKey& a, const TileOrderKey& b);
