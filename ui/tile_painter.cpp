/*
 * Paints tiles as filled rounded boxes with their labels, and separately a warning mark. Each box
 * goes down before its label, and a later tile covers an earlier one where they overlap. Labels
 * come from a cache that outlives the paint, asked between BeginPaint and EndPaint. The mark must
 * follow its tile, whose box would otherwise hide it.
 */
#include "ui/tile_painter.h"

#include "ui/panel_style.h"

#include <wx/dc.h>
#include <wx/thread.h>

void TilePainter::DrawTiles(wxDC& dc, const std::vector<std::pair<std::int32_t, Tile>>& tiles)
{
    wxASSERT(wxIsMainThread());
    labels.BeginPaint(dc);
    dc.SetTextForeground(PanelStyle::LabelColour);
    for (const auto& entry : tiles) {
        const Tile& tile = entry.second;
        const wxColour& colour =
            tile.selected ? PanelStyle::SelectedTileColour : PanelStyle::TileColour;
        // The outline has the fill's colour, so no border shows.
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
        const TileRect& box = tile.rect;
        dc.DrawRoundedRectangle(wxRect(box.x, box.y, box.width, box.height),
                                PanelStyle::CornerRadius);
        // Not clipped: a long label runs on past the tile's edge.
        const int x = tile.rect.x + PanelStyle::LabelInset;
        labels.Get(dc, tile, x)
            .Draw(dc, x, tile.rect.y + PanelStyle::LabelInset);
    }
    labels.EndPaint();
}

void DrawProblemMark(wxDC& dc, const TileRect& box)
{
    const int side = PanelStyle::ProblemMarkSize;
    const int right = box.x + box.width - PanelStyle::ProblemMarkInset;
    const int top = box.y + PanelStyle::ProblemMarkInset;
    const wxPoint corners[] = {{right - side / 2, top}, {right, top + side - 2},
                               {right - side, top + side - 2}};
    dc.SetPen(wxPen(PanelStyle::ProblemMarkColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(PanelStyle::ProblemMarkColour, wxBRUSHSTYLE_SOLID));
    dc.DrawPolygon(3, corners);
    // The "!": a bar and a dot, drawn so that no font can move them.
    const int middle = right - side / 2;
    dc.SetPen(wxPen(PanelStyle::ProblemMarkSign, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(PanelStyle::ProblemMarkSign, wxBRUSHSTYLE_SOLID));
    // The bar needs a side above 11. With a side of 16 it fills rows 5 to 9 below top, row 10
    // stays open, and the dot takes rows 11 and 12, above the base at row 14.
    dc.DrawRectangle(middle - 1, top + 5, 2, side - 11);
    dc.DrawRectangle(middle - 1, top + side - 5, 2, 2);
}
