/*
 * Feeds hand-written datagrams into the intake and checks what becomes of each one and what the
 * records say afterwards. The first two tests call TakeDatagram with a registry, a camera list and
 * a reception recorder of their own; the others go through a DiscoveryCore, which also knows the
 * network cards and the typed addresses. Time comes from FakeClock::now, set before anything is
 * built and moved on before a Sweep to let cameras expire. Later checks build on the state left by
 * earlier datagrams, so the order of calls inside a test matters.
 */
#include "core/datagram_intake.h"
#include "core/discovery_core.h"
#include "net/ipv4_address.h"
#include "registry/camera_list.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Gives ids and forgets the rest: the outcome is what counts here.
class IdList final : public CameraList {
public:
    std::int32_t AddCamera(const wxString&, const AddressSlots&, const wxString&) override
    {
        return next++;
    }
    void UpdateCamera(std::int32_t, const wxString&, const AddressSlots&, const wxString&) override
    {
    }
    void RemoveCamera(std::int32_t) override {}
    void RefreshIfChanged() override {}

private:
    // Counts up from 1, so two cameras added to the same list never share an id.
    std::int32_t next = 1;
};

struct Arrival {
    std::string datagram;
    std::uint32_t sender;
    Verdict outcome;
};

// Addresses are plain numbers with the first octet in the highest byte: 0x0A, 0xC9, 0x00, 0x0B
// reads 10.201.0.11.
constexpr std::uint32_t Camera = 0x0AC9000B;   // 10.201.0.11
constexpr std::uint32_t Junk = 0x0AC90032;     // 10.201.0.50
constexpr std::uint32_t Spoofer = 0x0AC9000C;  // 10.201.0.12

class DatagramIntakeTest : public FakeClockTest {};

// What the registry says of each datagram is what the reception record
// counts, under the sender the datagram came from: an answer naming
// another address is counted under its sender, as it arrived.
TEST_F(DatagramIntakeTest, EachOutcomeIsCountedUnderItsSender)
{
    FakeClock::now = 100;
    // The order matters, because the recorder lists the latest sender first. The first three
    // entries are one camera, S1, repeated and then renamed; S2 claims the same ip under another
    // serial and is still Taken. The second NotJson entry only lacks its closing brace, and an ip
    // that is a number gives NoIp just as a missing one does.
    const Arrival arrivals[] = {
        {R"({"ip":"10.201.0.11","Name":"Hall","serial":"S1"})", Camera, Verdict::Taken},
        {R"({"ip":"10.201.0.11","Name":"Hall","serial":"S1"})", Camera, Verdict::Taken},
        {R"({"ip":"10.201.0.11","Name":"Door","serial":"S1"})", Camera, Verdict::Taken},
        {R"({"ip":"10.201.0.11","Name":"Fake","serial":"S2"})", Spoofer, Verdict::Taken},
        {"ip=10.201.0.50", Junk, Verdict::NotJson},
        {R"({"ip":"10.201.0.50")", Junk, Verdict::NotJson},
        {R"(["ip","10.201.0.50"])", Junk, Verdict::NotAnObject},
        {"7", Spoofer, Verdict::NotAnObject},
        {R"({"Name":"Cam"})", Junk, Verdict::NoIp},
        {R"({"ip":4})", Junk, Verdict::NoIp},
        {R"({"ip":"","serial":"S3"})", Spoofer, Verdict::TakenWithoutIp},
        {R"({"ip":"","serial":"S3"})", Spoofer, Verdict::TakenWithoutIp},
    };
    CameraRegistry registry;
    IdList list;
    ReceptionRecorder reception;
    for (const Arrival& arrival : arrivals)
        EXPECT_EQ(TakeDatagram(registry, list, reception, arrival.datagram.data(),
                               arrival.datagram.size(), arrival.sender),
                  arrival.outcome)
            << arrival.datagram;

    const ReceptionCounts counts = reception.Counts();
    // Four Taken and two TakenWithoutIp make 6: an answer with an empty ip still counts as an
    // answer, and is counted once more in noAddress.
    EXPECT_EQ(counts.answers, 6u);
    EXPECT_EQ(counts.Datagrams(), std::size(arrivals));
    EXPECT_EQ(counts.noAddress.count, 2u);
    // Both answers without an address came from Spoofer, so the count is 2 but only one sender is
    // kept. The ASSERT stops the test before sources[0] is read if nothing was kept.
    ASSERT_EQ(counts.noAddress.kept, 1u);
    EXPECT_EQ(counts.noAddress.sources[0].address, Spoofer);
    EXPECT_EQ(counts.Of(Verdict::NotJson).count, 2u);
    EXPECT_EQ(counts.Of(Verdict::NotAnObject).count, 2u);
    EXPECT_EQ(counts.Of(Verdict::NoIp).count, 2u);
    EXPECT_EQ(counts.Of(Verdict::Empty).count, 0u);
    EXPECT_EQ(counts.Of(Verdict::RegistryFull).count, 0u);
    ASSERT_EQ(counts.Of(Verdict::NotAnObject).kept, 2u);
    // Junk sent the array first and Spoofer the 7 after it, so Spoofer leads.
    EXPECT_EQ(counts.Of(Verdict::NotAnObject).sources[0].address, Spoofer);
    EXPECT_EQ(counts.Of(Verdict::NotAnObject).sources[1].address, Junk);
    ASSERT_EQ(counts.Of(Verdict::NoIp).kept, 1u);
    EXPECT_EQ(counts.Of(Verdict::NoIp).sources[0].count, 2u);
    // S1, S2 and S3 are the three: the serial tells cameras apart, so neither the new name of S1
    // nor the shared ip adds or removes one.
    EXPECT_EQ(registry.Snapshot().size(), 3u); // the window keeps S3 till the next tick
}

TEST_F(DatagramIntakeTest, AnAnswerTheFullListCannotTakeIsCountedAsRegistryFull)
{
    FakeClock::now = 100;
    CameraRegistry registry;
    IdList list;
    ReceptionRecorder reception;
    // The bound is inclusive, so the loop sends one answer more than the registry holds. The ip
    // stays the same and only the serial changes, which makes each answer a new camera; the sender
    // changes too, so that the refused one can be recognised.
    for (std::size_t i = 0; i <= CameraRegistry::MaxCameras; ++i) {
        const std::string datagram =
            R"({"ip":"10.201.0.11","serial":"F)" + std::to_string(i) + "\"}";
        TakeDatagram(registry, list, reception, datagram.data(), datagram.size(),
                     static_cast<std::uint32_t>(0x0A000000u + i));
    }
    const ReceptionCounts counts = reception.Counts();
    EXPECT_EQ(counts.answers, CameraRegistry::MaxCameras);
    EXPECT_FALSE(counts.full.now); // this registry tells no crossing
    const RejectionCounts& full = counts.Of(Verdict::RegistryFull);
    EXPECT_EQ(full.count, 1u);
    ASSERT_EQ(full.kept, 1u);
    EXPECT_EQ(full.sources[0].address, 0x0A000000u + CameraRegistry::MaxCameras);
}

TEST_F(DatagramIntakeTest, TheCoreTellsTheRecordWhileTheListIsFullAndWhenItHasRoom)
{
    FakeClock::now = 100;
    DiscoveryCore core(FindPace);
    IdList list;
    const auto take = [&](const std::string& datagram) {
        core.Take(list, datagram.data(), datagram.size(), Camera, 0);
    };
    // Asks for a new report at each call, so successive checks see the state of that moment and
    // not a copy taken earlier.
    const auto full = [&] { return core.Report(0, ReportReader::Find).received.full; };
    for (std::size_t i = 0; i < CameraRegistry::MaxCameras; ++i)
        take(R"({"ip":"10.201.0.11","serial":"F)" + std::to_string(i) + "\"}");
    // Filling the last place does not yet count as full; the state shows once further cameras have
    // been turned away.
    EXPECT_FALSE(full().now);
    take(R"({"ip":"10.201.0.11","serial":"late"})");
    take(R"({"ip":"10.201.0.11","serial":"later"})");
    EXPECT_TRUE(full().now);
    EXPECT_EQ(full().ignoredNow, 2u);
    EXPECT_EQ(full().ignoredEnded, 0u);

    FakeClock::now = 100 + 60; // every camera expires: room again
    core.Sweep(list);
    EXPECT_FALSE(full().now);
    // The spell that was under way moves to the past as a whole: its two ignored answers go from
    // ignoredNow to ignoredEnded.
    EXPECT_EQ(full().ended, 1u);
    EXPECT_EQ(full().ignoredEnded, 2u);
}

NetworkCard Card(const char* name, std::uint32_t address, int prefix, std::uint32_t index)
{
    NetworkCard card;
    card.name = name;
    card.address = address;
    card.prefix = prefix;
    card.broadcast = address | ~NetmaskOfPrefix(prefix);
    card.index = index;
    return card;
}

// The card an answer came in on is the cycle's card of that index, the
// address whose subnet holds the sender when the card has several; it
// stays with the address until the next answer says otherwise.
TEST_F(DatagramIntakeTest, EachAddressKeepsTheCardItsLatestAnswerCameInOn)
{
    FakeClock::now = 100;
    DiscoveryCore core(FindPace);
    IdList list;
    const NetworkCard eth0 = Card("eth0", 0x0A010205, 24, 2);      // 10.1.2.5/24
    const NetworkCard eth0b = Card("eth0", 0xC0A800FA, 24, 2);     // 192.168.0.250/24
    const NetworkCard eth1 = Card("eth1", 0x0AC90001, 16, 3);      // 10.201.0.1/16
    // Two entries carry index 2 because one card can hold several addresses, so the index alone
    // does not decide which entry an answer belongs to.
    core.Cycle().cardsRead({eth0, eth0b, eth1});
    const auto take = [&](const std::string& datagram, std::uint32_t sender, std::uint32_t card) {
        core.Take(list, datagram.data(), datagram.size(), sender, card);
    };
    // Tells a camera that is not in the registry ("missing") from one whose card could not be
    // settled ("unknown"), so a lost camera cannot pass for an unknown card.
    const auto cardOf = [&](const std::string& serial) -> std::string {
        for (const CameraSnapshot& camera : core.Registry().Snapshot())
            if (camera.serial == serial)
                return camera.slots[0].card ? camera.slots[0].card->name + " "
                                                  + Ipv4Text(camera.slots[0].card->address)
                                            : "unknown";
        return "missing";
    };
    take(R"({"ip":"192.168.0.90","serial":"A"})", 0xC0A8005A, 2);
    take(R"({"ip":"10.201.0.11","serial":"B"})", Camera, 0);
    take(R"({"ip":"10.201.0.12","serial":"C"})", Spoofer, 9); // no such card
    EXPECT_EQ(cardOf("A"), "eth0 192.168.0.250");
    EXPECT_EQ(cardOf("B"), "unknown");
    EXPECT_EQ(cardOf("C"), "unknown");
    take(R"({"ip":"10.201.0.11","serial":"B"})", Camera, 3);
    EXPECT_EQ(cardOf("B"), "eth1 10.201.0.1");
    take(R"({"ip":"10.201.0.11","serial":"B"})", Camera, 2); // neither subnet: the first
    EXPECT_EQ(cardOf("B"), "eth0 10.1.2.5");
}

// The verdict follows the registry, the cards and the typed entries, and
// the report gives a hint for each camera that has a problem.
TEST_F(DatagramIntakeTest, TheCoreWorksProblemsOutAgainWhenWhatTheyRestOnChanges)
{
    FakeClock::now = 100;
    DiscoveryCore core(FindPace);
    IdList list;
    const NetworkCard eth0 = Card("eth0", 0x0A010205, 24, 2); // 10.1.2.5/24
    core.Cycle().cardsRead({eth0});
    // Joins serial and problem in the order the core gives them, so the comparisons below fix the
    // order as well as the content.
    const auto names = [&] {
        std::string text;
        for (const CameraProblems& camera : core.Problems())
            for (const ProblemAt& at : camera.problems)
                text += camera.serial + " " + ProblemName(at.problem) + "; ";
        return text;
    };
    const std::string foreign = R"({"ip":"192.168.0.90","serial":"KV-1"})";
    core.Take(list, foreign.data(), foreign.size(), 0xC0A8005A, 2);
    EXPECT_EQ(names(), "KV-1 other subnet; ");

    const std::string twin = R"({"ip":"192.168.0.90","serial":"KV-2"})";
    // Index 0 leaves the card of KV-2 unknown, and it gets no subnet problem although its address
    // is the same.
    core.Take(list, twin.data(), twin.size(), 0xC0A8005A, 0);
    EXPECT_EQ(names(), "KV-1 other subnet; ") << "KV-1 may have gone: KV-2 took its address";
    core.Take(list, foreign.data(), foreign.size(), 0xC0A8005A, 2); // both hold it now
    EXPECT_EQ(names(), "KV-1 other subnet; KV-1 address conflict; KV-2 address conflict; ");
    // Looked up by text and not compared as a whole list, since the report has other hints too.
    const std::vector<std::string> hints = core.Report(0, ReportReader::Find).hints;
    EXPECT_NE(std::find(hints.begin(), hints.end(),
                        "192.168.0.90 is claimed by 2 cameras: KV-1, KV-2"),
              hints.end());

    core.Cycle().AddAddress("192.168.0.90"); // reached through a router
    // Typing the address clears the subnet problem without a new datagram, but two cameras still
    // claim it, so the conflict stays.
    EXPECT_EQ(names(), "KV-1 address conflict; KV-2 address conflict; ");
    core.Cycle().RemoveAddress("192.168.0.90");
    core.Cycle().cardsRead({eth0, Card("eth0", 0xC0A800FA, 24, 2)}); // a second address
    EXPECT_EQ(names(), "KV-1 address conflict; KV-2 address conflict; ");

    FakeClock::now = 100 + 60;
    core.Sweep(list);
    EXPECT_EQ(names(), "");
}

} // namespace
