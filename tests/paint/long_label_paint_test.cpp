// The painter lays a label out once and draws it again from that layout,
// cutting long left-to-right lines to what can reach the panel's edge;
// here each tile is drawn both ways into the panel's size, and every pixel
// the panel shows must be what the label drawn whole gives. Needs a display.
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

wxFont PanelFont()
{
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

// The panel as drawn by the painter, or with each label drawn whole by
// the context, as it was before any cut or cache.
wxImage Paint(TilePainter* painter, const Tile& tile, int width = PanelStyle::PanelWidth,
              const wxFont& font = PanelFont())
{
    wxBitmap bitmap(width, 200);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    dc.SetBackground(wxBrush(PanelStyle::Background));
    dc.Clear();
    if (painter == nullptr) {
        dc.SetTextForeground(PanelStyle::LabelColour);
        dc.SetPen(wxPen(PanelStyle::TileColour, 1, wxPENSTYLE_SOLID));
        dc.SetBrush(wxBrush(PanelStyle::TileColour, wxBRUSHSTYLE_SOLID));
        dc.DrawRoundedRectangle(wxRect(tile.rect.x, tile.rect.y, tile.rect.width,
                                       tile.rect.height),
                                PanelStyle::CornerRadius);
        dc.DrawText(TileLabel(tile), tile.rect.x + PanelStyle::LabelInset,
                    tile.rect.y + PanelStyle::LabelInset);
    } else {
        painter->DrawTiles(dc, {{1, tile}});
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

int DifferingBytes(const wxImage& a, const wxImage& b)
{
    if (a.GetSize() != b.GetSize())
        return -1;
    const std::size_t bytes = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3;
    int differing = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        differing += a.GetData()[i] != b.GetData()[i];
    return differing;
}

// Pixels not of the background's or the tile's colour: the label's ink.
int Ink(const wxImage& image)
{
    const std::size_t bytes = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight() * 3;
    int ink = 0;
    for (std::size_t i = 0; i < bytes; i += 3) {
        const unsigned char red = image.GetData()[i];
        ink += red != PanelStyle::Background.Red() && red != PanelStyle::TileColour.Red();
    }
    return ink;
}

Tile MakeTile(const wxString& name, const wxString& location)
{
    Tile tile;
    tile.text = MakeTileText(name, {"10.1.2.3", ""}, location);
    tile.rect = {10, 10, PanelStyle::PanelWidth - 20, 80};
    return tile;
}

struct LabelCase {
    const char* what;
    wxString name;
    wxString location;
};

class LongLabelPaint : public testing::TestWithParam<LabelCase> {};

TEST_P(LongLabelPaint, ShowsTheSamePixelsAsTheWholeLabelFirstAndFromItsLayout)
{
    const Tile tile = MakeTile(GetParam().name, GetParam().location);
    const wxImage whole = Paint(nullptr, tile);
    TilePainter painter;
    const wxImage laidOut = Paint(&painter, tile);
    const wxImage again = Paint(&painter, tile);
    EXPECT_EQ(painter.Labels().Size(), 1u);
    EXPECT_EQ(DifferingBytes(laidOut, whole), 0);
    EXPECT_EQ(DifferingBytes(again, whole), 0);
    EXPECT_GT(Ink(again), 100);
}

const wxString Marks = wxString::FromUTF8("a\xcc\x81\xcc\xa3");
const wxString Hebrew = wxString::FromUTF8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ");
// A sign only a font further down the fallback list has, one with a
// taller line than the panel's own.
const wxString TallSign = wxString::FromUTF8("\xe2\xa8\x8b");

INSTANTIATE_TEST_SUITE_P(
    Labels, LongLabelPaint,
    testing::Values(
        LabelCase{"words", Repeat("gate cam ", 60'000), Repeat("hall ", 60'000)},
        LabelCase{"oneword", Repeat("gatecam", 60'000), "Hall"},
        LabelCase{"marks", Repeat(Marks, 60'000), Repeat(Marks, 60'000)},
        LabelCase{"rtl", Repeat(Hebrew, 60'000), Repeat(Hebrew, 60'000)},
        LabelCase{"mixed", "Gate " + Repeat(Hebrew, 2'000), Repeat("x", 3'000)},
        // A carriage return starts a second line within the name.
        LabelCase{"breaks", Repeat("gate ", 2'000) + "\rEast wing", "Hall"},
        // A line feed within the name: each of its lines is cut alone.
        LabelCase{"newline", Repeat("gate ", 2'000) + "\nEast " + Repeat("wing ", 2'000),
                  Repeat("hall ", 2'000)},
        // A glyph far past the edge can make its line taller, and move the
        // lines below.
        LabelCase{"taller", Repeat("gate ", 3'000) + TallSign, "Hall"},
        LabelCase{"short", "Gate", "Hall"},
        LabelCase{"empty", "", ""}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.what; });

// A stamp that changes with the text, as the tile store gives it: the
// label drawn is always the current one.
TEST(LabelCache, DrawsTheNewTextOnceTheTileChanges)
{
    TileStore store;
    AddressSlots slots;
    slots[0].address = "10.1.2.3";
    const std::int32_t id = store.AddCamera(Repeat("gate cam ", 60'000), slots, "Hall");
    TilePainter painter;
    Tile before = *store.Find(id);
    before.rect = MakeTile("", "").rect;
    const wxImage first = Paint(&painter, before);

    store.UpdateCamera(id, Repeat("door cam ", 60'000), slots, "Yard");
    Tile after = *store.Find(id);
    after.rect = before.rect;
    ASSERT_NE(after.TextStamp(), before.TextStamp());
    const wxImage changed = Paint(&painter, after);
    EXPECT_GT(DifferingBytes(changed, first), 0);
    EXPECT_EQ(DifferingBytes(changed, Paint(nullptr, after)), 0);
    // A paint that took its tiles before the change still holds the old
    // text whole.
    EXPECT_EQ(before.Name(), Repeat("gate cam ", 60'000));
    EXPECT_EQ(DifferingBytes(Paint(nullptr, before), first), 0);

    // The same text again, as an answer repeats it: the layout is kept.
    store.UpdateCamera(id, Repeat("door cam ", 60'000), slots, "Yard");
    EXPECT_EQ(store.Find(id)->TextStamp(), after.TextStamp());
}

// A label cut for one width, or laid out in one font, is not drawn again
// in another.
TEST(LabelCache, LaysOutAgainForAnotherWidthOrFont)
{
    const Tile tile = MakeTile(Repeat("gate cam ", 60'000), Repeat("hall ", 60'000));
    TilePainter painter;
    Paint(&painter, tile);
    EXPECT_EQ(DifferingBytes(Paint(&painter, tile, 900), Paint(nullptr, tile, 900)), 0);
    wxFont larger = PanelFont();
    larger.SetPointSize(larger.GetPointSize() * 2);
    EXPECT_EQ(DifferingBytes(Paint(&painter, tile, 900, larger),
                             Paint(nullptr, tile, 900, larger)),
              0);
}

// Labels no paint draws any more are let go beyond the budget; those of
// the latest paint stay.
TEST(LabelCache, KeepsNoMoreThanItsBudget)
{
    TilePainter painter;
    const wxString name = Repeat(Hebrew, 60'000);
    std::size_t largest = 0;
    for (std::uint64_t stamp = 1; stamp <= 24; ++stamp) {
        Paint(&painter, MakeTile(name + wxString::Format("%llu", stamp), name));
        largest = std::max(largest, painter.Labels().Bytes());
    }
    EXPECT_LE(largest, LabelCache::BudgetBytes);
    EXPECT_LT(painter.Labels().Size(), 24u);
    EXPECT_GE(painter.Labels().Size(), 1u);
}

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
