#include "ui/tile_painter.h"

#include "ui/panel_style.h"

#include <wx/dc.h>

void DrawTiles(wxDC& dc, const std::vector<std::pair<std::int32_t, Tile>>& tiles)
{
    dc.SetTextForeground(PanelStyle::LabelColour);
    for (const auto& entry : tiles) {
        const Tile& tile = entry.second;
        const wxColour& colour =
            tile.selected ? PanelStyle::SelectedTileColour : PanelStyle::TileColour;
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
        const TileRect& box = tile.rect;
        dc.DrawRoundedRectangle(wxRect(box.x, box.y, box.width, box.height),
                                PanelStyle::CornerRadius);
        // Not clipped: a long label runs on past the tile's edge.
        dc.DrawText(TileLabel(tile), tile.rect.x + PanelStyle::LabelInset,
                    tile.rect.y + PanelStyle::LabelInset);
    }
}
