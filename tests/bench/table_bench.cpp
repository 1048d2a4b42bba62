// The table view at scale, as the interface thread pays for it: switching
// to the table, a registry change while it shows, a keystroke in the
// filter and a sort by address, each with the control's repaint. Needs a
// display.
#include "bench_support.h"
#include "registry/camera_registry.h"
#include "tiles/table_rows.h"
#include "ui/camera_table_view.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>

#include <cstdio>
#include <memory>

namespace {

// The cameras as the program holds them: a registry fed answers, and the
// panel's list the registry keeps.
struct Site {
    bench::WindowlessList list;
    CameraRegistry registry;
    TableRows rows;
    std::unique_ptr<wxFrame> frame;

    explicit Site(std::size_t count)
    {
        for (const std::string& datagram : bench::Datagrams(bench::MakeCameras(count)))
            registry.OnResponse(datagram.data(), datagram.size(), list.model);
        list.model.RefreshIfChanged();
        frame = std::make_unique<wxFrame>(nullptr, wxID_ANY, "bench", wxDefaultPosition,
                                          wxSize(1440, 810));
        frame->Show();
    }

    // What the panel does when the list changed: the cameras read again,
    // the filter's tiles handed back.
    void Refresh()
    {
        rows.Take(TableCameras(list.model.InOrder(), registry.Snapshot()));
        list.model.ShowOnly(rows.ShownTiles());
    }
};

void Shown(CameraTableView& table, const TableRows& rows)
{
    table.RowsChanged(bench::FixedNow, rows.Size() > 1 ? rows.Row(1).tileId : -1);
    table.Update();
}

void SwitchToTable(benchmark::State& state)
{
    Site site(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        site.Refresh();
        auto* table = new CameraTableView(site.frame.get(), site.rows);
        table->SetSize(0, 0, 700, 760);
        Shown(*table, site.rows);
        state.PauseTiming();
        table->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}

void RegistryChange(benchmark::State& state)
{
    Site site(static_cast<std::size_t>(state.range(0)));
    site.Refresh();
    auto* table = new CameraTableView(site.frame.get(), site.rows);
    table->SetSize(0, 0, 700, 760);
    Shown(*table, site.rows);
    const std::vector<bench::Camera> cameras = bench::MakeCameras(1, 77);
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A camera renamed, as an answer on the receive thread would.
        const std::int32_t id = site.rows.Row(i++ % site.rows.Size()).tileId;
        AddressSlots slots;
        slots[0].address = "10.9.0.1";
        site.list.model.UpdateCamera(id, wxString::FromUTF8(cameras[0].name) << i, slots,
                                     "Moved");
        state.ResumeTiming();
        site.Refresh();
        Shown(*table, site.rows);
    }
}

void FilterKeystroke(benchmark::State& state)
{
    Site site(static_cast<std::size_t>(state.range(0)));
    site.Refresh();
    auto* table = new CameraTableView(site.frame.get(), site.rows);
    table->SetSize(0, 0, 700, 760);
    Shown(*table, site.rows);
    // Typing, then Backspace.
    const char* const typed[] = {"a", "ab", "abc", "ab", "a", "k", "kv-0", "kv-0ac9001"};
    std::size_t i = 0;
    for (auto _ : state) {
        site.rows.Filter(CameraFilter(typed[i++ % std::size(typed)]));
        site.list.model.ShowOnly(site.rows.ShownTiles());
        Shown(*table, site.rows);
    }
}

void SortByAddress(benchmark::State& state)
{
    Site site(static_cast<std::size_t>(state.range(0)));
    site.Refresh();
    auto* table = new CameraTableView(site.frame.get(), site.rows);
    table->SetSize(0, 0, 700, 760);
    Shown(*table, site.rows);
    bool ascending = true;
    for (auto _ : state) {
        site.rows.SortBy(TableColumn::Address, ascending);
        ascending = !ascending;
        Shown(*table, site.rows);
    }
}

} // namespace

BENCHMARK(SwitchToTable)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RegistryChange)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(FilterKeystroke)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByAddress)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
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
