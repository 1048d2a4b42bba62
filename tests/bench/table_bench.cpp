// The table view at scale, as the interface thread pays for it: switching
// to the table, a registry change while it shows (a camera added, one
// answering again, one renamed, one expiring, a rack of 50 expiring, and
// the second's refresh of Last Seen), a keystroke in the filter and a sort
// by address, each with the control's repaint. The changes run with a
// filter typed and the table sorted by name (the tiles' order), address or
// age. Needs a display.
#include "bench_support.h"
#include "gui_bench_main.h"
#include "base/now_seconds.h"
#include "registry/camera_registry.h"
#include "tiles/table_rows.h"
#include "ui/camera_table_view.h"

#include <benchmark/benchmark.h>
#include <wx/frame.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Camera i answered at second Start + i, so that one more second expires
// exactly one more camera; the ages of the others read 0.
constexpr std::int64_t Start = bench::FixedNow;
std::atomic<std::int64_t> clockNow{Start};

std::int64_t BenchClock()
{
    return clockNow.load();
}

// A filter that keeps about a third of the cameras (names of random
// letters with a q).
const char* const Typed = "q";

// The cameras as the program holds them: a registry fed answers, and the
// panel's list the registry keeps, with the table over the rows.
struct Site {
    bench::WindowlessList list;
    CameraRegistry registry;
    TableRows rows;
    std::unique_ptr<wxFrame> frame;
    CameraTableView* table = nullptr;
    std::vector<bench::Camera> cameras;

    explicit Site(std::size_t count) : cameras(bench::MakeCameras(count))
    {
        SetClockSource(&BenchClock);
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            clockNow = Start + static_cast<std::int64_t>(i);
            Answer(cameras[i]);
        }
        clockNow = Start + ExpiryLine;
        list.model.RefreshIfChanged();
        frame = std::make_unique<wxFrame>(nullptr, wxID_ANY, "bench", wxDefaultPosition,
                                          wxSize(1440, 810));
        frame->Show();
    }
    ~Site() { SetClockSource(nullptr); }

    // The second at which camera 0 would expire next.
    static constexpr std::int64_t ExpiryLine = 21;

    void Answer(const bench::Camera& camera)
    {
        const std::string datagram = bench::Datagram(camera);
        registry.OnResponse(datagram.data(), datagram.size(), list.model);
    }

    void ShowTable(std::optional<TableColumn> column, bool filtered)
    {
        Refresh();
        if (filtered) {
            rows.Filter(CameraFilter(Typed));
            list.model.ShowOnly(rows.ShownTiles());
        }
        if (column)
            rows.SortBy(*column, true);
        table = new CameraTableView(frame.get(), rows);
        table->SetSize(0, 0, 700, 760);
        if (rows.Size() > 1)
            list.model.Select(rows.Row(1).tileId);
        Shown();
    }

    // What the panel does when the list changed or a second passed while
    // the table shows: the rows follow, and the control hears of them.
    void Refresh() { rows.Follow(list.model, registry, {}); }

    void Shown()
    {
        std::int32_t selected = list.model.SelectedId();
        if (selected >= 0 && !rows.RowOf(selected)) {
            list.model.Select(-1);
            selected = -1;
        }
        table->RowsChanged(NowSeconds(), selected);
        table->Update();
    }
};

std::optional<TableColumn> SortOf(const benchmark::State& state)
{
    if (state.range(1) < 0)
        return std::nullopt;
    return static_cast<TableColumn>(state.range(1));
}

void SwitchToTable(benchmark::State& state)
{
    Site site(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        site.rows = TableRows(); // the first switch reads every camera
        site.ShowTable(std::nullopt, false);
        state.PauseTiming();
        site.table->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}

enum class Change { Add, Refresh, Rename, Expire, ExpireRack, Second };

void RegistryChange(benchmark::State& state, Change change)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    // Room for the cameras added, within the registry's bound.
    const std::size_t added = change == Change::Add ? 2000 : 0;
    Site site(count - added);
    site.ShowTable(SortOf(state), state.range(2) != 0);
    const std::vector<bench::Camera> more = bench::MakeCameras(count, 77);
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++i;
        switch (change) {
        case Change::Add: {
            // A camera of its own serial and address, as the receive thread files it.
            bench::Camera camera = more[i % more.size()];
            camera.serial = "KV-N" + std::to_string(i);
            camera.ip = "10.202." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
            site.Answer(camera);
            break;
        }
        case Change::Refresh:
            // A camera answers again: its time moves, nothing else.
            site.Answer(site.cameras[(i * 7919) % site.cameras.size()]);
            break;
        case Change::Rename: {
            bench::Camera camera = site.cameras[(i * 7919) % site.cameras.size()];
            camera.name = more[i % more.size()].name + std::to_string(i);
            site.Answer(camera);
            break;
        }
        case Change::Expire:
            ++clockNow;
            break;
        case Change::ExpireRack:
            clockNow += 50;
            break;
        case Change::Second:
            // A second of a site at the bound: an eighth of the cameras
            // answer again every second.
            ++clockNow;
            for (std::size_t k = 0; k < site.cameras.size() / 8; ++k)
                site.Answer(site.cameras[(i * 2503 + k * 8) % site.cameras.size()]);
            break;
        }
        state.ResumeTiming();
        // The sweep runs on the interface thread too: a camera expiring
        // costs it there.
        if (change == Change::Expire || change == Change::ExpireRack)
            site.registry.OnTimer(site.list.model);
        site.Refresh();
        site.Shown();
        if (site.registry.Size() < count / 2) {
            state.SkipWithError("ran out of cameras");
            break;
        }
    }
}

void FilterKeystroke(benchmark::State& state)
{
    Site site(static_cast<std::size_t>(state.range(0)));
    site.ShowTable(std::nullopt, false);
    // Typing, then Backspace.
    const char* const typed[] = {"a", "ab", "abc", "ab", "a", "k", "kv-0", "kv-0ac9001"};
    std::size_t i = 0;
    for (auto _ : state) {
        site.rows.Filter(CameraFilter(typed[i++ % std::size(typed)]));
        site.list.model.ShowOnly(site.rows.ShownTiles());
        site.Shown();
    }
}

void SortByAddress(benchmark::State& state)
{
    Site site(static_cast<std::size_t>(state.range(0)));
    site.ShowTable(std::nullopt, false);
    bool ascending = true;
    for (auto _ : state) {
        site.rows.SortBy(TableColumn::Address, ascending);
        ascending = !ascending;
        site.Shown();
    }
}

// 20,000 cameras, the sort (-1: the tiles' order), a filter typed or not.
void ChangeArgs(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"cameras", "sort", "filter"});
    for (const int sort : {-1, static_cast<int>(TableColumn::Address),
                           static_cast<int>(TableColumn::LastSeen)})
        bench->Args({20000, sort, 1});
    bench->Args({20000, -1, 0});
}

} // namespace

BENCHMARK(SwitchToTable)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(RegistryChange, Add, Change::Add)
    ->Apply(ChangeArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(RegistryChange, Refresh, Change::Refresh)
    ->Apply(ChangeArgs)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RegistryChange, Rename, Change::Rename)
    ->Apply(ChangeArgs)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RegistryChange, Expire, Change::Expire)
    ->Apply(ChangeArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK_CAPTURE(RegistryChange, ExpireRack, Change::ExpireRack)
    ->Apply(ChangeArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(RegistryChange, Second, Change::Second)
    ->Apply(ChangeArgs)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK(FilterKeystroke)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(SortByAddress)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunWithToolkit(argc, argv);
}
