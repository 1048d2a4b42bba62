// Painting and pointer look-ups of the camera list. Needs a display.
#include "bench_support.h"
#include "gui_bench_main.h"
#include "ui/panel_style.h"
#include "ui/tile_painter.h"
#include "tiles/tile_store.h"

#include <benchmark/benchmark.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int PanelHeight = 810;

// Names and locations of 60,000 bytes: words, one word, letters each under
// two combining marks, or right-to-left words.
enum class Long { None, Words, OneWord, Marks, RightToLeft };

std::string LongText(Long kind)
{
    const char* unit = kind == Long::Words     ? " gate cam"
        : kind == Long::OneWord                ? "gatecam"
        : kind == Long::Marks                  ? "a\xcc\x81\xcc\xa3"
                                               : " \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";
    std::string text;
    while (text.size() + std::strlen(unit) <= 60'000)
        text += unit;
    return text;
}

// Returns the list's height in scroll units.
std::int32_t Fill(bench::WindowlessList& list, std::size_t count)
{
    for (const bench::Camera& camera : bench::MakeCameras(count)) {
        AddressSlots slots;
        slots[0].address = camera.ip;
        slots[0].lastSeen = bench::FixedNow;
        list.model.AddCamera(wxString::FromUTF8(camera.name), slots,
                             wxString::FromUTF8(camera.location));
    }
    list.model.RefreshIfChanged();
    return list.contentHeight;
}

// The scroll offset, in pixels, of the top, the middle or the end of the
// list, as the scrolled window allows it.
enum class Place { Top, Middle, End };

int ScrollTo(std::int32_t contentHeight, Place place)
{
    const int range = contentHeight * TileStore::ScrollUnit - PanelHeight;
    if (place == Place::Top || range <= 0)
        return 0;
    const int units = (place == Place::Middle ? range / 2 : range) / TileStore::ScrollUnit;
    return units * TileStore::ScrollUnit;
}

// Gives the cameras that can show at the scroll a long name and location,
// each its own (its name first, so it keeps its place); all 20,000 could
// not be held in memory. Returns how many.
int MakeShownLong(bench::WindowlessList& list, int scroll, Long kind)
{
    if (kind == Long::None)
        return 0;
    const std::string tail = LongText(kind);
    int made = 0;
    const auto shown = list.model.TilesMeeting(scroll - TileStore::RowHeight,
                                               scroll + PanelHeight + TileStore::RowHeight, 20);
    for (const auto& [id, tile] : shown) {
        AddressSlots slots;
        slots[0].address = tile.Addresses()[0].ToStdString();
        slots[0].lastSeen = bench::FixedNow;
        list.model.UpdateCamera(id, tile.Name() + wxString::FromUTF8(tail), slots,
                                tile.Location() + wxString::FromUTF8(tail));
        ++made;
    }
    return made;
}

// A run of paints of the whole panel, as its paint handler does them,
// into a memory DC of the panel's size: the first with nothing laid out
// yet, then repaints of the same tiles. Reports the worst and the median.
void DrawRun(benchmark::State& state, std::size_t count, Place place, Long kind)
{
    bench::WindowlessList list;
    const std::int32_t contentHeight = Fill(list, count);
    const int scroll = ScrollTo(contentHeight, place);
    const int made = MakeShownLong(list, scroll, kind);

    wxBitmap bitmap(PanelStyle::PanelWidth, PanelHeight);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)); // a window's default
    dc.SetBackground(wxBrush(PanelStyle::Background));
    dc.SetDeviceOrigin(0, -scroll); // as PrepareDC does for a scrolled window
    TilePainter painter;

    std::vector<double> paints;
    std::size_t drawn = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        dc.Clear();
        const auto visible =
            list.model.TilesMeeting(scroll, scroll + PanelHeight, dc.GetCharHeight());
        painter.DrawTiles(dc, visible);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(took.count());
        paints.push_back(took.count() * 1e3);
        drawn = visible.size();
    }
    if (drawn == 0)
        state.SkipWithError("no tile in the window");
    std::vector<double> sorted = paints;
    std::sort(sorted.begin(), sorted.end());
    state.counters["first_ms"] = paints.front();
    state.counters["worst_ms"] = sorted.back();
    state.counters["median_ms"] = sorted[sorted.size() / 2];
    state.counters["drawn"] = static_cast<double>(drawn);
    state.counters["long"] = made;
    state.counters["scroll_px"] = scroll;
}

void DrawPanel(benchmark::State& state)
{
    DrawRun(state, static_cast<std::size_t>(state.range(0)),
            state.range(1) != 0 ? Place::Middle : Place::Top, Long::None);
}

// 20,000 cameras; those in the window with long texts.
void DrawLongTexts(benchmark::State& state)
{
    DrawRun(state, 20'000, static_cast<Place>(state.range(0)), static_cast<Long>(state.range(1)));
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

// Timed as a whole: the ratio of these two is a goal, read by name from
// the results (tests/lab/gbench.py, compare_table.py).
BENCHMARK(DrawPanel)
    ->ArgNames({"tiles", "middle"})
    ->ArgsProduct({{10, 10000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
// at: 0 top, 1 middle, 2 end; long: 0 ordinary names, 1 words, 2 one
// word, 3 combining marks, 4 right to left. A fixed run of paints, so that
// the first, cold one weighs the same in every run.
BENCHMARK(DrawLongTexts)
    ->ArgNames({"at", "long"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(HitTest)->Arg(10)->Arg(10000);

int main(int argc, char** argv)
{
    return bench::RunWithToolkit(argc, argv);
}
