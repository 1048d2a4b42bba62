#include "diagnosis/diagnosis_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t Sent = 0;
constexpr std::int32_t Unreachable = -ENETUNREACH;
constexpr std::int32_t Denied = -EACCES;
constexpr std::int32_t NoRoute = -EHOSTUNREACH;

constexpr std::uint32_t Eth0 = 0x0AC90001;  // 10.201.0.1/24
constexpr std::uint32_t Host = 0x0A010203;  // 10.1.2.3
constexpr std::uint32_t Other = 0x0A010204; // 10.1.2.4
constexpr std::uint16_t Port = 41234;

// What one discovery cycle did, written the way the threads would tell it.
class Road {
public:
    Road& Broadcast(std::int32_t limited, const std::vector<CardSend>& cards = {})
    {
        sends.Broadcast(limited, cards);
        return *this;
    }
    Road& Typed(const std::string& entry, std::uint32_t host, std::int32_t result)
    {
        sends.Typed(entry, host, result);
        return *this;
    }
    Road& Answers(int count)
    {
        for (int i = 0; i < count; ++i)
            reception.Answer();
        return *this;
    }
    Road& Reject(Verdict reason, std::uint32_t source, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            reception.Reject(reason, source);
        return *this;
    }
    DiagnosisReport Report() const
    {
        return ComposeReport(sends.Record(), reception.Counts(), Port, 0);
    }

private:
    SendRecorder sends;
    ReceptionRecorder reception;
};

CardSend Card(std::int32_t result, std::string name = "eth0", std::uint32_t address = Eth0)
{
    return {{std::move(name), address, 24, address | 0xFF}, result};
}

const std::string NoAnswer =
    "no answer on port 41234: a firewall may block UDP answers to this port, or no camera is "
    "on these networks; cameras on other subnets need Detect Camera with their address or range";

struct HintCase {
    const char* what;
    std::function<void(Road&)> road;
    std::vector<std::string> hints;
};

std::ostream& operator<<(std::ostream& out, const HintCase& c)
{
    return out << c.what;
}

class DiagnosisHintsTest : public testing::TestWithParam<HintCase> {};

TEST_P(DiagnosisHintsTest, SaysWhatTheReportMeans)
{
    Road road;
    GetParam().road(road);
    EXPECT_EQ(road.Report().hints, GetParam().hints);
}

const HintCase Cases[] = {
    {"nothing sent yet says nothing", [](Road&) {}, {}},
    {"all sent, answers came", [](Road& r) { r.Broadcast(Sent, {Card(Sent)}).Answers(2); }, {}},
    {"no card can broadcast", [](Road& r) { r.Broadcast(Sent); },
     {"no network card is up", NoAnswer}},
    {"no card and no route: nothing went",
     [](Road& r) { r.Broadcast(Unreachable); },
     {"no network card is up", "the broadcast to 255.255.255.255 failed: Network is unreachable"}},
    {"no default route, the card's broadcast went",
     [](Road& r) { r.Broadcast(Unreachable, {Card(Sent)}); },
     {"no default route: cards used directly", NoAnswer}},
    {"no default route, answers through the card",
     [](Road& r) { r.Broadcast(Unreachable, {Card(Sent)}).Answers(1); },
     {"no default route: cards used directly"}},
    {"limited broadcast refused otherwise is no missing route",
     [](Road& r) { r.Broadcast(Denied, {Card(Sent)}).Answers(1); },
     {"the broadcast to 255.255.255.255 failed: Permission denied"}},
    {"every card failed too: no answer can be expected",
     [](Road& r) {
         r.Broadcast(Unreachable, {Card(Unreachable), Card(Denied, "wlan0", 0xC0A80107)});
     },
     {"the broadcast to 255.255.255.255 failed: Network is unreachable",
      "card eth0 (10.201.0.1/24) could not broadcast to 10.201.0.255: Network is unreachable",
      "card wlan0 (192.168.1.7/24) could not broadcast to 192.168.1.255: Permission denied"}},
    {"a typed address no route leads to, the rest answered",
     [](Road& r) { r.Broadcast(Sent, {Card(Sent)}).Typed("10.9.0.5", 0x0A090005, NoRoute).Answers(1); },
     {"requests to 10.9.0.5 failed: No route to host"}},
    {"only typed requests went, nothing came",
     [](Road& r) { r.Typed("10.9.0.5", 0x0A090005, Sent); }, {NoAnswer}},
    {"three not JSON from one host",
     [](Road& r) { r.Broadcast(Sent, {Card(Sent)}).Reject(Verdict::NotJson, Host, 3); },
     {"3 datagrams from 10.1.2.3 were not camera answers"}},
    {"one datagram",
     [](Road& r) { r.Broadcast(Sent, {Card(Sent)}).Reject(Verdict::Empty, Host); },
     {"1 datagram from 10.1.2.3 was not a camera answer"}},
    {"reasons of one host add up",
     [](Road& r) {
         r.Broadcast(Sent, {Card(Sent)})
             .Reject(Verdict::Empty, Host)
             .Reject(Verdict::NoIp, Host, 2)
             .Reject(Verdict::NotAnObject, Host)
             .Answers(4);
     },
     {"4 datagrams from 10.1.2.3 were not camera answers"}},
    {"two hosts",
     [](Road& r) {
         r.Broadcast(Sent, {Card(Sent)}).Reject(Verdict::NotJson, Host).Reject(Verdict::NoIp, Other);
     },
     {"2 datagrams from 10.1.2.3 and 10.1.2.4 were not camera answers"}},
    {"many hosts are summed up",
     [](Road& r) {
         r.Broadcast(Sent, {Card(Sent)});
         for (std::uint32_t i = 0; i < 5; ++i)
             r.Reject(Verdict::NotJson, Host + i);
     },
     {"5 datagrams from 10.1.2.7, 10.1.2.6, 10.1.2.5 and other addresses were not camera "
      "answers"}},
    {"senders no longer kept are not claimed",
     [](Road& r) {
         r.Broadcast(Sent, {Card(Sent)});
         for (std::uint32_t i = 0; i < 8; ++i)
             r.Reject(Verdict::NoIp, 0x0B000000u + i);
         for (std::uint32_t i = 0; i < 8; ++i)
             r.Reject(Verdict::NoIp, Host); // the eight before stay, counted
         r.Reject(Verdict::NoIp, Other);  // one of the first eight goes
     },
     {"17 datagrams from 10.1.2.4, 10.1.2.3, 11.0.0.7 and other addresses were not camera "
      "answers"}},
    {"a full list is no fault of the senders",
     [](Road& r) {
         r.Broadcast(Sent, {Card(Sent)}).Answers(3).Reject(Verdict::RegistryFull, Host, 5);
     },
     {"the camera list is full: 5 answers were ignored; new cameras show once some expire"}},
    {"one answer ignored for a full list, and a stray datagram",
     [](Road& r) {
         r.Broadcast(Sent, {Card(Sent)})
             .Reject(Verdict::RegistryFull, Host)
             .Reject(Verdict::NotJson, Other);
     },
     {"1 datagram from 10.1.2.4 was not a camera answer",
      "the camera list is full: 1 answer was ignored; new cameras show once some expire"}},
};

INSTANTIATE_TEST_SUITE_P(Reports, DiagnosisHintsTest, testing::ValuesIn(Cases));

TEST(ComposeReport, NamesTheCardATypedEntryLeavesByWhereItsSubnetHoldsIt)
{
    SendRecorder sends;
    sends.Broadcast(Sent, {Card(Sent), Card(Sent, "eth1", 0xC0A80107)});
    sends.Typed("192.168.1.20", 0xC0A80114, Sent);
    sends.Typed("10.9.0.1-10.9.0.20", 0x0A090001, Sent);
    const DiagnosisReport report = ComposeReport(sends.Record(), {}, Port, 7);
    ASSERT_EQ(report.typed.size(), 2u);
    EXPECT_EQ(report.typed[0].card, "eth1");
    EXPECT_EQ(report.typed[1].card, ""); // the routes choose
    EXPECT_EQ(report.port, Port);
    EXPECT_EQ(report.cameras, 7u);
    EXPECT_EQ(report.hints, std::vector<std::string>{NoAnswer}); // nothing came back
}

} // namespace
