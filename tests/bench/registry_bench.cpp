// Intake and sweep of the camera registry, over the panel's real list.
#include "bench_support.h"
#include "registry/camera_registry.h"
#include "base/now_seconds.h"
#ifdef KOVIL_BENCH_RECORDED_INTAKE
#include "core/datagram_intake.h"
#endif

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <wx/init.h>

#include <memory>

namespace {

// Steps through the datagrams, or stays on the middle one.
class Feed {
public:
    Feed(const std::vector<std::string>& datagrams, bool cycle)
        : datagrams(datagrams), next(cycle ? 0 : datagrams.size() / 2), cycle(cycle)
    {
    }

    const std::string& Take()
    {
        const std::string& datagram = datagrams[next];
        if (cycle && ++next == datagrams.size())
            next = 0;
        return datagram;
    }

private:
    const std::vector<std::string>& datagrams;
    std::size_t next;
    bool cycle;
};

// A known camera says again what it said before. Both this and the
// baseline below read the real clock. Built with KOVIL_BENCH_RECORDED_INTAKE
// it goes the whole receive path of the programs, the reception record
// included, as kovil-bench-registry-recorded.
void RefreshKnownCamera(benchmark::State& state)
{
    SetClockSource(nullptr);
    const auto datagrams = bench::Datagrams(bench::MakeCameras(state.range(0)));
    CameraRegistry registry;
    bench::WindowlessList list;
    for (const std::string& datagram : datagrams)
        registry.OnResponse(datagram.data(), datagram.size(), list.model);
    list.model.RefreshIfChanged();
    const int relayouts = list.relayouts;

    Feed feed(datagrams, state.range(1) != 0);
#ifdef KOVIL_BENCH_RECORDED_INTAKE
    ReceptionRecorder reception;
    constexpr std::uint32_t Sender = 0x0AC90001;
    for (auto _ : state) {
        const std::string& datagram = feed.Take();
        TakeDatagram(registry, list.model, reception, datagram.data(), datagram.size(), Sender);
    }
    if (reception.Counts().answers != static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("not every refresh was recorded as an answer");
#else
    for (auto _ : state) {
        const std::string& datagram = feed.Take();
        registry.OnResponse(datagram.data(), datagram.size(), list.model);
    }
#endif
    list.model.RefreshIfChanged();
    if (registry.Snapshot().size() != datagrams.size() || list.relayouts != relayouts)
        state.SkipWithError("a refresh changed the registry or the tiles");
}

// The least any intake must do with the same bytes: parse, the four
// look-ups, free the tree, read the clock once.
void RefreshParseBaseline(benchmark::State& state)
{
    SetClockSource(nullptr);
    const auto datagrams = bench::Datagrams(bench::MakeCameras(state.range(0)));
    Feed feed(datagrams, state.range(1) != 0);
    for (auto _ : state) {
        const std::string& datagram = feed.Take();
        cJSON* tree = cJSON_ParseWithLengthOpts(datagram.data(), datagram.size(), nullptr, false);
        benchmark::DoNotOptimize(cJSON_GetObjectItem(tree, "ip"));
        benchmark::DoNotOptimize(cJSON_GetObjectItem(tree, "Name"));
        benchmark::DoNotOptimize(cJSON_GetObjectItem(tree, "Location"));
        benchmark::DoNotOptimize(cJSON_GetObjectItem(tree, "serial"));
        cJSON_Delete(tree);
        benchmark::DoNotOptimize(NowSeconds());
    }
}

// A fresh registry and panel take that many new cameras, one datagram each.
void AddCameras(benchmark::State& state)
{
    SetClockSource(&bench::FixedClock);
    const auto datagrams = bench::Datagrams(bench::MakeCameras(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto registry = std::make_unique<CameraRegistry>();
        auto list = std::make_unique<bench::WindowlessList>();
        state.ResumeTiming();

        for (const std::string& datagram : datagrams)
            registry->OnResponse(datagram.data(), datagram.size(), list->model);

        state.PauseTiming();
        if (registry->Snapshot().size() != datagrams.size()
            || list->model.Size() != datagrams.size())
            state.SkipWithError("not every camera got a record and a tile");
        registry.reset();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    SetClockSource(nullptr);
}

// One timer tick over cameras that were all heard from this second.
void SweepTick(benchmark::State& state)
{
    SetClockSource(&bench::FixedClock);
    const auto datagrams = bench::Datagrams(bench::MakeCameras(state.range(0)));
    CameraRegistry registry;
    bench::WindowlessList list;
    for (const std::string& datagram : datagrams)
        registry.OnResponse(datagram.data(), datagram.size(), list.model);
    list.model.RefreshIfChanged();

    for (auto _ : state)
        registry.OnTimer(list.model);
    if (registry.Snapshot().size() != datagrams.size())
        state.SkipWithError("the sweep removed a camera");
    SetClockSource(nullptr);
}

std::int64_t movableNow = bench::FixedNow;

std::int64_t MovableClock()
{
    return movableNow;
}

// One tick at which 500 of the cameras fall silent at once, spread over
// the serial order; the rest were heard this second.
void SweepExpire(benchmark::State& state)
{
    SetClockSource(&MovableClock);
    const auto cameras = bench::MakeCameras(state.range(0));
    const auto datagrams = bench::Datagrams(cameras);
    CameraRegistry registry;
    bench::WindowlessList list;
    constexpr std::size_t Expiring = 500;
    const std::size_t stride = datagrams.size() / Expiring;
    for (auto _ : state) {
        state.PauseTiming();
        movableNow = bench::FixedNow;
        for (std::size_t i = 0; i < datagrams.size(); i += stride)
            registry.OnResponse(datagrams[i].data(), datagrams[i].size(), list.model);
        movableNow = bench::FixedNow + 30;
        for (std::size_t i = 0; i < datagrams.size(); ++i) {
            if (i % stride != 0)
                registry.OnResponse(datagrams[i].data(), datagrams[i].size(), list.model);
        }
        list.model.RefreshIfChanged();
        state.ResumeTiming();

        registry.OnTimer(list.model);

        state.PauseTiming();
        if (registry.Size() != datagrams.size() - Expiring)
            state.SkipWithError("the sweep did not remove exactly the silent cameras");
        state.ResumeTiming();
    }
    SetClockSource(nullptr);
}

} // namespace

BENCHMARK(RefreshKnownCamera)->ArgNames({"cameras", "cycle"})->Args({10000, 0})->Args({10000, 1});
BENCHMARK(RefreshParseBaseline)->ArgNames({"cameras", "cycle"})->Args({10000, 0})->Args({10000, 1});
BENCHMARK(AddCameras)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SweepTick)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SweepExpire)->Arg(20000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The mutexes, the clock and the text conversions want wxBase set up.
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
