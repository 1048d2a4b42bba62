#pragma once

#include "tiles/tile_store.h"
#include "ui/label_cache.h"

#include <cstdint>
#include <utility>
#include <vector>

class wxDC;

// Draws tiles, keeping the labels it laid out until their text changes.
// Interface thread only.
class TilePainter {
public:
    // The given tiles at their content positions, in the given order.
    void DrawTiles(wxDC& dc, const std::vector<std::pair<std::int32_t, Tile>>& tiles);

    const LabelCache& Labels() const { return labels; }

private:
    LabelCache labels;
};

// A small warning triangle in the top-right corner inside the tile, over
// whatever is drawn there.
void DrawProblemMark(wxDC& dc, const TileRect& box);
