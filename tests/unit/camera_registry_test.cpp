/*
 * Checks the camera registry from received datagram to tile list. Datagrams and timer ticks are
 * played in at chosen fake-clock times, and the calls made on the list are compared with an
 * expected log, along with the registry's own snapshot. Intake cases cover adding and updating
 * cameras, sweep cases the expiry of silent addresses. The later tests compare expiry with a plain
 * walk over the snapshot, and push the registry to its limits on camera count and text bytes,
 * watching the notices it sends when it fills up and when it has room again.
 */
#include "registry/camera_list.h"
#include "registry/camera_registry.h"
#include "tiles/camera_list_model.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Every call, written out as one line, so a case reads as a call log.
class RecordingList final : public CameraList {
public:
    std::vector<std::string> calls;

    // The returned id is what the registry must use for this camera in later update and remove
    // calls, which is why it is written into the log.
    std::int32_t AddCamera(const wxString& name, const AddressSlots& slots,
                           const wxString& location) override
    {
        const std::int32_t id = nextId++;
        calls.push_back("add " + Texts(name, slots, location) + " -> " + std::to_string(id));
        return id;
    }
    void UpdateCamera(std::int32_t id, const wxString& name, const AddressSlots& slots,
                      const wxString& location) override
    {
        calls.push_back("update " + std::to_string(id) + " " + Texts(name, slots, location));
    }
    void RemoveCamera(std::int32_t id) override { calls.push_back("remove " + std::to_string(id)); }
    void RefreshIfChanged() override { calls.push_back("refresh"); }

private:
    static std::string Texts(const wxString& name, const AddressSlots& slots,
                             const wxString& location)
    {
        return std::string(name.utf8_str()) + "[" + slots[0].address + "|" + slots[1].address
            + "]" + std::string(location.utf8_str());
    }

    // Starts at the same number the tests expect from the real list model, and ids are not given
    // out twice.
    std::int32_t nextId = 4096;
};

// A free slot's time is never read, so it is left out.
std::string Describe(const CameraSnapshot& r)
{
    // Adds the time behind each address, which the call log does not show. A refresh without any
    // list call is visible only here.
    std::string text = r.serial + ": " + r.name + "[";
    for (std::size_t i = 0; i < 2; ++i) {
        if (i > 0)
            text += "|";
        if (!r.slots[i].address.empty())
            text += r.slots[i].address + "@" + std::to_string(r.slots[i].lastSeen);
    }
    return text + "]" + r.location + " #" + std::to_string(r.tileId);
}

// A datagram arriving at a second, or a timer tick at that second.
struct Step {
    // A value of -1 plays a clock that cannot be read.
    std::int64_t clock;
    std::optional<std::string> datagram; // none: a tick
};

Step At(std::int64_t clock, std::string datagram) { return {clock, std::move(datagram)}; }
Step Tick(std::int64_t clock) { return {clock, std::nullopt}; }

struct RegistryCase {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> calls;
    std::vector<std::string> records; // in serial order
};

std::ostream& operator<<(std::ostream& out, const RegistryCase& c)
{
    return out << c.what;
}

class CameraRegistryTest : public FakeClockTest,
                           public testing::WithParamInterface<RegistryCase> {};

// The call log catches wrong or superfluous list calls, and the snapshot catches state that went
// wrong without a call.
TEST_P(CameraRegistryTest, CallsAndRecords)
{
    const RegistryCase& c = GetParam();
    CameraRegistry registry;
    RecordingList list;
    for (const Step& step : c.steps) {
        // Must come before the call, since the registry takes the time from the clock itself.
        FakeClock::now = step.clock;
        if (step.datagram) {
            // A vector holds exactly the datagram's bytes with no terminating zero behind them, as
            // received data would, so the length passed has to be respected.
            const std::vector<char> bytes(step.datagram->begin(), step.datagram->end());
            registry.OnResponse(bytes.data(), bytes.size(), list);
        } else {
            registry.OnTimer(list);
        }
    }
    EXPECT_EQ(list.calls, c.calls);
    std::vector<std::string> records;
    for (const CameraSnapshot& camera : registry.Snapshot())
        records.push_back(Describe(camera));
    EXPECT_EQ(records, c.records);
}

// These five share serial S1 and so describe one camera; they differ in address, name or location
// to trigger one kind of change at a time.
const std::string Cam = R"({"ip":"1.2.3.4","Name":"Cam","Location":"Hall","serial":"S1"})";
const std::string CamRenamed = R"({"ip":"1.2.3.4","Name":"Door","Location":"Hall","serial":"S1"})";
const std::string CamNameless = R"({"ip":"1.2.3.4","Location":"Hall","serial":"S1"})";
const std::string CamSecond = R"({"ip":"5.6.7.8","Name":"Cam","Location":"Hall","serial":"S1"})";
const std::string CamThird = R"({"ip":"9.9.9.9","Name":"Yard","Location":"Out","serial":"S1"})";

// Gives cameras that differ in serial alone. The shared address does not merge them, because
// records are kept by serial, and the absent location arrives as empty text.
std::string Serial(const std::string& serial)
{
    return R"({"ip":"1.2.3.4","Name":"Cam","serial":")" + serial + "\"}";
}

// Beyond the largest 32-bit signed value, so a time squeezed into 32 bits anywhere on the way
// would spoil the expiry.
constexpr std::int64_t Late = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 100;

// A tile is updated only when a shown text changes; a new time alone causes no call. A third
// address finds both slots taken and is lost, but name and location of the same datagram still
// apply. An empty ip takes no slot, so a camera first heard that way has nothing to keep it beyond
// the next tick.
const RegistryCase Intake[] = {
    {"first response", {At(100, Cam)},
     {"add Cam[1.2.3.4|]Hall -> 4096"},
     {"S1: Cam[1.2.3.4@100|]Hall #4096"}},
    {"identical response only refreshes", {At(100, Cam), At(105, Cam)},
     {"add Cam[1.2.3.4|]Hall -> 4096"},
     {"S1: Cam[1.2.3.4@105|]Hall #4096"}},
    {"new name rewrites the tile", {At(100, Cam), At(105, CamRenamed)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "update 4096 Door[1.2.3.4|]Hall"},
     {"S1: Door[1.2.3.4@105|]Hall #4096"}},
    {"lost name becomes kv200", {At(100, Cam), At(105, CamNameless)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "update 4096 kv200[1.2.3.4|]Hall"},
     {"S1: kv200[1.2.3.4@105|]Hall #4096"}},
    {"second address fills the free slot", {At(100, Cam), At(105, CamSecond)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "update 4096 Cam[1.2.3.4|5.6.7.8]Hall"},
     {"S1: Cam[1.2.3.4@100|5.6.7.8@105]Hall #4096"}},
    {"third address is lost but texts apply", {At(100, Cam), At(105, CamSecond), At(110, CamThird)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "update 4096 Cam[1.2.3.4|5.6.7.8]Hall",
      "update 4096 Yard[1.2.3.4|5.6.7.8]Out"},
     {"S1: Yard[1.2.3.4@100|5.6.7.8@105]Out #4096"}},
    {"no serial files under ip, a later serial is another camera",
     {At(100, R"({"ip":"1.2.3.4"})"), At(101, R"({"ip":"1.2.3.4","serial":"S1"})")},
     {"add kv200[1.2.3.4|] -> 4096", "add kv200[1.2.3.4|] -> 4097"},
     {"1.2.3.4: kv200[1.2.3.4@100|] #4096", "S1: kv200[1.2.3.4@101|] #4097"}},
    {"empty ip gives a tile without address, gone at the next tick",
     {At(100, R"({"ip":"","Name":"Cam","serial":"S0"})"), Tick(100)},
     {"add Cam[|] -> 4096", "remove 4096", "refresh"},
     {}},
    {"empty ip for a known serial changes texts only", {At(100, Cam),
      At(105, R"({"ip":"","Name":"Door","Location":"Hall","serial":"S1"})")},
     {"add Cam[1.2.3.4|]Hall -> 4096", "update 4096 Door[1.2.3.4|]Hall"},
     {"S1: Door[1.2.3.4@100|]Hall #4096"}},
    {"dropped datagram changes nothing", {At(100, Cam), At(105, R"({"IP":5,"ip":"5.6.7.8"})")},
     {"add Cam[1.2.3.4|]Hall -> 4096"},
     {"S1: Cam[1.2.3.4@100|]Hall #4096"}},
    {"utf8 name reaches the tile", {At(100, R"({"ip":"1.2.3.4","Name":"K\u00fcche"})")},
     {"add K\xc3\xbc" "che[1.2.3.4|] -> 4096"},
     {"1.2.3.4: K\xc3\xbc" "che[1.2.3.4@100|] #4096"}},
};

// An address goes once more than 21 seconds have passed: heard at 100, it stays at 121 and goes at
// 122. Each expired slot sends its own update, a camera left without addresses is then removed,
// and one refresh ends the tick. Serials compare as bytes, so S1 is handled before a. With the
// clock at -1 the age comes out negative and nothing expires, while a stamp of -1 looks very old
// at 1000.
const RegistryCase Sweep[] = {
    {"empty registry still refreshes", {Tick(100)}, {"refresh"}, {}},
    {"21 seconds stay, 22 go", {At(100, Cam), Tick(121), Tick(122)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "refresh", "update 4096 Cam[|]Hall", "remove 4096",
      "refresh"},
     {}},
    {"after 2038 too", {At(Late, Cam), Tick(Late + 21), Tick(Late + 22)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "refresh", "update 4096 Cam[|]Hall", "remove 4096",
      "refresh"},
     {}},
    {"one of two addresses expires", {At(100, Cam), At(110, CamSecond), Tick(122)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "update 4096 Cam[1.2.3.4|5.6.7.8]Hall",
      "update 4096 Cam[|5.6.7.8]Hall", "refresh"},
     {"S1: Cam[|5.6.7.8@110]Hall #4096"}},
    {"both addresses in one tick", {At(100, Cam), At(100, CamSecond), Tick(122)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "update 4096 Cam[1.2.3.4|5.6.7.8]Hall",
      "update 4096 Cam[|5.6.7.8]Hall", "update 4096 Cam[|]Hall", "remove 4096", "refresh"},
     {}},
    {"three silent cameras go in one tick in serial order, one refresh",
     {At(100, Serial("c")), At(100, Serial("a")), At(100, Serial("b")), Tick(122), Tick(123)},
     {"add Cam[1.2.3.4|] -> 4096", "add Cam[1.2.3.4|] -> 4097", "add Cam[1.2.3.4|] -> 4098",
      "update 4097 Cam[|]", "remove 4097", "update 4098 Cam[|]", "remove 4098",
      "update 4096 Cam[|]", "remove 4096", "refresh", "refresh"},
     {}},
    {"only the silent go, the walk goes on past a removal",
     {At(100, Serial("a")), At(100, Serial("b")), At(100, Serial("c")), At(100, Serial("d")),
      At(110, Serial("b")), At(110, Serial("d")), Tick(122)},
     {"add Cam[1.2.3.4|] -> 4096", "add Cam[1.2.3.4|] -> 4097", "add Cam[1.2.3.4|] -> 4098",
      "add Cam[1.2.3.4|] -> 4099", "update 4096 Cam[|]", "remove 4096", "update 4098 Cam[|]",
      "remove 4098", "refresh"},
     {"b: Cam[1.2.3.4@110|] #4097", "d: Cam[1.2.3.4@110|] #4099"}},
    {"a camera with one live and one silent slot keeps its tile with one address",
     {At(100, Serial("a")), At(100, Cam), At(112, CamSecond), At(112, Serial("z")), Tick(122)},
     {"add Cam[1.2.3.4|] -> 4096", "add Cam[1.2.3.4|]Hall -> 4097",
      "update 4097 Cam[1.2.3.4|5.6.7.8]Hall", "add Cam[1.2.3.4|] -> 4098",
      "update 4097 Cam[|5.6.7.8]Hall", "update 4096 Cam[|]", "remove 4096", "refresh"},
     {"S1: Cam[|5.6.7.8@112]Hall #4097", "z: Cam[1.2.3.4@112|] #4098"}},
    {"no clock expires nothing", {At(100, Cam), Tick(-1)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "refresh"},
     {"S1: Cam[1.2.3.4@100|]Hall #4096"}},
    {"stamped without clock expires once it works", {At(-1, Cam), Tick(-1), Tick(1000)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "refresh", "update 4096 Cam[|]Hall", "remove 4096",
      "refresh"},
     {}},
};

// Both tables run through the same test body; the prefix tells their results apart.
INSTANTIATE_TEST_SUITE_P(Intake, CameraRegistryTest, testing::ValuesIn(Intake));
INSTANTIATE_TEST_SUITE_P(Sweep, CameraRegistryTest, testing::ValuesIn(Sweep));

class CameraRegistryRead : public FakeClockTest {};

TEST_F(CameraRegistryRead, SnapshotAndDetailsCopyWhatWasReceived)
{
    CameraRegistry registry;
    RecordingList list;
    const std::string later = R"({"ip":"10.0.0.9","Name":"B\u00e4r","serial":"A"})";
    FakeClock::now = 100;
    registry.OnResponse(CamSecond.data(), CamSecond.size(), list); // serial S1, tile 4096
    FakeClock::now = 103;
    registry.OnResponse(later.data(), later.size(), list); // serial A, tile 4097
    registry.OnResponse(Cam.data(), Cam.size(), list);

    const std::vector<CameraSnapshot> all = registry.Snapshot();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].serial, "A"); // serial order
    EXPECT_EQ(all[0].name, "B\xc3\xa4r");
    // Counts arrivals from 0. Serial A was heard second and has 1, although it comes first in the
    // snapshot.
    EXPECT_EQ(all[0].firstSeen, 1u);
    EXPECT_EQ(all[1].serial, "S1");
    EXPECT_EQ(all[1].firstSeen, 0u);
    EXPECT_EQ(all[1].location, "Hall");
    EXPECT_EQ(all[1].slots[0].address, "5.6.7.8");
    EXPECT_EQ(all[1].slots[0].lastSeen, 100);
    EXPECT_EQ(all[1].slots[1].address, "1.2.3.4");
    EXPECT_EQ(all[1].slots[1].lastSeen, 103);

    const std::optional<CameraSnapshot> one = registry.Details(4096);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->serial, "S1");
    EXPECT_EQ(one->tileId, 4096);
    // Only 4096 and 4097 were handed out, so an id past them finds nothing, and neither does a
    // negative one.
    EXPECT_FALSE(registry.Details(4098).has_value());
    EXPECT_FALSE(registry.Details(-1).has_value());
}

// A rack of cameras that all fall silent at once.
class CameraRegistryOutage : public FakeClockTest {};

TEST_F(CameraRegistryOutage, FiveHundredSilentCamerasGoInOneTickInSerialOrder)
{
    CameraRegistry registry;
    RecordingList list;
    // The map sorts as text, which puts R10 before R2, and the removals are expected in that same
    // order.
    std::map<std::string, std::int32_t> idBySerial; // serial order
    FakeClock::now = 100;
    for (int i = 0; i < 500; ++i) {
        // Heard in another order than their serials sort in.
        const std::string serial = "R" + std::to_string((i * 7919) % 500);
        const std::string datagram = Serial(serial);
        registry.OnResponse(datagram.data(), datagram.size(), list);
        idBySerial[serial] = 4096 + i;
    }
    FakeClock::now = 121;
    registry.OnTimer(list);
    EXPECT_EQ(registry.Snapshot().size(), 500u);

    // Drops the adds and the first refresh, so the comparison sees the second tick alone.
    list.calls.clear();
    FakeClock::now = 122;
    registry.OnTimer(list);
    std::vector<std::string> expected;
    for (const auto& [serial, id] : idBySerial) {
        expected.push_back("update " + std::to_string(id) + " Cam[|]");
        expected.push_back("remove " + std::to_string(id));
    }
    expected.push_back("refresh");
    EXPECT_EQ(list.calls, expected);
    EXPECT_TRUE(registry.Snapshot().empty());
    // The byte count must fall back to zero with the last camera; a leftover would shrink the room
    // for later ones for good.
    EXPECT_EQ(registry.TextBytes(), 0u);
}

// Against a walk of every camera in serial order, ticks with times that
// jump and step back, cameras with two addresses, one address or none:
// each tick removes the same addresses and cameras, in the same order.
TEST_F(CameraRegistryOutage, TicksMatchAWalkOfEveryCamera)
{
    CameraRegistry registry;
    RecordingList list;
    // The fixed seed repeats the same sequence on each run with the same standard library, so a
    // failing step can be reached again.
    std::mt19937 random(7);
    const auto pick = [&random](int below) {
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    };
    std::int64_t now = 1000;
    int expiredTicks = 0;
    for (int step = 0; step < 4000; ++step) {
        // One step in ten moves the clock back by up to 4 seconds; the others move it forward by 0
        // to 2. Stamps can therefore lie in the future or out of arrival order, which would upset
        // a sweep that relies on times only growing.
        now += pick(10) == 0 ? -pick(5) : pick(3);
        FakeClock::now = now;
        // About seven steps in eight deliver a datagram, and the rest are ticks that get compared.
        if (pick(8) != 0) {
            const int camera = pick(60);
            const char* ips[] = {"", "10.0.0.", "10.0.1.", "10.0.2."};
            std::string ip = ips[pick(4)];
            if (!ip.empty())
                ip += std::to_string(camera);
            const std::string datagram = R"({"ip":")" + ip + R"(","Name":"N)"
                + std::to_string(pick(2)) + R"(","serial":"C)" + std::to_string(camera) + "\"}";
            registry.OnResponse(datagram.data(), datagram.size(), list);
            continue;
        }
        std::vector<std::string> expected;
        // Taken before the tick and by value, so clearing slots here works out the expected result
        // without touching the registry.
        for (CameraSnapshot camera : registry.Snapshot()) {
            for (AddressSlot& slot : camera.slots) {
                if (slot.address.empty() || now - slot.lastSeen <= 21)
                    continue;
                // Cleared before the line is built, because an update shows what is left. If both
                // slots expire, the first line still has the second address and the second line
                // has none.
                slot.address.clear();
                expected.push_back("update " + std::to_string(camera.tileId) + " " + camera.name
                                   + "[" + camera.slots[0].address + "|"
                                   + camera.slots[1].address + "]");
            }
            // Outside the slot loop, so a camera that never had an address gets its remove without
            // an update before it.
            if (camera.slots[0].address.empty() && camera.slots[1].address.empty())
                expected.push_back("remove " + std::to_string(camera.tileId));
        }
        expected.push_back("refresh");
        // Adds one when the tick expects more than the closing refresh.
        expiredTicks += expected.size() > 1;
        list.calls.clear();
        registry.OnTimer(list);
        // Fatal, since after a first mismatch the following steps would only repeat it.
        ASSERT_EQ(list.calls, expected) << "tick at step " << step;
    }
    EXPECT_GT(expiredTicks, 20); // the walk was put to the test
}

// The bounds, over the panel's real list, so that a dropped camera is seen
// to get no tile either.
class CameraRegistryBounds : public FakeClockTest {
protected:
    void Receive(const std::string& datagram)
    {
        registry.OnResponse(datagram.data(), datagram.size(), tiles);
    }

    // Declared before the registry, whose callback writes to it, so that it is built earlier and
    // destroyed later.
    std::vector<CapacityChange> notices;
    CameraRegistry registry{[this](CapacityChange change) { notices.push_back(change); }};
    // The two callbacks do nothing; only the model's contents matter here.
    CameraListModel tiles{{[] {}, [](std::int32_t) {}}};
};

using Notices = std::vector<CapacityChange>;

// The text bytes come to the name's length plus 7 for the address and the serial's length: H0 with
// the default length needs 60,009.
std::string Huge(const std::string& serial, char letter = 'N',
                 std::size_t length = 60'000)
{
    return R"({"ip":"1.2.3.4","Name":")" + std::string(length, letter) + R"(","serial":")"
        + serial + "\"}";
}

TEST_F(CameraRegistryBounds, CountBoundDropsTheNewCameraUntilTheListExpires)
{
    FakeClock::now = 100;
    // The loop includes its end value and so sends one camera more than allowed. That last one
    // must be dropped.
    for (std::size_t i = 0; i <= CameraRegistry::MaxCameras; ++i)
        Receive(Serial("F" + std::to_string(i)));
    EXPECT_EQ(registry.Snapshot().size(), CameraRegistry::MaxCameras);
    EXPECT_EQ(tiles.Size(), CameraRegistry::MaxCameras);
    EXPECT_EQ(notices, Notices{CapacityChange::Full});
    // The id the dropped camera would have received.
    EXPECT_FALSE(registry.Details(4096 + static_cast<std::int32_t>(CameraRegistry::MaxCameras)));

    // Still full: more new serials are dropped without a second line, and
    // a known camera is handled as always.
    FakeClock::now = 110;
    Receive(Serial("another"));
    // A known serial needs no new place. Its second address is stamped 110 and is just 12 seconds
    // old at 122, which is what keeps F7 alive when its first address goes.
    Receive(R"({"ip":"5.6.7.8","Name":"Moved","serial":"F7"})");
    const std::vector<CameraSnapshot> full = registry.Snapshot();
    EXPECT_EQ(full.size(), CameraRegistry::MaxCameras);
    const auto moved = std::find_if(full.begin(), full.end(),
                                    [](const CameraSnapshot& c) { return c.serial == "F7"; });
    ASSERT_NE(moved, full.end());
    EXPECT_EQ(moved->name, "Moved");
    EXPECT_EQ(moved->slots[1].address, "5.6.7.8");
    EXPECT_EQ(notices, Notices{CapacityChange::Full});

    FakeClock::now = 121;
    registry.OnTimer(tiles);
    EXPECT_EQ(notices, Notices{CapacityChange::Full}); // nothing expired yet

    // 21 seconds of silence: every camera but F7 goes in one tick.
    FakeClock::now = 122;
    registry.OnTimer(tiles);
    EXPECT_EQ(registry.Snapshot().size(), 1u);
    EXPECT_EQ(tiles.Size(), 1u);
    EXPECT_EQ(notices, (Notices{CapacityChange::Full, CapacityChange::Room}));
    // A second tick with the same room must not repeat the notice. The serial refused earlier is
    // then accepted.
    registry.OnTimer(tiles);
    Receive(Serial("another"));
    EXPECT_EQ(registry.Snapshot().size(), 2u);
    EXPECT_EQ(notices, (Notices{CapacityChange::Full, CapacityChange::Room}));
}

// A few hundred cameras with one 60,000-byte text each, in each member in
// turn: every text counts, as the bytes received.
class CameraRegistryByteBound : public CameraRegistryBounds,
                                public testing::WithParamInterface<const char*> {
protected:
    // Fills texts with what camera i sends and returns the datagram made from it, so the caller
    // can later compare the record with the map. The member named by the test parameter gets the
    // huge text.
    static std::string Texts(int i, std::map<std::string, std::string>& texts)
    {
        char serial[16];
        std::snprintf(serial, sizeof serial, "H%03d", i);
        texts = {{"ip", "1.2.3.4"}, {"Name", "Cam"}, {"Location", ""}, {"serial", serial}};
        const std::string member = GetParam();
        // The serial must stay distinct for each camera, so its 60,000 bytes are 59,996 filler
        // letters and the four of the short serial.
        texts[member] = member == "serial" ? std::string(59'996, 'S') + serial
                                           : std::string(60'000, 'X');
        std::string datagram = "{";
        // A length above 1 means a member already follows the opening brace, so a comma is due.
        for (const auto& [key, text] : texts)
            datagram += (datagram.size() > 1 ? ",\"" : "\"") + key + "\":\"" + text + "\"";
        return datagram + "}";
    }
};

TEST_P(CameraRegistryByteBound, StopsHugeTextsAndKeepsWhatFits)
{
    FakeClock::now = 100;
    std::map<std::string, std::string> texts;
    for (int i = 0; i < 300; ++i)
        Receive(Texts(i, texts));
    // 60,000 bytes and the other three of these.
    const std::map<std::string, std::size_t> usual{
        {"ip", 7}, {"Name", 3}, {"Location", 0}, {"serial", 4}};
    // The usual four texts make 14 bytes, and the huge one replaces its own share: for Name that
    // is 60,000 + 14 - 3 = 60,011, for ip 60,007.
    const std::size_t each = 60'000 + 14 - usual.at(GetParam());
    // Whole cameras only; the division drops the remainder that is too small for another huge one.
    const std::size_t fit = CameraRegistry::MaxTextBytes / each;
    const std::vector<CameraSnapshot> cameras = registry.Snapshot();
    ASSERT_EQ(cameras.size(), fit);
    EXPECT_EQ(tiles.Size(), fit);
    EXPECT_EQ(registry.TextBytes(), fit * each);
    EXPECT_EQ(notices, Notices{CapacityChange::Full});
    // The last one taken, kept as received.
    Texts(static_cast<int>(fit) - 1, texts);
    // The padded serials sort in the order they were sent, so the last in serial order is also the
    // last one taken.
    const CameraSnapshot& last = cameras.back();
    EXPECT_EQ(last.serial, texts["serial"]);
    EXPECT_EQ(last.name, texts["Name"]);
    EXPECT_EQ(last.location, texts["Location"]);
    EXPECT_EQ(last.slots[0].address, texts["ip"]);

    // The bound refuses only what would pass it: a small camera still fits.
    Receive(Serial("small"));
    EXPECT_EQ(registry.Snapshot().size(), fit + 1);
    EXPECT_LE(registry.TextBytes(), CameraRegistry::MaxTextBytes);

    FakeClock::now = 122;
    registry.OnTimer(tiles);
    EXPECT_TRUE(registry.Snapshot().empty());
    EXPECT_EQ(tiles.Size(), 0u);
    EXPECT_EQ(registry.TextBytes(), 0u);
    EXPECT_EQ(notices, (Notices{CapacityChange::Full, CapacityChange::Room}));
}

INSTANTIATE_TEST_SUITE_P(EachText, CameraRegistryByteBound,
                         testing::Values("Name", "serial", "Location", "ip"));

TEST_F(CameraRegistryBounds, KnownCameraCannotGrowPastTheByteBound)
{
    FakeClock::now = 100;
    Receive(Cam); // S1: Cam, 1.2.3.4, Hall
    // Runs until the first refusal, so the room left is less than one more huge camera needs. With
    // a serial of up to four bytes that is at most 60,011, the limit checked below.
    for (int i = 0; notices.empty(); ++i)
        Receive(Huge("H" + std::to_string(i)));
    const std::size_t held = registry.TextBytes();
    const std::size_t room = CameraRegistry::MaxTextBytes - held;
    ASSERT_LT(room, 60'011u);

    // A new name one byte longer than the room: refused, the time moves on.
    FakeClock::now = 105;
    // The new name replaces the three bytes of "Cam", so its length of 3 + room + 1 grows the
    // total by room + 1. With 100 bytes of room it would be 104 long and need 101 more.
    const std::string tooLong = R"({"ip":"1.2.3.4","Name":")" + std::string(3 + room + 1, 'x')
        + R"(","Location":"Hall","serial":"S1"})";
    Receive(tooLong);
    std::optional<CameraSnapshot> s1 = registry.Details(4096);
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->name, "Cam");
    EXPECT_EQ(s1->slots[0].lastSeen, 105);
    EXPECT_EQ(tiles.Find(4096)->Name(), "Cam");
    EXPECT_EQ(registry.TextBytes(), held);

    // Exactly filling the bound is allowed.
    const std::string fits = R"({"ip":"1.2.3.4","Name":")" + std::string(3 + room, 'y')
        + R"(","Location":"Hall","serial":"S1"})";
    Receive(fits);
    EXPECT_EQ(registry.Details(4096)->name, std::string(3 + room, 'y'));
    EXPECT_EQ(registry.TextBytes(), CameraRegistry::MaxTextBytes);

    // A new address that would pass the bound is not stored either.
    FakeClock::now = 106;
    // The name is unchanged and the total already sits on the bound, so the seven bytes of the
    // address alone decide the refusal.
    Receive(R"({"ip":"5.6.7.8","Name":")" + std::string(3 + room, 'y')
            + R"(","Location":"Hall","serial":"S1"})");
    EXPECT_TRUE(registry.Details(4096)->slots[1].address.empty());

    // Shrinking always fits.
    Receive(CamRenamed);
    EXPECT_EQ(registry.Details(4096)->name, "Door");
    EXPECT_EQ(tiles.Find(4096)->Name(), "Door");
    // Neither the refused changes to a known camera nor the bytes just given back add a notice.
    EXPECT_EQ(notices, Notices{CapacityChange::Full});
}

TEST_F(CameraRegistryBounds, RoomOnlyOnceTheRefusedAnswerFits)
{
    FakeClock::now = 100;
    // Twenty small cameras hold 250 bytes: ten with two-letter serials at 12 each and ten with
    // three-letter serials at 13.
    for (int i = 0; i < 20; ++i)
        Receive(Serial("s" + std::to_string(i)));
    const std::size_t small = registry.TextBytes();
    FakeClock::now = 110;
    for (int i = 0; notices.empty(); ++i)
        Receive(Huge("H" + std::to_string(i)));
    // Refused, and needing one byte more than the small cameras hold:
    // "late" and "1.2.3.4" are 11 bytes of it.
    const std::size_t room = CameraRegistry::MaxTextBytes - registry.TextBytes();
    // Together with the 11 bytes this camera needs room + small + 1. Once the small cameras are
    // gone, room + small is free, which is still one byte short.
    Receive(Huge("late", 'L', room + small + 1 - 11));
    EXPECT_FALSE(registry.Details(4096 + static_cast<std::int32_t>(tiles.Size())));

    FakeClock::now = 122;
    registry.OnTimer(tiles); // the small cameras go, the huge ones stay
    EXPECT_EQ(tiles.Size(), registry.Snapshot().size());
    // Shows that exactly the small cameras' bytes were given back, so the missing notice is due to
    // the single byte and not to a wrong count.
    EXPECT_EQ(registry.TextBytes() + room + small + 1, CameraRegistry::MaxTextBytes + 1);
    EXPECT_EQ(notices, Notices{CapacityChange::Full});

    // The huge cameras were heard at 110 and are now 22 seconds silent. With them gone the refused
    // one would fit, and only now is room reported.
    FakeClock::now = 132;
    registry.OnTimer(tiles);
    EXPECT_TRUE(registry.Snapshot().empty());
    EXPECT_EQ(notices, (Notices{CapacityChange::Full, CapacityChange::Room}));
}

TEST(CapacityNotice, PrintsTheLinesOnStandardError)
{
    // Catches what is written to standard error, so both lines are compared exactly, line ends and
    // order included.
    testing::internal::CaptureStderr();
    PrintCapacityNotice(CapacityChange::Full);
    PrintCapacityNotice(CapacityChange::Room);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "camera list full: new cameras are ignored until some expire\n"
              "camera list has room again\n");
}

} // namespace
