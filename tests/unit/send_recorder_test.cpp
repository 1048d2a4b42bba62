/*
 * Feeds made-up send results to the recorder and checks the record that a report would be written
 * from. Results are 0 for sent or a negated errno, which ResultOf turns into flags and words.
 * Broadcast starts a new cycle and replaces the cards, Typed adds the result of one request under
 * its entry's text, and TypedEntries sets which entries remain and in what order. Nothing is sent
 * and no card is needed, so the order of the calls is the whole input.
 */
#include "diagnosis/send_recorder.h"
#include "net/send_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t Sent = 0;
constexpr std::int32_t Unreachable = -ENETUNREACH;
constexpr std::int32_t NoRoute = -EHOSTUNREACH;

// The prefix is fixed at 24, so setting the low eight bits gives the matching broadcast:
// 0x0AC90101 becomes 0x0AC901FF.
CardSend Card(std::string name, std::uint32_t address, std::int32_t result)
{
    return {{std::move(name), address, 24, address | 0xFF}, result};
}

std::vector<std::string> Names(const SendRecord& record)
{
    std::vector<std::string> names;
    for (const CardRequest& card : record.cards)
        names.push_back(card.name);
    return names;
}

TEST(SendResult, SaysWhatBecameOfTheRequestInWords)
{
    const RequestResult sent = ResultOf(Sent);
    EXPECT_TRUE(sent.tried);
    EXPECT_TRUE(sent.sent);
    EXPECT_TRUE(sent.error.empty());

    const RequestResult unreachable = ResultOf(Unreachable);
    EXPECT_TRUE(unreachable.tried);
    EXPECT_FALSE(unreachable.sent);
    // Only ENETUNREACH sets this flag. EHOSTUNREACH below is a failure too, but leaves it false
    // and is told apart by its text.
    EXPECT_TRUE(unreachable.unreachable);
    EXPECT_EQ(unreachable.error, "Network is unreachable");

    EXPECT_FALSE(ResultOf(NoRoute).unreachable);
    EXPECT_EQ(ResultOf(NoRoute).error, "No route to host");
    EXPECT_EQ(ResultOf(-EACCES).error, "Permission denied");
    // What an output firewall's drop gives, and how -1 comes back.
    EXPECT_EQ(ResultOf(-1).error, "Operation not permitted");
    // An errno the system has no words for must still show its number, or the report would give no
    // hint of the cause.
    EXPECT_NE(SendErrorText(-9999).find("9999"), std::string::npos);
    EXPECT_EQ(SendErrorText(0), "");
}

TEST(SendRecorder, EachBroadcastReplacesTheCardsOfTheLast)
{
    SendRecorder recorder;
    EXPECT_FALSE(recorder.Record().limited.tried);
    EXPECT_TRUE(recorder.Record().cards.empty());

    // The limited broadcast and the cards have separate results: here the first fails while eth0's
    // own request goes out.
    recorder.Broadcast(Unreachable, {Card("eth0", 0x0AC90001, Sent),
                                     Card("eth1", 0x0AC90101, Unreachable)});
    SendRecord record = recorder.Record();
    EXPECT_EQ(record.limited.error, "Network is unreachable");
    EXPECT_EQ(Names(record), (std::vector<std::string>{"eth0", "eth1"}));
    EXPECT_TRUE(record.cards[0].result.sent);
    EXPECT_EQ(record.cards[1].broadcast, 0x0AC901FFu);

    // eth1 was pulled out; the limited broadcast works again.
    recorder.Broadcast(Sent, {Card("eth0", 0x0AC90001, Sent)});
    record = recorder.Record();
    EXPECT_TRUE(record.limited.sent);
    EXPECT_EQ(Names(record), (std::vector<std::string>{"eth0"}));

    std::vector<CardSend> many;
    for (std::uint32_t i = 0; i < SendRecorder::MaxCards + 5; ++i)
        many.push_back(Card("c" + std::to_string(i), 0x0A000000u + (i << 8), Sent));
    recorder.Broadcast(Sent, many);
    EXPECT_EQ(recorder.Record().cards.size(), SendRecorder::MaxCards);
}

TEST(SendRecorder, ATypedFailureStandsUntilTheNextBroadcast)
{
    SendRecorder recorder;
    recorder.Typed("10.9.0.5", 0x0A090005, Sent);
    recorder.Typed("10.8.0.1-10.8.0.9", 0x0A080001, Sent);
    // The entry's text is the key, so these three calls share one record. The failure in the
    // middle outlasts the later success; otherwise a range with one unreachable host would read as
    // sent.
    recorder.Typed("10.8.0.1-10.8.0.9", 0x0A080002, NoRoute);
    recorder.Typed("10.8.0.1-10.8.0.9", 0x0A080003, Sent); // a later host went
    SendRecord record = recorder.Record();
    ASSERT_EQ(record.typed.size(), 2u);
    EXPECT_EQ(record.typed[0].entry, "10.9.0.5");
    EXPECT_TRUE(record.typed[0].result.sent);
    EXPECT_EQ(record.typed[1].entry, "10.8.0.1-10.8.0.9");
    EXPECT_EQ(record.typed[1].host, 0x0A080001u); // its first host
    EXPECT_FALSE(record.typed[1].result.sent);
    EXPECT_EQ(record.typed[1].result.error, "No route to host");

    // A new cycle: the latest request counts until another one fails.
    recorder.Broadcast(Sent, {});
    EXPECT_TRUE(recorder.Record().typed[1].result.sent);
    recorder.Typed("10.9.0.5", 0x0A090005, Unreachable);
    record = recorder.Record();
    EXPECT_EQ(record.typed[0].result.error, "Network is unreachable");
    recorder.Broadcast(Sent, {});
    // The latest request for this entry was itself the failure, so a new cycle alone does not turn
    // it into a success.
    EXPECT_FALSE(recorder.Record().typed[0].result.sent); // still failing as last sent
}

TEST(SendRecorder, OnlyTheEntriesAskedNowAreKeptInTheirOrder)
{
    SendRecorder recorder;
    recorder.Typed("10.9.0.5", 0x0A090005, Unreachable);
    recorder.Typed("10.9.0.6", 0x0A090006, Sent);
    // 10.9.0.5 was removed; a range was added and is not asked yet.
    recorder.TypedEntries({"10.8.0.1-10.8.0.9", "10.9.0.6"});
    SendRecord record = recorder.Record();
    ASSERT_EQ(record.typed.size(), 2u);
    EXPECT_EQ(record.typed[0].entry, "10.8.0.1-10.8.0.9");
    EXPECT_FALSE(record.typed[0].result.tried);
    EXPECT_EQ(record.typed[1].entry, "10.9.0.6");
    EXPECT_TRUE(record.typed[1].result.sent);

    recorder.Typed("10.8.0.1-10.8.0.9", 0x0A080001, Sent);
    recorder.Typed("10.8.0.1-10.8.0.9", 0x0A080002, Sent);
    record = recorder.Record();
    // An entry that came in through TypedEntries gets its host from the first Typed call; the
    // second call does not move it.
    EXPECT_EQ(record.typed[0].host, 0x0A080001u); // where its first request went
    EXPECT_TRUE(record.typed[0].result.sent);
}

TEST(SendRecorder, TypedEntriesPastTheLimitAreLeftOut)
{
    SendRecorder recorder;
    for (std::uint32_t i = 0; i < SendRecorder::MaxTyped + 3; ++i)
        recorder.Typed("10.0.0." + std::to_string(i), 0x0A000000u + i, Sent);
    const SendRecord record = recorder.Record();
    ASSERT_EQ(record.typed.size(), SendRecorder::MaxTyped);
    // The first MaxTyped entries stay and later ones are ignored, so a full record does not push
    // out older entries.
    EXPECT_EQ(record.typed.back().entry, "10.0.0." + std::to_string(SendRecorder::MaxTyped - 1));
}

} // namespace
