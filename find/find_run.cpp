#include "find/find_run.h"

#include "find/arrival_ids.h"
#include "find/camera_listing.h"
#include "find/listing_formats.h"
#include "find/listing_output.h"
#include "find/process_setup.h"
#include "find/prometheus_targets.h"
#include "find/request_sender.h"
#include "find/target_file.h"
#include "find/watch_events.h"
#include "find/request_targets.h"
#include "core/discovery_core.h"
#include "core/discovery_port.h"
#include "diagnosis/report_json.h"
#include "diagnosis/report_text.h"
#include "net/broadcast_recv_native.h"
#include "base/now_seconds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The window's sweep timer.
constexpr auto SweepPeriod = std::chrono::seconds(1);
// How soon a signal, a reader going or a change in the registry is seen.
constexpr auto PollPeriod = std::chrono::milliseconds(100);

struct Intake {
    DiscoveryCore core{FindPace};
    ArrivalIds list;
};

void OnDatagram(void* context, const std::uint8_t* bytes, std::size_t count, std::uint32_t sender,
                std::uint32_t arrival)
{
    auto& intake = *static_cast<Intake*>(context);
    intake.core.Take(intake.list, bytes, count, sender, arrival);
}

void OnEmptyDatagram(void* context, std::uint32_t sender)
{
    static_cast<Intake*>(context)->core.TakeEmpty(sender);
}

// Prints the events since the last call; false once the output is gone.
bool PrintWatchEvents(Intake& intake, WatchEvents& watch, ListingOutput& output, bool& added)
{
    const std::int64_t now = NowSeconds();
    // The snapshot first: the problems then know every camera it holds. In
    // one call's arguments the order is the compiler's, and a camera that
    // came between the two was announced without its problems.
    const std::vector<CameraSnapshot> snapshot = intake.core.Registry().Snapshot();
    for (const WatchEvent& event : watch.Update(snapshot, intake.core.Problems())) {
        added = added || event.kind == WatchEventKind::Added;
        if (!output.Write(FormatWatchEvent(event.kind, now, event.camera) + "\n"))
            return false;
    }
    return true;
}

// The monitoring file after a change in the registry, and each second for
// the lost cameras whose time runs out; false once it cannot be written.
bool KeepTargets(Intake& intake, TargetFile& targets, bool swept, bool& added)
{
    const TargetFile::Clock::time_point at = TargetFile::Clock::now();
    if (intake.list.TakeChanged()) {
        const std::vector<ListedCamera> cameras = ListCameras(intake.core.Registry().Snapshot());
        added = added || !cameras.empty();
        return targets.Update(cameras, NowSeconds(), at);
    }
    return swept ? targets.Expire(NowSeconds(), at) : targets.WritePending(NowSeconds(), at);
}

// The sweep goes at most 1,000 hosts a second, so a short -t may end it
// early; the answers get a second more.
void TellUnaskedHosts(const SweepProgress& progress)
{
    if (progress.asked >= progress.hosts)
        return;
    const unsigned long long seconds = (progress.hosts + 999) / 1000 + 1;
    std::fprintf(stderr,
                 "kovil-find: %llu of the %llu hosts of the typed ranges were asked; -t %llu "
                 "would ask them all\n",
                 static_cast<unsigned long long>(progress.asked),
                 static_cast<unsigned long long>(progress.hosts), seconds);
}

} // namespace

int RunFind(const FindOptions& options, ListingOutput& output)
{
    Intake intake;
    NativeBroadcastRecv endpoint; // no receive trace: standard output is the listing's
    if (endpoint.Open(DiscoveryPort, &OnDatagram, &intake, &OnEmptyDatagram) != 0) {
        endpoint.Close();
        std::fprintf(stderr, "kovil-find: cannot open the UDP socket for discovery\n");
        return 2;
    }

    const Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> end;
    if (options.timeout || !options.watch) {
        const std::chrono::duration<double> seconds(options.timeout.value_or(DefaultTimeoutSeconds));
        end = start + std::chrono::duration_cast<Clock::duration>(seconds);
    }

    AskTargets(intake.core.Cycle(), options.targets);
    RequestSender sender(endpoint, intake.core.Cycle());
    sender.Start();

    WatchEvents watch;
    bool added = false;
    bool outputOpen = true;
    std::optional<TargetFile> targets;
    if (options.watch && options.format == ListingFormat::Prometheus) {
        targets.emplace(options.outputPath, options.keepLostSeconds);
        const std::string notice = targets->Restore(NowSeconds());
        if (!notice.empty())
            std::fprintf(stderr, "kovil-find: %s\n", notice.c_str());
    }
    bool timedOut = false;
    Clock::time_point nextSweep = start + SweepPeriod;
    std::uint64_t placesSeen = 0;
    while (!Interrupted()) {
        // The monitoring file is the output there, not standard output.
        if (!targets && output.ReaderGone()) {
            outputOpen = false;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (end && now >= *end) {
            timedOut = true;
            break;
        }
        bool swept = false;
        if (now >= nextSweep) {
            swept = true;
            intake.core.Sweep(intake.list);
            // Once a second, and no catching up after a stall.
            nextSweep += SweepPeriod;
            if (nextSweep <= now)
                nextSweep = now + SweepPeriod;
        }
        if (targets) {
            if (!KeepTargets(intake, *targets, swept, added))
                break;
        } else if (options.watch) {
            // A camera's card, and so its problems, can change while its
            // tile does not.
            const std::uint64_t places = intake.core.Registry().PlacesVersion();
            const bool changed = intake.list.TakeChanged() || places != placesSeen;
            placesSeen = places;
            if (changed && !PrintWatchEvents(intake, watch, output, added)) {
                outputOpen = false;
                break;
            }
        }
        Clock::time_point wake = std::min(now + PollPeriod, nextSweep);
        if (end)
            wake = std::min(wake, *end);
        std::this_thread::sleep_until(wake);
    }

    sender.Stop();
    if (timedOut)
        TellUnaskedHosts(intake.core.Cycle().Progress());
    const std::uint16_t port = endpoint.LocalPort(); // gone with the socket
    endpoint.Close();

    int status = 1;
    if (options.diagnose) {
        const DiagnosisReport report = intake.core.Report(port, ReportReader::Find);
        const std::uint64_t cameras = report.cameras;
        if (outputOpen)
            output.Write(options.format == ListingFormat::Json ? ReportJson(report) + "\n"
                                                               : ReportText(report));
        status = cameras == 0 ? 1 : 0;
    } else if (targets) {
        if (targets->Error().empty()) {
            KeepTargets(intake, *targets, true, added);
            targets->Finish(NowSeconds());
        }
        if (!targets->Error().empty()) {
            std::fprintf(stderr, "kovil-find: %s\n", targets->Error().c_str());
            return 2;
        }
        status = added ? 0 : 1;
    } else if (options.watch) {
        // What came in since the last look still counts.
        if (outputOpen && intake.list.TakeChanged())
            PrintWatchEvents(intake, watch, output, added);
        status = added ? 0 : 1;
    } else {
        std::vector<CameraSnapshot> snapshot = intake.core.Registry().Snapshot();
        const SnapshotRows cameras(std::move(snapshot), intake.core.Problems());
        if (outputOpen)
            WriteListing(options.format, cameras,
                         [&output](std::string_view text) { return output.Write(text); });
        status = cameras.Count() == 0 ? 1 : 0;
    }
    if (!output.Error().empty()) {
        std::fprintf(stderr, "kovil-find: cannot write the listing: %s\n", output.Error().c_str());
        return 2;
    }
    return status;
}
