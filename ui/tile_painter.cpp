#include "ui/tile_painter.h"

#include "ui/panel_style.h"

#include <wx/dc.h>
#include <wx/tokenzr.h>

namespace {

// Shorter lines are drawn as they are: their layout costs nothing worth
// saving.
constexpr std::size_t LongLine = 256;
// How far past the panel's edge a cut line still reaches, so that the
// glyphs shaped together with the last visible one are all kept.
constexpr int EdgeSlack = 64;

// A character that makes a line lay out from the right, or reorders it.
bool ReordersLine(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    return (v >= 0x0590 && v <= 0x08FF) || (v >= 0xFB1D && v <= 0xFDFF)
        || (v >= 0xFE70 && v <= 0xFEFF) || (v >= 0x10800 && v <= 0x10FFF)
        || (v >= 0x1E800 && v <= 0x1EFFF) || v == 0x200F || (v >= 0x202A && v <= 0x202E)
        || (v >= 0x2066 && v <= 0x2069) || v == 0x061C;
}

// A character drawn together with the one before it.
bool JoinsPrevious(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    return (v >= 0x0300 && v <= 0x036F) || (v >= 0x1AB0 && v <= 0x1AFF)
        || (v >= 0x1DC0 && v <= 0x1DFF) || (v >= 0x20D0 && v <= 0x20FF)
        || (v >= 0xFE00 && v <= 0xFE0F) || (v >= 0xFE20 && v <= 0xFE2F) || v == 0x200D
        || (v >= 0xDC00 && v <= 0xDFFF) || (v >= 0xE0100 && v <= 0xE01EF);
}

// The start of a left-to-right line that reaches past width; the whole
// line when it is short or lays out from the right.
wxString VisiblePrefix(wxDC& dc, const wxString& line, int width)
{
    if (line.length() <= LongLine)
        return line;
    for (const wxUniChar c : line) {
        if (ReordersLine(c))
            return line;
    }
    std::size_t length = LongLine;
    while (length < line.length()) {
        std::size_t cut = length;
        while (cut < line.length() && JoinsPrevious(line[cut]))
            ++cut;
        const wxString prefix = line.substr(0, cut);
        if (cut >= line.length() || dc.GetTextExtent(prefix).x > width + EdgeSlack)
            return cut >= line.length() ? line : prefix;
        length = cut * 2;
    }
    return line;
}

// The label as drawn at x: every line cut to what can reach the panel's
// right edge.
wxString DrawnLabel(wxDC& dc, const wxString& label, int x)
{
    if (label.length() <= LongLine)
        return label;
    const int width = dc.DeviceToLogicalX(dc.GetSize().x) - x;
    wxString drawn;
    bool first = true;
    for (const wxString& line : wxSplit(label, '\n', '\0')) {
        if (!first)
            drawn += '\n';
        first = false;
        drawn += VisiblePrefix(dc, line, width);
    }
    return drawn;
}

} // namespace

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
        const int x = tile.rect.x + PanelStyle::LabelInset;
        dc.DrawText(DrawnLabel(dc, TileLabel(tile), x), x, tile.rect.y + PanelStyle::LabelInset);
    }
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
    dc.DrawRectangle(middle - 1, top + 5, 2, side - 11);
    dc.DrawRectangle(middle - 1, top + side - 5, 2, 2);
}
