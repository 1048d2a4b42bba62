#include "core/datagram_intake.h"
#include "registry/camera_list.h"
#include "fake_clock.h"

#include <gtest/gtest.h>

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
    std::int32_t next = 1;
};

struct Arrival {
    std::string datagram;
    std::uint32_t sender;
    Verdict outcome;
};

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
    EXPECT_EQ(counts.answers, 4u);
    EXPECT_EQ(counts.Datagrams(), std::size(arrivals));
    EXPECT_EQ(counts.Of(Verdict::NotJson).count, 2u);
    EXPECT_EQ(counts.Of(Verdict::NotAnObject).count, 2u);
    EXPECT_EQ(counts.Of(Verdict::NoIp).count, 2u);
    EXPECT_EQ(counts.Of(Verdict::Empty).count, 0u);
    EXPECT_EQ(counts.Of(Verdict::RegistryFull).count, 0u);
    ASSERT_EQ(counts.Of(Verdict::NotAnObject).kept, 2u);
    EXPECT_EQ(counts.Of(Verdict::NotAnObject).sources[0].address, Spoofer);
    EXPECT_EQ(counts.Of(Verdict::NotAnObject).sources[1].address, Junk);
    ASSERT_EQ(counts.Of(Verdict::NoIp).kept, 1u);
    EXPECT_EQ(counts.Of(Verdict::NoIp).sources[0].count, 2u);
    EXPECT_EQ(registry.Snapshot().size(), 2u);
}

TEST_F(DatagramIntakeTest, AnAnswerTheFullListCannotTakeIsCountedAsRegistryFull)
{
    FakeClock::now = 100;
    CameraRegistry registry;
    IdList list;
    ReceptionRecorder reception;
    for (std::size_t i = 0; i <= CameraRegistry::MaxCameras; ++i) {
        const std::string datagram =
            R"({"ip":"10.201.0.11","serial":"F)" + std::to_string(i) + "\"}";
        TakeDatagram(registry, list, reception, datagram.data(), datagram.size(),
                     static_cast<std::uint32_t>(0x0A000000u + i));
    }
    const ReceptionCounts counts = reception.Counts();
    EXPECT_EQ(counts.answers, CameraRegistry::MaxCameras);
    const RejectionCounts& full = counts.Of(Verdict::RegistryFull);
    EXPECT_EQ(full.count, 1u);
    ASSERT_EQ(full.kept, 1u);
    EXPECT_EQ(full.sources[0].address, 0x0A000000u + CameraRegistry::MaxCameras);
}

} // namespace
