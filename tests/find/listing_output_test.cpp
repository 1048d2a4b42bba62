/*
 * Runs ListingOutput against a live reader, a reader that has gone, and a full device. The fixture
 * gives each test a real pipe; a test makes the reader vanish by closing the read end, then sets
 * reader to -1 so that TearDown does not close that descriptor a second time. Both kinds of
 * failure make Write return false, but a departed reader leaves Error() empty.
 */
#include "find/listing_output.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Both ends of a pipe as streams, with SIGPIPE ignored as kovil-find does.
class PipeOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With the default action, a write to a pipe without a reader would end the whole test
        // process.
        previous = std::signal(SIGPIPE, SIG_IGN);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        reader = ends[0];
        writer = ::fdopen(ends[1], "w");
        ASSERT_NE(writer, nullptr);
    }
    void TearDown() override
    {
        if (reader >= 0)
            ::close(reader);
        std::fclose(writer);
        std::signal(SIGPIPE, previous);
    }

    void (*previous)(int) = SIG_DFL;
    int reader = -1;
    std::FILE* writer = nullptr;
};

TEST_F(PipeOutputTest, WritesWhileTheReaderIsThere)
{
    ListingOutput output(writer);
    EXPECT_FALSE(output.ReaderGone());
    EXPECT_TRUE(output.Write("line\n"));
    char got[8] = {};
    // The bytes must have left the stream's buffer by the time Write returns, or this read would
    // block.
    ASSERT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_STREQ(got, "line\n");
    EXPECT_FALSE(output.ReaderGone());
}

TEST_F(PipeOutputTest, AReaderGoneIsSeenWithoutWritingAndIsNoError)
{
    ListingOutput output(writer);
    ::close(reader);
    reader = -1;
    EXPECT_TRUE(output.ReaderGone());
    EXPECT_FALSE(output.Write("line\n"));
    EXPECT_EQ(output.Error(), "");
}

TEST_F(PipeOutputTest, AWriteAfterTheReaderWentFailsQuietly)
{
    ListingOutput output(writer);
    ::close(reader);
    reader = -1;
    EXPECT_FALSE(output.Write("line\n"));
    EXPECT_EQ(output.Error(), "");
    EXPECT_TRUE(output.ReaderGone());
}

TEST(ListingOutput, AFullDeviceIsAnError)
{
    // /dev/full opens like any file, but writing to it fails with ENOSPC.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    ListingOutput output(full);
    EXPECT_FALSE(output.ReaderGone());
    EXPECT_FALSE(output.Write("line\n"));
    EXPECT_NE(output.Error(), "");
    EXPECT_FALSE(output.ReaderGone());
    EXPECT_FALSE(output.Write("again\n"));
    std::fclose(full);
}

} // namespace
