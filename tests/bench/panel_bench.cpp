// Painting and pointer look-ups of the camera list. Needs a display.
#include "bench_support.h"
#include "ui/panel_style.h"
#include "ui/tile_painter.h"
#include "tiles/tile_store.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/settings.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int PanelHeight = 810;

// Names and locations of 60,000 bytes: words, one word, or letters each
// under two combining marks.
enum class Long { None, Words, OneWord, Marks };

std::string LongText(Long kind)
{
    const char* unit = kind == Long::Words ? "gate cam " : kind == Long::OneWord ? "gatecam" : "a\xcc\x81\xcc\xa3";
    std::string text = "0"; // sorts before the letters of the others
    while (text.size() + std::strlen(unit) <= 60'000)
        text += unit;
    return text;
}

// Returns the list's height in scroll units. With long texts, the cameras
// that sort first, enough to fill the panel, get them; all 20,000 could
// not be held in memory.
std::int32_t Fill(bench::WindowlessList& list, std::size_t count, Long kind = Long::None)
{
    constexpr std::size_t LongCameras = 200;
    const std::string longText = kind == Long::None ? std::string() : LongText(kind);
    std::size_t index = 0;
    for (const bench::Camera& camera : bench::MakeCameras(count)) {
        AddressSlots slots;
        slots[0].address = camera.ip;
        slots[0].lastSeen = bench::FixedNow;
        const bool isLong = kind != Long::None && index++ < LongCameras;
        list.model.AddCamera(wxString::FromUTF8(isLong ? longText : camera.name), slots,
                             wxString::FromUTF8(isLong ? longText : camera.location));
    }
    list.model.RefreshIfChanged();
    return list.contentHeight;
}

// The scroll offset, in pixels, of the top or the middle of the list.
int ScrollTop(std::int32_t contentHeight, bool middle)
{
    if (!middle)
        return 0;
    const int range = contentHeight * TileStore::ScrollUnit - PanelHeight;
    return range > 0 ? range / 2 / TileStore::ScrollUnit * TileStore::ScrollUnit : 0;
}

// What the panel's paint handler does for an update region covering the
// whole panel, into a memory DC of the panel's size.
void Draw(benchmark::State& state, std::size_t count, bool middle, Long kind)
{
    bench::WindowlessList list;
    const std::int32_t contentHeight = Fill(list, count, kind);
    const int scroll = ScrollTop(contentHeight, middle);

    wxBitmap bitmap(PanelStyle::PanelWidth, PanelHeight);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)); // a window's default
    dc.SetBackground(wxBrush(PanelStyle::Background));
    dc.Clear();
    dc.SetDeviceOrigin(0, -scroll); // as PrepareDC does for a scrolled window

    std::size_t drawn = 0;
    for (auto _ : state) {
        const auto visible =
            list.model.TilesMeeting(scroll, scroll + PanelHeight, dc.GetCharHeight());
        DrawTiles(dc, visible);
        drawn = visible.size();
    }
    if (drawn == 0)
        state.SkipWithError("no tile in the window");
    state.counters["drawn"] = static_cast<double>(drawn);
    state.counters["scroll_px"] = scroll;
}

void DrawPanel(benchmark::State& state)
{
    Draw(state, static_cast<std::size_t>(state.range(0)), state.range(1) != 0, Long::None);
}

// The top of the list, where the long texts sort.
void DrawLongTexts(benchmark::State& state)
{
    Draw(state, static_cast<std::size_t>(state.range(0)), false, static_cast<Long>(state.range(1)));
}

// Points spread over the whole list, tiles, gaps and margins alike.
void HitTest(benchmark::State& state)
{
    bench::WindowlessList list;
    const int height = Fill(list, static_cast<std::size_t>(state.range(0))) * TileStore::ScrollUnit;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, PanelStyle::PanelWidth - 1);
    std::uniform_int_distribution<int> y(0, height - 1);
    std::vector<wxPoint> points(4096);
    for (wxPoint& point : points)
        point = wxPoint(x(random), y(random));
    list.model.HitTest(TileStore::Margin, TileStore::Margin); // places the tiles once

    std::size_t next = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const wxPoint& point = points[next];
        next = (next + 1) % points.size();
        const auto hit = list.model.HitTest(point.x, point.y);
        benchmark::DoNotOptimize(hit);
        hits += hit.has_value();
    }
    if (hits == 0)
        state.SkipWithError("no point met a tile");
}

} // namespace

BENCHMARK(DrawPanel)
    ->ArgNames({"tiles", "middle"})
    ->ArgsProduct({{10, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
// long: 0 ordinary names, 1 words, 2 one word, 3 combining marks.
BENCHMARK(DrawLongTexts)
    ->ArgNames({"tiles", "long"})
    ->ArgsProduct({{20000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HitTest)->Arg(10)->Arg(10000);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Without an application object of the GUI kind, wxEntryStart sets up
    // wxBase only and nothing can be drawn.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fputs("cannot start the toolkit (is DISPLAY set?)\n", stderr);
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
