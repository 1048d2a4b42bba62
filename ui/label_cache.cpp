/*
 * Keeps laid-out labels between paints, so that text drawn again at the same x costs only a
 * lookup. BeginPaint numbers the paint and empties the cache if the layouts no longer fit dc. Get
 * marks each label it returns with that number, by which EndPaint tells which ones it may drop.
 */
#include "ui/label_cache.h"

#include "ui/drawn_label.h"

#include <wx/dc.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

void LabelCache::BeginPaint(wxDC& dc)
{
    ++paint;
    const int edge = dc.DeviceToLogicalX(dc.GetSize().x);
    const double contentScale = dc.GetContentScaleFactor();
    if (dc.GetFont() != font || contentScale != scale || edge != right) {
        labels.clear();
        bytes = 0;
        font = dc.GetFont();
        scale = contentScale;
        right = edge;
    }
}

const TextLayout& LabelCache::Get(wxDC& dc, const Tile& tile, int x)
{
    auto found = labels.find(tile.TextStamp());
    // Where the text is cut depends on x, so a layout made for another x is replaced.
    if (found != labels.end() && found->second.x != x) {
        bytes -= found->second.layout.Bytes();
        labels.erase(found);
        found = labels.end();
    }
    if (found == labels.end()) {
        std::array<wxString, 2> links;
        const wxString drawn = DrawnLabel(dc, TileLabelLines(tile, links), x);
        found = labels.emplace(tile.TextStamp(), Kept{TextLayout(dc, drawn), x, paint}).first;
        bytes += found->second.layout.Bytes();
    }
    found->second.paint = paint;
    return found->second.layout;
}

void LabelCache::EndPaint()
{
    if (bytes <= BudgetBytes)
        return;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> older; // last paint, stamp
    for (const auto& [stamp, kept] : labels) {
        if (kept.paint != paint)
            older.emplace_back(kept.paint, stamp);
    }
    // Longest undrawn first: in paint 9, labels last drawn in paint 5 go before those of 7, which
    // stay once the total fits.
    std::sort(older.begin(), older.end());
    for (const auto& entry : older) {
        if (bytes <= BudgetBytes)
            break;
        const auto found = labels.find(entry.second);
        bytes -= found->second.layout.Bytes();
        labels.erase(found);
    }
}
