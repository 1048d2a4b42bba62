/*
 * Checks how cameras that cannot be reached are found and put into words, and two helpers around
 * that: proposing a spare address and reading the kernel's reverse path filter settings. Camera
 * places, network cards and typed entries go into FindCameraProblems; its result feeds both the
 * short line for one problem and the longer hints for the whole list. The verdict tests work on
 * made-up cards, while the filter test builds a small directory tree in place of the real
 * settings.
 */
#include "diagnosis/camera_problems.h"
#include "diagnosis/reverse_path_filter.h"
#include "net/ipv4_address.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

NetworkCard Card(const char* name, const char* address, int prefix)
{
    NetworkCard card;
    card.name = name;
    card.address = *ParseIpv4(address);
    card.prefix = prefix;
    card.broadcast = card.address | ~NetmaskOfPrefix(prefix);
    return card;
}

const NetworkCard Eth0 = Card("eth0", "10.1.2.5", 24);
const NetworkCard Eth1 = Card("eth1", "10.9.0.5", 16);

// Each camera's problems as "serial: name name", in serial order.
std::vector<std::string> Verdicts(const std::vector<CameraPlace>& places,
                                  const std::vector<NetworkCard>& cards,
                                  const std::vector<TypedEntry>& typed = {})
{
    // A camera without problems must be missing from the result altogether. If it were listed with
    // an empty problem list, a bare "A:" line would appear here and the cases that expect no lines
    // would fail.
    std::vector<std::string> lines;
    for (const CameraProblems& camera : FindCameraProblems(places, cards, typed)) {
        std::string line = camera.serial + ":";
        for (const ProblemAt& at : camera.problems)
            line += std::string(" ") + ProblemName(at.problem);
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(CameraProblemsTest, WhichCamerasCannotBeReached)
{
    struct Case {
        const char* what;
        std::vector<CameraPlace> places;
        std::vector<NetworkCard> cards;
        std::vector<TypedEntry> typed;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"on the card's subnet", {{"A", "10.1.2.90", Eth0}}, {Eth0}, {}, {}},
        {"with a port, on the subnet", {{"A", "10.1.2.90:8080", Eth0}}, {Eth0}, {}, {}},
        {"factory address on eth0's wire", {{"A", "192.168.0.90", Eth0}}, {Eth0}, {},
         {"A: other subnet"}},
        {"on another card's subnet", {{"A", "10.9.4.4", Eth0}}, {Eth0, Eth1}, {}, {}},
        {"behind a router, typed", {{"A", "192.168.0.90", Eth0}}, {Eth0},
         {ParseTypedEntry("192.168.0.90")}, {}},
        {"behind a router, in a typed range", {{"A", "192.168.0.90", Eth0}}, {Eth0},
         {ParseTypedEntry("192.168.0.0/24")}, {}},
        {"card unknown: nothing claimed", {{"A", "192.168.0.90", std::nullopt}}, {Eth0}, {}, {}},
        {"no plain address", {{"A", "camera.local", Eth0}}, {Eth0}, {}, {}},
        {"on this computer", {{"A", "127.0.0.13", Eth0}}, {Eth0}, {}, {}},
        {"link-local on a card without one", {{"A", "169.254.7.9", Eth0}}, {Eth0}, {},
         {"A: link-local"}},
        {"link-local on a card with one", {{"A", "169.254.7.9", Eth0}},
         {Eth0, Card("eth0", "169.254.200.1", 16)}, {}, {}},
        {"five cameras, one factory address",
         {{"A", "192.168.0.90", Eth0}, {"B", "192.168.0.90", Eth0}, {"C", "192.168.0.90:80", Eth0}},
         {Eth0}, {},
         {"A: other subnet address conflict", "B: other subnet address conflict",
          "C: other subnet address conflict"}},
        {"a conflict needs no card",
         {{"A", "10.1.2.7", std::nullopt}, {"B", "10.1.2.7", std::nullopt}}, {Eth0}, {},
         {"A: address conflict", "B: address conflict"}},
        // In the order of answers: when each came to the address, its latest there.
        {"a device that took over a silent one's address is no conflict",
         {{"A", "10.1.2.7", Eth0, 1, 4}, {"B", "10.1.2.7", Eth0, 5, 9}}, {Eth0}, {}, {}},
        {"twins answering since the later came are, the silent one not",
         {{"A", "10.1.2.7", Eth0, 2, 9}, {"B", "10.1.2.7", Eth0, 5, 8},
          {"C", "10.1.2.7", Eth0, 1, 3}},
         {Eth0}, {}, {"A: address conflict", "B: address conflict"}},
        {"one camera's two answers are no conflict",
         {{"A", "10.1.2.7", Eth0}, {"A", "10.1.2.7", Eth0}}, {Eth0}, {}, {}},
        {"only the foreign address counts",
         {{"A", "10.1.2.7", Eth0}, {"A", "192.168.0.90", Eth0}}, {Eth0}, {}, {"A: other subnet"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Verdicts(c.places, c.cards, c.typed), c.expected) << c.what;
}

TEST(CameraProblemsTest, LinesInWords)
{
    const std::vector<CameraProblems> found = FindCameraProblems(
        {{"KV-0001", "192.168.0.90", Eth0}, {"KV-0002", "192.168.0.90", Eth0},
         {"KV-0003", "192.168.0.90", Eth0}, {"KV-0009", "169.254.3.3", Eth0}},
        {Eth0}, {});
    // Fatal checks, because the lines below index into the results.
    ASSERT_EQ(found.size(), 4u);
    ASSERT_EQ(found[0].problems.size(), 2u);
    EXPECT_EQ(ProblemLine(found[0].problems[0], "KV-0001"),
              "outside eth0's network 10.1.2.0/24: its page cannot be reached from here");
    // The camera's own serial is passed in so that it can be left out of the claimants: KV-0001
    // reads only about KV-0002 and KV-0003.
    EXPECT_EQ(ProblemLine(found[0].problems[1], "KV-0001"),
              "address 192.168.0.90 also claimed by KV-0002, KV-0003");
    EXPECT_EQ(ProblemLine(found[3].problems[0], "KV-0009"),
              "link-local address: eth0 has no address in 169.254.0.0/16, so its page cannot be "
              "reached from here");
}

TEST(CameraProblemsTest, DiagnosisHintsNameSerialAddressAndCardAndEachConflictOnce)
{
    const std::vector<CameraProblems> found = FindCameraProblems(
        {{"KV-0001", "192.168.0.90", Eth0}, {"KV-0002", "192.168.0.90", Eth0},
         {"KV-0003", "192.168.0.90:80", Eth0}, {"KV-0009", "169.254.3.3", Eth0}},
        {Eth0}, {});
    // The conflict line comes right after the hint of the first camera in it and is not repeated
    // for the other two. KV-0003 keeps its port in its own hint, yet is counted under the bare
    // address. The network proposed for eth0 is the /24 around the camera's address.
    const Lines expected = {
        "KV-0001 (192.168.0.90) answered on eth0 but is outside its network 10.1.2.0/24: give "
        "eth0 an address in 192.168.0.0/24 or change the camera's address",
        "192.168.0.90 is claimed by 3 cameras: KV-0001, KV-0002, KV-0003",
        "KV-0002 (192.168.0.90) answered on eth0 but is outside its network 10.1.2.0/24: give "
        "eth0 an address in 192.168.0.0/24 or change the camera's address",
        "KV-0003 (192.168.0.90:80) answered on eth0 but is outside its network 10.1.2.0/24: give "
        "eth0 an address in 192.168.0.0/24 or change the camera's address",
        "KV-0009 (169.254.3.3) answered on eth0 with a link-local address, and eth0 has none in "
        "169.254.0.0/16: give eth0 an address in 169.254.0.0/16 or give the camera an address in "
        "your network",
    };
    EXPECT_EQ(ProblemHints(found), expected);
}

// Thousands of cameras on one factory address: each names a few of the
// others and counts the rest, so the verdict stays linear in the cameras.
TEST(CameraProblemsTest, AFloodOnOneAddressNamesAFewAndCountsTheRest)
{
    std::vector<CameraPlace> places;
    for (int i = 0; i < 5000; ++i) {
        // Four padded digits make text order equal to counting order, so S0000 comes first and
        // S4999 last.
        char serial[16];
        std::snprintf(serial, sizeof serial, "S%04d", i);
        places.push_back({serial, "10.1.2.7", Eth0});
    }
    const std::vector<CameraProblems> found = FindCameraProblems(places, {Eth0}, {});
    ASSERT_EQ(found.size(), 5000u);
    const ProblemAt& first = found.front().problems.at(0);
    const ProblemAt& last = found.back().problems.at(0);
    EXPECT_EQ(first.claimedBy, 5000u);
    // The first camera is among the few named, so its list needs no addition. The last is not, and
    // its own serial is appended, which makes one more.
    EXPECT_EQ(first.claimants.size(), MaxClaimantsNamed);
    EXPECT_EQ(last.claimants.size(), MaxClaimantsNamed + 1);
    EXPECT_EQ(last.claimants.back(), "S4999");
    // Eight named, 4991 counted and the camera itself make 5000. For S0000 one of the eight is
    // itself, so seven are named and 4992 counted.
    EXPECT_EQ(ProblemLine(last, "S4999"),
              "address 10.1.2.7 also claimed by S0000, S0001, S0002, S0003, S0004, S0005, S0006, "
              "S0007 and 4991 more");
    EXPECT_EQ(ProblemLine(first, "S0000"),
              "address 10.1.2.7 also claimed by S0001, S0002, S0003, S0004, S0005, S0006, S0007 "
              "and 4992 more");
    // The address lies on eth0's subnet, so the conflict is the sole problem and 5000 cameras give
    // a single hint.
    EXPECT_EQ(ProblemHints(found).size(), 1u);
}

TEST(CameraProblemsTest, SpareAddressIsFreeAndNoNetworkOrBroadcast)
{
    struct Case {
        const char* address;
        std::vector<std::string> taken;
        const char* expected; // "none" when there is none
        int prefix;
    };
    std::vector<std::string> full;
    for (int last = 0; last <= 255; ++last)
        full.push_back("192.168.0." + std::to_string(last));
    const std::vector<Case> cases = {
        {"192.168.0.90", {}, "192.168.0.250", 24},
        {"192.168.0.250", {"192.168.0.249:80"}, "192.168.0.248", 24},
        {"192.168.0.90", full, "none", 24},
        {"169.254.7.9", {}, "169.254.7.250", 16},
        {"169.254.0.9", {}, "169.254.1.250", 16},
        {"camera.local", {}, "none", 24},
    };
    for (const Case& c : cases) {
        const std::optional<SpareAddress> spare = SpareAddressNear(c.address, c.taken);
        EXPECT_EQ(spare ? Ipv4Text(spare->address) : std::string("none"), c.expected) << c.address;
        if (spare) {
            EXPECT_EQ(spare->prefix, c.prefix) << c.address;
        }
    }
    // Leaves out .0 and .255, so the list starts at .1 and its element 10 is .11. Once that is
    // erased, .11 is the one free host address, and the search has to go far below 250 to reach
    // it.
    std::vector<std::string> allButNetworkAndBroadcast(full.begin() + 1, full.end() - 1);
    allButNetworkAndBroadcast.erase(allButNetworkAndBroadcast.begin() + 10);
    const std::optional<SpareAddress> last = SpareAddressNear("192.168.0.90", allButNetworkAndBroadcast);
    ASSERT_TRUE(last);
    EXPECT_EQ(Ipv4Text(last->address), "192.168.0.11");
}

TEST(ReversePathFilterTest, TheHigherValueOfCardAndAllCounts)
{
    // The process id keeps test processes running at the same time out of each other's directory.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("kovil-rp-" + std::to_string(::getpid()));
    // Opening the stream truncates the file, so a later write for the same card replaces its
    // value.
    const auto write = [&root](const std::string& card, int mode) {
        std::filesystem::create_directories(root / card);
        std::ofstream(root / card / "rp_filter") << mode << '\n';
    };
    write("all", 0);
    write("eth0", 1);
    write("eth1", 0);
    write("eth2", 2);
    // With "all" at 0 each card's own value decides: eth0 has 1, eth2 has 2, and eth1 stays at 0
    // and is left out. The repeated eth0 is reported once, and a name with a path in it or without
    // a file yields no entry.
    std::vector<CardFilter> filters =
        ReversePathFilters({"eth0", "eth1", "eth2", "eth0", "../x", "gone"}, root.string());
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].card, "eth0");
    EXPECT_EQ(filters[0].mode, 1);
    EXPECT_EQ(filters[1].card, "eth2");
    EXPECT_EQ(filters[1].mode, 2);

    // Now the shared value wins for both cards: the higher of 1 and 2 for eth0, and of 0 and 2 for
    // eth1, which was absent before.
    write("all", 2);
    filters = ReversePathFilters({"eth0", "eth1"}, root.string());
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].mode, 2);
    EXPECT_EQ(filters[1].mode, 2);
    EXPECT_EQ(ReversePathHint(filters[1]).find("strict"), std::string::npos);
    EXPECT_NE(ReversePathHint(filters[1]).find("loose (rp_filter 2)"), std::string::npos);
    EXPECT_NE(ReversePathHint(filters[1]).find("net.ipv4.conf.eth1.rp_filter=0"), std::string::npos);
    EXPECT_NE(ReversePathHint({"eth0", 1}).find("strict (rp_filter 1)"), std::string::npos);

    EXPECT_TRUE(ReversePathFilters({"eth0"}, (root / "missing").string()).empty());
    std::filesystem::remove_all(root);
}

} // namespace
