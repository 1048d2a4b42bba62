/*
 * Checks how typed targets are sorted into ranges and single addresses, and how a send to a host
 * is told under the entries that cover it. AddRequestTarget fills ranges and rangeTexts together,
 * and TellRangeHost needs both to name the typed entry.
 */
#include "find/request_targets.h"
#include "discovery/send_report.h"
#include "net/ipv4_address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every Typed call, as "entry host".
class TypedLog final : public SendReport {
public:
    void Broadcast(std::int32_t, const std::vector<CardSend>&) override {}
    void TypedEntries(const std::vector<std::string>&) override {}
    void Typed(const std::string& entry, std::uint32_t host, std::int32_t) override
    {
        told.push_back(entry + ' ' + Ipv4Text(host));
    }
    std::vector<std::string> told;
};

TEST(RequestTargets, RangesAreNamedAsTypedOnceEach)
{
    RequestTargets targets;
    // An empty result means accepted, also for a repeat that adds nothing. A /24 covers hosts 1 to
    // 254, so four texts leave two ranges and one address.
    for (const char* text : {" 10.9.0.0/24 ", "10.9.0.10-20", "10.9.0.1-10.9.0.254", "10.9.0.7"})
        EXPECT_EQ(AddRequestTarget(targets, text), "") << text;
    // The third is the first range again, in another form.
    EXPECT_EQ(targets.rangeTexts, (std::vector<std::string>{"10.9.0.0/24", "10.9.0.10-20"}));
    EXPECT_EQ(targets.ranges.size(), targets.rangeTexts.size());
    EXPECT_EQ(targets.addresses, std::vector<std::string>{"10.9.0.7"});
}

TEST(TellRangeHost, EachOfTwoOverlappingRangesTellsItsOwnSends)
{
    RequestTargets targets;
    AddRequestTarget(targets, "10.9.0.0/24");
    AddRequestTarget(targets, "10.9.0.10-20");
    TypedLog log;
    // Host 5 lies in the /24 alone and gives one line; 15 and 20 lie in both ranges and give two
    // each, in the order the ranges were added. Host 20 shows that the upper end is included.
    for (const char* host : {"10.9.0.5", "10.9.0.15", "10.9.0.20"})
        TellRangeHost(log, targets.ranges, targets.rangeTexts, *ParseIpv4(host), 0);
    EXPECT_EQ(log.told, (std::vector<std::string>{"10.9.0.0/24 10.9.0.5", "10.9.0.0/24 10.9.0.15",
                                                  "10.9.0.10-20 10.9.0.15", "10.9.0.0/24 10.9.0.20",
                                                  "10.9.0.10-20 10.9.0.20"}));
}

} // namespace
