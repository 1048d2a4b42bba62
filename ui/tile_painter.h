#pragma once

#include "tiles/tile_store.h"

#include <cstdint>
#include <utility>
#include <vector>

class wxDC;

// Draws the given tiles at their content positions, in the given order.
void DrawTiles(wxDC& dc, const std::vector<std::pair<std::int32_t, Tile>>& tiles);

// A small warning triangle in the top-right corner inside the tile, over
// whatever is drawn there.
void DrawProblemMark(wxDC& dc, const TileRect& box);
