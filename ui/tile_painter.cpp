#include "tile_painter.h"

#include "panel_style.h"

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
        dc.DrawRoundedRectangle(tile.rect, PanelStyle::CornerRadius);
        // Not clipped: a long label runs on past the tile's edge.
        dc.DrawText(TileLabel(tile), tile.rect.x + PanelStyle::LabelInset,
                    tile.rect.y + PanelStyle::LabelInset);
    }
}
