/*
 * Checks that a round of host addresses, handed out in portions, carries on correctly when the
 * list of ranges is edited midway. StartRound begins a round, and repeated Take calls fill a
 * vector with the next hosts until one leaves it empty. Take gets the current list anew, so the
 * sweep must find its place by the range itself and not by its index.
 */
#include "net/ipv4_address.h"
#include "discovery/range_sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

HostRange Range(const char* first, std::uint32_t count)
{
    return {*ParseIpv4(first), *ParseIpv4(first) + count - 1};
}

std::vector<std::string> Texts(const std::vector<std::uint32_t>& hosts)
{
    std::vector<std::string> texts;
    for (std::uint32_t host : hosts)
        texts.push_back(Ipv4Text(host));
    return texts;
}

// Every host due, cycle after cycle, until a round is over.
std::vector<std::string> Rest(RangeSweep& sweep, const std::vector<HostRange>& ranges,
                              std::size_t limit)
{
    std::vector<std::string> all;
    std::vector<std::uint32_t> due;
    do {
        // Take has to replace the contents of due; if it appended, the loop would not end.
        sweep.Take(ranges, limit, due);
        for (const std::string& text : Texts(due))
            all.push_back(text);
    } while (!due.empty());
    return all;
}

std::vector<std::string> Hosts(const char* first, std::uint32_t from, std::uint32_t to)
{
    std::vector<std::string> hosts;
    for (std::uint32_t i = from; i < to; ++i)
        hosts.push_back(Ipv4Text(*ParseIpv4(first) + i));
    return hosts;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RangeSweepTest : public testing::Test {
protected:
    const HostRange a = Range("10.1.0.1", 30);
    const HostRange b = Range("10.2.0.1", 30);
    const HostRange c = Range("10.3.0.1", 30);
    RangeSweep sweep;
    std::vector<std::uint32_t> due;

    // A round started over a, b, c, with 40 hosts asked: all of a, 10 of b.
    std::vector<HostRange> Started()
    {
        const std::vector<HostRange> ranges = {a, b, c};
        sweep.StartRound(ranges);
        sweep.Take(ranges, 40, due);
        EXPECT_EQ(Texts(due), Join(Hosts("10.1.0.1", 0, 30), Hosts("10.2.0.1", 0, 10)));
        return ranges;
    }
};

TEST_F(RangeSweepTest, TheRangeUnderWayTakenOutGivesWayToTheNext)
{
    Started();
    EXPECT_EQ(Rest(sweep, {a, c}, 25), Hosts("10.3.0.1", 0, 30));
}

TEST_F(RangeSweepTest, AnEarlierRangeTakenOutLeavesTheRoundWhereItWas)
{
    Started();
    // b moves from index 1 to 0 yet goes on at its eleventh host. The 20 + 30 hosts left fill two
    // portions of 25, and a third, empty Take ends the loop.
    EXPECT_EQ(Rest(sweep, {b, c}, 25), Join(Hosts("10.2.0.1", 10, 30), Hosts("10.3.0.1", 0, 30)));
}

TEST_F(RangeSweepTest, ALaterRangeTakenOutIsNotAsked)
{
    Started();
    EXPECT_EQ(Rest(sweep, {a, b}, 25), Hosts("10.2.0.1", 10, 30));
}

TEST_F(RangeSweepTest, EveryRangeTakenOutEndsTheRound)
{
    Started();
    EXPECT_EQ(Rest(sweep, {}, 25), std::vector<std::string>{});
    // The next round starts on what was typed since.
    const std::vector<HostRange> now = {c};
    sweep.StartRound(now);
    EXPECT_EQ(Rest(sweep, now, 100), Hosts("10.3.0.1", 0, 30));
}

TEST_F(RangeSweepTest, TakenOutAndTypedAgainGoesToTheEnd)
{
    // No Take sees the list without b; its new place behind c is what shows that it was taken out.
    Started();
    // b went and came back behind c: the round goes on with c, then b anew.
    EXPECT_EQ(Rest(sweep, {a, c, b}, 25), Join(Hosts("10.3.0.1", 0, 30), Hosts("10.2.0.1", 0, 30)));
}

} // namespace
