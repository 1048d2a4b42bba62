/*
 * Checks the tally of received datagrams: answers are counted, and rejected datagrams are counted
 * by reason along with a short list of their latest senders. Answer and Reject feed the recorder,
 * and Counts returns a snapshot that the tests compare with exact lists, newest sender first. The
 * last test feeds it from several threads at once, where the totals must be exact although the
 * order of senders is open.
 */
#include "diagnosis/reception_recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

// Where the comparisons of std::vector look for it.
static bool operator==(const SourceCount& a, const SourceCount& b)
{
    return a.address == b.address && a.count == b.count;
}

namespace {

std::vector<SourceCount> Kept(const RejectionCounts& counts)
{
    // Just the first `kept` entries hold senders. They are copied, so a caller may pass part of a
    // temporary Counts() result.
    return {counts.sources.begin(), counts.sources.begin() + counts.kept};
}

using Sources = std::vector<SourceCount>;

TEST(ReceptionRecorder, KeepsTheLatestSendersOfEachReasonOnceWithTheirCounts)
{
    ReceptionRecorder recorder;
    recorder.Reject(Verdict::NotJson, 1);
    recorder.Reject(Verdict::NotJson, 2);
    recorder.Reject(Verdict::NotJson, 1); // heard again: to the front
    recorder.Reject(Verdict::NoIp, 3);
    recorder.Answer();
    recorder.Answer();

    const ReceptionCounts counts = recorder.Counts();
    EXPECT_EQ(counts.answers, 2u);
    EXPECT_EQ(counts.Datagrams(), 6u);
    EXPECT_EQ(counts.Of(Verdict::NotJson).count, 3u);
    EXPECT_EQ(Kept(counts.Of(Verdict::NotJson)), (Sources{{1, 2}, {2, 1}}));
    EXPECT_EQ(Kept(counts.Of(Verdict::NoIp)), (Sources{{3, 1}}));
    EXPECT_EQ(counts.Of(Verdict::Empty).count, 0u);
    EXPECT_EQ(counts.Of(Verdict::Empty).kept, 0u);
}

TEST(ReceptionRecorder, TheOldestSenderGoesWhenANinthComes)
{
    ReceptionRecorder recorder;
    for (std::uint32_t source = 1; source <= 8; ++source)
        recorder.Reject(Verdict::Empty, source);
    // After 1 to 8 the list runs from 8 down to 1. 5 moves to the front and counts 2, 9 pushes out
    // 1, and the returning 1 pushes out 2. The total is 8 + 3 = 11 while the kept counts add up to
    // 9: a sender's count goes with it.
    recorder.Reject(Verdict::Empty, 5); // from the middle to the front
    recorder.Reject(Verdict::Empty, 9); // 1 is the oldest now
    recorder.Reject(Verdict::Empty, 1); // back, counted afresh

    const ReceptionCounts counts = recorder.Counts();
    EXPECT_EQ(counts.Of(Verdict::Empty).count, 11u);
    EXPECT_EQ(Kept(counts.Of(Verdict::Empty)),
              (Sources{{1, 1}, {9, 1}, {5, 2}, {8, 1}, {7, 1}, {6, 1}, {4, 1}, {3, 1}}));
}

TEST(ReceptionRecorder, NamesEveryReason)
{
    EXPECT_STREQ(RejectionName(Verdict::Empty), "empty");
    EXPECT_STREQ(RejectionName(Verdict::NotJson), "not JSON");
    EXPECT_STREQ(RejectionName(Verdict::NotAnObject), "not an object");
    EXPECT_STREQ(RejectionName(Verdict::NoIp), "no ip");
    EXPECT_STREQ(RejectionName(Verdict::RegistryFull), "registry full");
}

// Several threads at once, as a receive thread and the window's reader do
// (and more): the counts stay exact and the kept senders stay at eight.
TEST(ReceptionRecorder, FloodFromSeveralThreadsKeepsExactCountsAndEightSenders)
{
    constexpr int Threads = 6;
    constexpr int PerThread = 60'000;
    constexpr std::uint32_t Spoofed = 1000; // distinct senders of the flood
    ReceptionRecorder recorder;
    std::vector<std::thread> flood;
    for (int t = 0; t < Threads; ++t) {
        // t is copied because the loop changes it while the thread runs; the recorder can be
        // shared by reference as the threads are joined before it goes.
        flood.emplace_back([&recorder, t] {
            for (int i = 0; i < PerThread; ++i) {
                const std::uint32_t source = 0x0A000000u + static_cast<std::uint32_t>(i * 7 + t) % Spoofed;
                // Remainders 0 to 4 serve as the reasons and 5 as an answer. 60,000 is a multiple
                // of 6, so a thread adds exactly 10,000 of each kind, and six threads make 60,000.
                if (i % 6 == 5)
                    recorder.Answer();
                else
                    recorder.Reject(static_cast<Verdict>(i % 6), source);
            }
        });
    }
    // A reader all the while, as the dialog is.
    std::thread reader([&recorder] {
        // Totals are still moving here, so a snapshot is checked just for the bound on senders.
        for (int i = 0; i < 200; ++i) {
            const ReceptionCounts counts = recorder.Counts();
            for (const RejectionCounts& reason : counts.rejected)
                ASSERT_LE(reason.kept, ReceptionRecorder::KeptSources);
        }
    });
    for (std::thread& thread : flood)
        thread.join();
    reader.join();

    const ReceptionCounts counts = recorder.Counts();
    constexpr std::uint64_t Each = std::uint64_t{Threads} * PerThread / 6;
    EXPECT_EQ(counts.answers, Each);
    EXPECT_EQ(counts.Datagrams(), std::uint64_t{Threads} * PerThread);
    for (std::size_t reason = 0; reason < RejectionCount; ++reason) {
        const RejectionCounts& ofReason = counts.rejected[reason];
        EXPECT_EQ(ofReason.count, Each) << RejectionName(static_cast<Verdict>(reason));
        // The list must be full: for one reason i goes up in steps of 6, so the source moves by 42
        // modulo 1000 and a single thread already brings 500 distinct senders.
        ASSERT_EQ(ofReason.kept, ReceptionRecorder::KeptSources);
        std::set<std::uint32_t> distinct;
        for (const SourceCount& source : Kept(ofReason)) {
            distinct.insert(source.address);
            EXPECT_GE(source.address, 0x0A000000u);
            EXPECT_LT(source.address, 0x0A000000u + Spoofed);
            EXPECT_GE(source.count, 1u);
        }
        // A smaller set would mean that a sender stood in the list twice.
        EXPECT_EQ(distinct.size(), ReceptionRecorder::KeptSources);
    }

    // After the flood the latest eight senders are the ones kept.
    for (std::uint32_t source = 1; source <= 8; ++source)
        recorder.Reject(Verdict::NoIp, 0xC0A80000u + source);
    // Eight new senders push out the eight left by the flood, and with one thread the order is
    // certain again, last heard first.
    EXPECT_EQ(Kept(recorder.Counts().Of(Verdict::NoIp)),
              (Sources{{0xC0A80008u, 1}, {0xC0A80007u, 1}, {0xC0A80006u, 1}, {0xC0A80005u, 1},
                       {0xC0A80004u, 1}, {0xC0A80003u, 1}, {0xC0A80002u, 1}, {0xC0A80001u, 1}}));
    EXPECT_EQ(recorder.Counts().Of(Verdict::NoIp).count, Each + 8);
}

} // namespace
