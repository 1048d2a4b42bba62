// The painter cuts long left-to-right label lines to what can reach the
// panel's edge; here each tile is drawn both ways into the panel's size,
// and every pixel the panel shows must be the same. Needs a display.
#include "ui/panel_style.h"
#include "ui/tile_painter.h"
#include "tiles/tile_store.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <cstdlib>
#include <string>

namespace {

wxString Repeat(const wxString& unit, std::size_t bytes)
{
    wxString text;
    while (text.utf8_str().length() < bytes)
        text += unit;
    return text;
}

wxImage Paint(const Tile& tile, bool whole)
{
    wxBitmap bitmap(PanelStyle::PanelWidth, 200);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetBackground(wxBrush(PanelStyle::Background));
    dc.Clear();
    if (whole) {
        // The label drawn whole, as it was before the cut.
        dc.SetTextForeground(PanelStyle::LabelColour);
        dc.SetPen(wxPen(PanelStyle::TileColour, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(PanelStyle::TileColour, wxBRUSHSTYLE_SOLID));
        dc.DrawRoundedRectangle(wxRect(tile.rect.x, tile.rect.y, tile.rect.width,
                                       tile.rect.height),
                                PanelStyle::CornerRadius);
        dc.DrawText(TileLabel(tile), tile.rect.x + PanelStyle::LabelInset,
                    tile.rect.y + PanelStyle::LabelInset);
    } else {
        DrawTiles(dc, {{1, tile}});
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

struct LabelCase {
    const char* what;
    wxString name;
    wxString location;
};

class LongLabelPaint : public testing::TestWithParam<LabelCase> {};

TEST_P(LongLabelPaint, ShowsTheSamePixelsAsTheWholeLabel)
{
    Tile tile;
    tile.name = GetParam().name;
    tile.location = GetParam().location;
    tile.addresses = {"10.1.2.3", ""};
    tile.rect = {10, 10, PanelStyle::PanelWidth - 20, 80};
    const wxImage cut = Paint(tile, false);
    const wxImage whole = Paint(tile, true);
    ASSERT_EQ(cut.GetSize(), whole.GetSize());
    const std::size_t bytes = static_cast<std::size_t>(cut.GetWidth()) * cut.GetHeight() * 3;
    int differing = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        differing += cut.GetData()[i] != whole.GetData()[i];
    EXPECT_EQ(differing, 0);
    // The label was drawn at all: some pixel is the label's colour's.
    int ink = 0;
    for (std::size_t i = 0; i < bytes; i += 3)
        ink += cut.GetData()[i] != cut.GetData()[0] || cut.GetData()[i + 1] != cut.GetData()[1];
    EXPECT_GT(ink, 100);
}

const wxString Marks = wxString::FromUTF8("a\xcc\x81\xcc\xa3");
const wxString Hebrew = wxString::FromUTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ");

INSTANTIATE_TEST_SUITE_P(
    Labels, LongLabelPaint,
    testing::Values(LabelCase{"words", Repeat("gate cam ", 60'000), Repeat("hall ", 60'000)},
                    LabelCase{"oneword", Repeat("gatecam", 60'000), "Hall"},
                    LabelCase{"marks", Repeat(Marks, 60'000), Repeat(Marks, 60'000)},
                    LabelCase{"rtl", Repeat(Hebrew, 6'000), "Hall"},
                    LabelCase{"mixed", "Gate " + Repeat(Hebrew, 2'000), Repeat("x", 3'000)},
                    LabelCase{"short", "Gate", "Hall"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.what; });

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (std::getenv("DISPLAY") == nullptr)
        return 77;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 77;
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
