// The registry and the panel's real list, driven by a
// receive thread, a timer thread and a thread that paints and points, with
// no window and no display.

#include "base/network_text.h"
#include "base/now_seconds.h"
#include "discovery/discovery_request.h"
#include "registry/camera_registry.h"
#include "tiles/camera_list_model.h"
#include "tiles/camera_page.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/thread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rounds = 4;
constexpr auto RoundTime = std::chrono::milliseconds(500);
// Far above a run's couple of seconds, also under ThreadSanitizer; reaching
// it means some thread is stuck on a lock.
constexpr auto Deadline = std::chrono::seconds(60);
constexpr std::int64_t Expiry = 21;

std::atomic<std::int64_t> fakeNow{1'700'000'000};

std::int64_t FakeSeconds()
{
    return fakeNow.load();
}

// Ends the process when the test outlives its deadline: a deadlocked test
// fails instead of hanging until ctest gives up on it.
class Watchdog {
public:
    explicit Watchdog(const char* what)
        : thread([this, what] {
              std::unique_lock<std::mutex> hold(mutex);
              if (!wakeUp.wait_for(hold, Deadline, [this] { return done; })) {
                  std::fprintf(stderr, "%s: still running after %lld s, deadlock?\n", what,
                               static_cast<long long>(Deadline.count()));
                  std::fflush(stderr);
                  std::_Exit(EXIT_FAILURE);
              }
          })
    {
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            done = true;
        }
        wakeUp.notify_one();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool done = false;
    std::thread thread; // last, so it starts after the members it uses
};

int Held(const AddressSlots& slots)
{
    return !slots[0].address.empty() + !slots[1].address.empty();
}

int Held(const std::array<wxString, 2>& addresses)
{
    return !addresses[0].empty() + !addresses[1].empty();
}

// The panel's real list, between the registry and a test-side recorder that
// counts what the registry asks of it; readers copy as the paint and pointer
// handlers do.
class CountedPanel : public CameraList {
public:
    CountedPanel()
        : model({[this] { repaintQueued.store(true); },
                 [this](std::int32_t height) { scrollHeight.store(height); }})
    {
    }

    std::int32_t AddCamera(const wxString& name, const AddressSlots& slots,
                           const wxString& location) override
    {
        ++added;
        return model.AddCamera(name, slots, location);
    }

    void UpdateCamera(std::int32_t id, const wxString& name, const AddressSlots& slots,
                      const wxString& location) override
    {
        // The registry lock serialises every call on a tile, so the tile
        // read here is the one this update replaces.
        if (const std::optional<Tile> tile = model.Find(id);
            tile && Held(slots) < Held(tile->Addresses()))
            ++expired; // only the sweep takes an address away
        model.UpdateCamera(id, name, slots, location);
    }

    void RemoveCamera(std::int32_t id) override
    {
        if (model.Find(id))
            ++removed;
        model.RemoveCamera(id);
    }

    void RefreshIfChanged() override { model.RefreshIfChanged(); }

    // One round of what the interface thread does between timer ticks: the
    // queued repaint, a paint of a window-sized strip, a pointer move and a
    // click. Faults go to the caller's list; only this thread writes it.
    void PaintAndPoint(std::mt19937& random, std::vector<std::string>& faults)
    {
        repaintQueued.store(false);
        const int height = scrollHeight.load() * TileStore::ScrollUnit;
        const int top = static_cast<int>(random() % static_cast<unsigned>(height + 1));
        const std::vector<std::pair<std::int32_t, Tile>> visible =
            model.TilesMeeting(top, top + 600, 15);
        for (std::size_t i = 1; i < visible.size(); ++i) {
            if (visible[i - 1].first >= visible[i].first)
                faults.push_back("painted tiles not in ascending id order");
        }

        const int x = TileStore::Margin + static_cast<int>(random() % TileStore::TileWidth);
        const int y = top + static_cast<int>(random() % 600);
        model.HitTest(x, y);
        if (const std::optional<Tile> tile = model.SelectAt(x, y)) {
            if (!tile->rect.Contains(x, y))
                faults.push_back("hit a tile whose place is elsewhere");
            if (!tile->selected)
                faults.push_back("a hit tile could not be selected");
            const std::optional<wxString> page = CameraPage(tile->Addresses());
            if (page && !page->StartsWith("http://"))
                faults.push_back("page address without http://");
        }
    }

    CameraListModel& Model() { return model; }
    int Added() const { return added.load(); }
    int Removed() const { return removed.load(); }
    int Expired() const { return expired.load(); }

private:
    CameraListModel model;
    std::atomic<bool> repaintQueued{false};
    std::atomic<int> scrollHeight{0};
    std::atomic<int> added{0};
    std::atomic<int> removed{0};
    std::atomic<int> expired{0};
};

// Responses from a drifting crowd of cameras: a window of serials that moves
// on with the clock, so older cameras fall silent and expire while newer
// ones appear; some cameras move between three addresses, some rename, and
// some datagrams are not usable answers at all.
class CameraCrowd {
public:
    explicit CameraCrowd(std::int64_t start) : start(start) {}

    std::string Next()
    {
        const auto base = static_cast<unsigned>((fakeNow.load() - start) / 8);
        const unsigned serial = base + random() % 40;
        const unsigned address = random() % 8 == 0 ? random() % 3 : 0;
        const std::string ip = "10.77." + std::to_string(serial % 250) + "."
            + std::to_string(1 + serial / 250 % 50 + address * 60);

        switch (random() % 20) {
        case 0:
            return std::string(DiscoveryRequest, DiscoveryRequestLength);
        case 1:
            return Garbage();
        case 2:
            return R"({"ip": "10.77.9.9", "Name": "cut off)";
        case 3: // no serial: filed under its address
            return R"({"ip": ")" + ip + R"(", "Name": "bare"})";
        case 4: // no address: a record and tile with nothing to show
            return R"({"ip": "", "serial": "blank-)" + std::to_string(serial) + R"("})";
        case 5:
            return R"({"IP": ")" + ip + R"(", "NAME": "Caf)" + std::string("\xe9")
                + R"(", "SERIAL": "KV-)" + std::to_string(serial) + R"("})";
        default:
            break;
        }
        const std::string name = random() % 16 == 0 ? "renamed " + std::to_string(random() % 3)
                                                     : "cam " + std::to_string(serial);
        return R"({"ip": ")" + ip + R"(", "Name": ")" + name + R"(", "Location": "rack )"
            + std::to_string(serial % 7) + R"(", "serial": "KV-)" + std::to_string(serial)
            + R"("})";
    }

private:
    std::string Garbage()
    {
        std::string bytes(1 + random() % 64, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        return bytes;
    }

    const std::int64_t start;
    std::mt19937 random{20240611};
};

// What must hold whenever no thread is between two steps: one tile per
// record, each showing what its record holds.
void ExpectConsistent(const CameraRegistry& registry, CameraListModel& tiles)
{
    const std::vector<CameraSnapshot> cameras = registry.Snapshot();
    ASSERT_EQ(tiles.Size(), cameras.size());
    std::set<std::int32_t> ids;
    for (const CameraSnapshot& record : cameras) {
        SCOPED_TRACE(record.serial);
        EXPECT_TRUE(ids.insert(record.tileId).second) << "tile id shared";
        EXPECT_FALSE(!record.slots[0].address.empty()
                     && record.slots[0].address == record.slots[1].address);
        const std::optional<Tile> tile = tiles.Find(record.tileId);
        ASSERT_TRUE(tile.has_value());
        EXPECT_EQ(tile->Name(), FromNetworkText(record.name));
        EXPECT_EQ(tile->Location(), FromNetworkText(record.location));
        for (std::size_t i = 0; i < record.slots.size(); ++i)
            EXPECT_EQ(tile->Addresses()[i], FromNetworkText(record.slots[i].address));
    }
}

TEST(RegistryThreads, ReceiveTimerAndPaintRunTogetherAndDrainToEmpty)
{
    Watchdog watchdog("RegistryThreads");
    fakeNow = 1'700'000'000;
    SetClockSource(&FakeSeconds);

    CameraRegistry registry;
    CountedPanel panel;
    CameraCrowd crowd(fakeNow.load());
    std::mt19937 readerRandom(7);
    std::vector<std::string> faults;
    long datagrams = 0;
    long ticks = 0;
    long paints = 0;
    std::size_t mostCameras = 0;

    for (int round = 0; round < Rounds; ++round) {
        std::atomic<bool> stop{false};
        std::thread timer([&] {
            while (!stop.load()) {
                fakeNow.fetch_add(1);
                registry.OnTimer(panel);
                ++ticks;
                // Paces the fake clock: about 22 ticks pass while a serial
                // of the current window is heard from a few dozen times.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        std::thread reader([&] {
            while (!stop.load()) {
                panel.PaintAndPoint(readerRandom, faults);
                ++paints;
            }
        });
        std::thread receiver([&] {
            const auto end = Clock::now() + RoundTime;
            while (Clock::now() < end) {
                const std::string datagram = crowd.Next();
                registry.OnResponse(datagram.data(), datagram.size(), panel);
                ++datagrams;
            }
            stop.store(true);
        });
        receiver.join();
        timer.join();
        reader.join();

        SCOPED_TRACE("after round " + std::to_string(round));
        ExpectConsistent(registry, panel.Model());
        mostCameras = std::max(mostCameras, registry.Snapshot().size());
    }
    std::printf("%ld datagrams, %ld ticks, %ld paints; %d tiles added, %d removed, "
                "%d addresses expired, at most %zu cameras at a pause\n",
                datagrams, ticks, paints, panel.Added(), panel.Removed(), panel.Expired(),
                mostCameras);
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
    // The run must have seen cameras come and go, or it proved little.
    EXPECT_GT(panel.Removed(), 0);
    EXPECT_GT(panel.Expired(), 0);
    EXPECT_GT(mostCameras, 0u);

    // Receiving has stopped: past the expiry one tick takes every camera,
    // while the interface thread keeps painting.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load())
            panel.PaintAndPoint(readerRandom, faults);
    });
    fakeNow.fetch_add(Expiry + 1);
    const int removedBefore = panel.Removed();
    const std::size_t left = registry.Snapshot().size();
    registry.OnTimer(panel);
    stop.store(true);
    reader.join();
    EXPECT_GT(left, 0u) << "nothing left to drain proves little";
    EXPECT_EQ(static_cast<std::size_t>(panel.Removed() - removedBefore), left);

    EXPECT_TRUE(registry.Snapshot().empty());
    EXPECT_EQ(panel.Model().Size(), 0u);
    EXPECT_TRUE(faults.empty());
    SetClockSource(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "cannot initialise wxWidgets\n");
        return EXIT_FAILURE;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
