#pragma once

#include "tiles/tile_store.h"
#include "ui/text_layout.h"

#include <wx/font.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class wxDC;

// The labels of the tiles lately drawn, laid out as far as they can be
// seen (DrawnLabel), by the stamp of their text. Everything goes when the
// font, the scale or the width the labels were cut for changes. Those of
// the latest paint are always kept (a window of 60,000-byte right-to-left
// texts holds about 30 MB of layout); of the others, the most lately
// drawn, up to a budget.
class LabelCache {
public:
    static constexpr std::size_t BudgetBytes = 16 << 20;

    // Starts a paint in dc.
    void BeginPaint(wxDC& dc);
    // The tile's label drawn at x, laid out now if it is not kept.
    const TextLayout& Get(wxDC& dc, const Tile& tile, int x);
    // Drops what the budget leaves no room for.
    void EndPaint();

    std::size_t Size() const { return labels.size(); }
    std::size_t Bytes() const { return bytes; }

private:
    struct Kept {
        TextLayout layout;
        int x;
        std::uint64_t paint;
    };

    std::unordered_map<std::uint64_t, Kept> labels;
    std::size_t bytes = 0;
    std::uint64_t paint = 0;
    wxFont font;
    double scale = 0;
    int right = 0;
};
