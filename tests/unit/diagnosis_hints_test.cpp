/*
 * Checks which hints ComposeReport draws from what was sent and received in a discovery cycle.
 * Road is a chainable builder over a SendRecorder and a ReceptionRecorder; each table case scripts
 * one situation with it, and a single parameterized test compares the complete hint list, order
 * included. The order of the calls on a Road is part of a case, since it decides which sender is
 * the latest and which full spell an ignored answer belongs to. A separate test covers the card
 * chosen for a typed entry.
 */
#include "diagnosis/diagnosis_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Send results are 0 for success or a negated errno, whose system text ends up in the hints.
constexpr std::int32_t Sent = 0;
constexpr std::int32_t Unreachable = -ENETUNREACH;
constexpr std::int32_t Denied = -EACCES;
constexpr std::int32_t NoRoute = -EHOSTUNREACH;

constexpr std::uint32_t Eth0 = 0x0AC90001;  // 10.201.0.1/24
constexpr std::uint32_t Host = 0x0A010203;  // 10.1.2.3
constexpr std::uint32_t Other = 0x0A010204; // 10.1.2.4
// The number is also written out in NoAnswer and in one case below, so they have to change
// together.
constexpr std::uint16_t Port = 41234;

// What one discovery cycle did, written the way the threads would tell it.
class Road {
public:
    // An empty card list stands for a computer where no card could broadcast, which the report
    // tells apart from cards that tried and failed.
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
    // Records answers without a source, for cases where only their number matters; AnswersFrom is
    // needed where the hint depends on the sender.
    Road& Answers(int count)
    {
        for (int i = 0; i < count; ++i)
            reception.Answer();
        return *this;
    }
    Road& AnswersFrom(std::uint32_t source, int count)
    {
        for (int i = 0; i < count; ++i)
            reception.Answer(source);
        return *this;
    }
    Road& WithoutAddress(std::uint32_t source, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            reception.AnswerWithoutAddress(source);
        return *this;
    }
    // Records the same rejection count times, one call per datagram, so the recorder does its own
    // adding up per sender.
    Road& Reject(Verdict reason, std::uint32_t source, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            reception.Reject(reason, source);
        return *this;
    }
    // The registry's crossing at this second of the run.
    Road& ListFull(bool full, double second)
    {
        // The second is counted from the clock's zero point. It is a double so that a case can end
        // a spell at 13.2; the cast is needed because a duration in doubles does not convert by
        // itself to a clock with whole ticks.
        reception.ListFull(full, ReceptionRecorder::Clock::time_point{}
                                     + std::chrono::duration_cast<ReceptionRecorder::Clock::duration>(
                                         std::chrono::duration<double>(second)));
        return *this;
    }
    Road& Narrow(std::string name, std::uint32_t address, int prefix)
    {
        // Kept apart from the sends, since no request goes out on such a card; the zeros leave it
        // without a broadcast address.
        narrow.push_back({std::move(name), address, prefix, 0, 0});
        return *this;
    }
    Road& ReadBy(ReportReader by)
    {
        // Changes only the wording of advice: for Find the hints name -a, for Window they name
        // Detect Camera.
        reader = by;
        return *this;
    }
    DiagnosisReport Report() const
    {
        // The camera count is fixed at 0, so the full-list hints rest on the recorded crossings
        // alone and not on how many cameras there are.
        return ComposeReport(sends.Record(), reception.Counts(), Port, 0, reader, narrow);
    }

private:
    SendRecorder sends;
    ReceptionRecorder reception;
    std::vector<NetworkCard> narrow;
    ReportReader reader = ReportReader::Window;
};

CardSend Card(std::int32_t result, std::string name = "eth0", std::uint32_t address = Eth0)
{
    return {{std::move(name), address, 24, address | 0xFF}, result};
}

// Has to stand before Cases: both are filled at start-up in the order they are written, and the
// table copies this text.
const std::string NoAnswer =
    "no answer on port 41234: a firewall may block UDP answers to this port, or no camera is "
    "on these networks; cameras on other subnets need Detect Camera with their address or range";

// The hints are the whole expected list, so an extra hint fails a case just as a missing one does.
struct HintCase {
    const char* what;
    std::function<void(Road&)> road;
    std::vector<std::string> hints;
};

// Lets GoogleTest name the failing case by its text instead of printing the bytes of the struct.
// It must be in the same namespace as HintCase to be found.
std::ostream& operator<<(std::ostream& out, const HintCase& c)
{
    return out << c.what;
}

class DiagnosisHintsTest : public testing::TestWithParam<HintCase> {};

TEST_P(DiagnosisHintsTest, SaysWhatTheReportMeans)
{
    // A new Road for each case, so no counts carry over from one to the next.
    Road road;
    GetParam().road(road);
    EXPECT_EQ(road.Report().hints, GetParam().hints);
}

// NoAnswer is expected only where some request went out and nothing at all came back. If every
// send failed, or if even one useless datagram arrived, it is left out.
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
         // wlan0 is 192.168.1.7. With all three sends failed the report lists each failure and
         // does not speak of using cards directly.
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
         // 1 + 2 + 1 rejections under three reasons make the 4 of the hint; the four real answers
         // are not part of it.
         r.Broadcast(Sent, {Card(Sent)})
             .Reject(Verdict::Empty, Host)
             .Reject(Verdict::NoIp, Host, 2)
             .Reject(Verdict::NotAnObject, Host)
             .Answers(4);
     },
     {"4 datagrams from 10.1.2.3 were not camera answers"}},
    {"two hosts",
     [](Road& r) {
         // The senders are gathered reason by reason and not by time: Host comes first through
         // NotJson although Other sent later.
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
         // 8 + 8 + 1 datagrams make 17, so the total keeps those of senders that are no longer
         // listed. After Other and Host, the latest sender is the last of this loop, 11.0.0.7.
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
         // The five refused answers appear only in the full-list hint; counted as stray datagrams
         // they would blame a host that answered properly.
         r.Broadcast(Sent, {Card(Sent)}).Answers(3).ListFull(true, 1).Reject(
             Verdict::RegistryFull, Host, 5);
     },
     {"the camera list is full now: 5 answers were ignored; new cameras show once some expire"}},
    {"one answer ignored for a full list, and a stray datagram",
     [](Road& r) {
         // The spell begins at second 0, the clock's zero point, and must still be told as one
         // under way.
         r.Broadcast(Sent, {Card(Sent)})
             .ListFull(true, 0)
             .Reject(Verdict::RegistryFull, Host)
             .Reject(Verdict::NotJson, Other);
     },
     {"1 datagram from 10.1.2.4 was not a camera answer",
      "the camera list is full now: 1 answer was ignored; new cameras show once some expire"}},
    {"a list that has room again was full, in the past",
     [](Road& r) {
         // The spell lasts 13.2 - 10 = 3.2 seconds and is told as 3 s.
         r.Broadcast(Sent, {Card(Sent)})
             .Answers(1)
             .ListFull(true, 10)
             .Reject(Verdict::RegistryFull, Host, 2400)
             .ListFull(false, 13.2);
     },
     {"the camera list was full for 3 s; 2400 answers were ignored then"}},
    {"full twice: the spells ended are the past, the one under way is now",
     [](Road& r) {
         // A refusal belongs to the spell open when it is recorded: 3 fall into the first, which
         // lasts half a second, and 2 into the one still open. Moving a Reject across a ListFull
         // would change both hints.
         r.Broadcast(Sent, {Card(Sent)})
             .ListFull(true, 1)
             .Reject(Verdict::RegistryFull, Host, 3)
             .ListFull(false, 1.5)
             .ListFull(true, 20)
             .Reject(Verdict::RegistryFull, Other, 2);
     },
     {"the camera list was full for less than 1 s; 3 answers were ignored then",
      "the camera list is full now: 2 answers were ignored; new cameras show once some expire"}},
    {"a /32 card is up: it is no missing card, and it has no subnet to broadcast to",
     [](Road& r) { r.Broadcast(Sent).Narrow("wg0", 0x0ACB0001, 32).Answers(2); },
     {"card wg0 (10.203.0.1/32) has no subnet broadcast: cameras behind it need Detect Camera "
      "with their address or range"}},
    {"kovil-find names its own way of asking an address",
     [](Road& r) { r.ReadBy(ReportReader::Find).Broadcast(Sent, {Card(Sent)}).Narrow("ppp0", 0x0ACB0001, 31); },
     {"card ppp0 (10.203.0.1/31) has no subnet broadcast: cameras behind it need -a with their "
      "address or range",
      "no answer on port 41234: a firewall may block UDP answers to this port, or no camera is "
      "on these networks; cameras on other subnets need -a with their address or range"}},
    {"cameras on this computer's own addresses, no card: said so",
     [](Road& r) { r.Broadcast(Sent).AnswersFrom(0x7F000001, 3).AnswersFrom(0x7F010203, 1); },
     {"cameras answered from only this computer's own addresses: no network card is up"}},
    {"an answer from elsewhere with no card is no own address",
     [](Road& r) { r.Broadcast(Sent).AnswersFrom(0x7F000001, 3).AnswersFrom(Host, 1); },
     {"no network card is up"}},
    {"answers with an empty ip, and from where",
     [](Road& r) {
         // 4 + 1 answers without an address make the 5, with the latest sender first; the ordinary
         // answer is left out of the count.
         r.Broadcast(Sent, {Card(Sent)}).Answers(1).WithoutAddress(Host, 4).WithoutAddress(Other);
     },
     {"5 answers from 10.1.2.4 and 10.1.2.3 came with an empty \"ip\": a camera without an "
      "address cannot be reached"}},
};

INSTANTIATE_TEST_SUITE_P(Reports, DiagnosisHintsTest, testing::ValuesIn(Cases));

TEST(ComposeReport, NamesTheCardATypedEntryLeavesByWhereItsSubnetHoldsIt)
{
    SendRecorder sends;
    sends.Broadcast(Sent, {Card(Sent), Card(Sent, "eth1", 0xC0A80107)});
    sends.Typed("192.168.1.20", 0xC0A80114, Sent);
    sends.Typed("10.9.0.1-10.9.0.20", 0x0A090001, Sent);
    // The empty second argument stands for a reception where nothing arrived, and 7 is a camera
    // count that must come through unchanged.
    const DiagnosisReport report = ComposeReport(sends.Record(), {}, Port, 7);
    ASSERT_EQ(report.typed.size(), 2u);
    EXPECT_EQ(report.typed[0].card, "eth1");
    EXPECT_EQ(report.typed[1].card, ""); // the routes choose
    EXPECT_EQ(report.port, Port);
    EXPECT_EQ(report.cameras, 7u);
    EXPECT_EQ(report.hints, std::vector<std::string>{NoAnswer}); // nothing came back
}

} // namespace
