#include "registry/camera_list.h"
#include "registry/camera_registry.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Every call, written out as one line, so a case reads as a call log.
class RecordingList final : public CameraList {
public:
    std::vector<std::string> calls;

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

    std::int32_t nextId = 4096;
};

// A free slot's time is never read, so it is left out.
std::string Describe(const CameraSnapshot& r)
{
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

TEST_P(CameraRegistryTest, CallsAndRecords)
{
    const RegistryCase& c = GetParam();
    CameraRegistry registry;
    RecordingList list;
    for (const Step& step : c.steps) {
        FakeClock::now = step.clock;
        if (step.datagram) {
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

const std::string Cam = R"({"ip":"1.2.3.4","Name":"Cam","Location":"Hall","serial":"S1"})";
const std::string CamRenamed = R"({"ip":"1.2.3.4","Name":"Door","Location":"Hall","serial":"S1"})";
const std::string CamNameless = R"({"ip":"1.2.3.4","Location":"Hall","serial":"S1"})";
const std::string CamSecond = R"({"ip":"5.6.7.8","Name":"Cam","Location":"Hall","serial":"S1"})";
const std::string CamThird = R"({"ip":"9.9.9.9","Name":"Yard","Location":"Out","serial":"S1"})";

std::string Serial(const std::string& serial)
{
    return R"({"ip":"1.2.3.4","Name":"Cam","serial":")" + serial + "\"}";
}

constexpr std::int64_t Late = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 100;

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
    {"three silent cameras go one per tick in serial order",
     {At(100, Serial("c")), At(100, Serial("a")), At(100, Serial("b")), Tick(122), Tick(123),
      Tick(124)},
     {"add Cam[1.2.3.4|] -> 4096", "add Cam[1.2.3.4|] -> 4097", "add Cam[1.2.3.4|] -> 4098",
      "update 4097 Cam[|]", "remove 4097", "refresh",
      "update 4098 Cam[|]", "remove 4098", "refresh",
      "update 4096 Cam[|]", "remove 4096", "refresh"},
     {}},
    {"removal ends the walk", {At(100, Serial("a")), At(100, Serial("b")), Tick(122)},
     {"add Cam[1.2.3.4|] -> 4096", "add Cam[1.2.3.4|] -> 4097",
      "update 4096 Cam[|]", "remove 4096", "refresh"},
     {"b: Cam[1.2.3.4@100|] #4097"}},
    {"no clock expires nothing", {At(100, Cam), Tick(-1)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "refresh"},
     {"S1: Cam[1.2.3.4@100|]Hall #4096"}},
    {"stamped without clock expires once it works", {At(-1, Cam), Tick(-1), Tick(1000)},
     {"add Cam[1.2.3.4|]Hall -> 4096", "refresh", "update 4096 Cam[|]Hall", "remove 4096",
      "refresh"},
     {}},
};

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
    EXPECT_FALSE(registry.Details(4098).has_value());
    EXPECT_FALSE(registry.Details(-1).has_value());
}

} // namespace
