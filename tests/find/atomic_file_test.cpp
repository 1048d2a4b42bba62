/*
 * Exercises the replace-on-commit file writer on real files in a temporary folder. Text goes
 * through WriteFileAtomically, or step by step through an AtomicFile's Open, Stream and Commit,
 * and is read back with plain streams so that the code under test does not check itself. Counting
 * the folder's entries shows whether a temporary file is still there. An empty error string stands
 * for success throughout.
 */
#include "find/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public testing::Test {
protected:
    // The folder is named after the running test, so two tests of this fixture do not share one.
    // Whatever an earlier aborted run left there is removed first, because leftovers would spoil
    // the entry counts.
    void SetUp() override
    {
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = fs::temp_directory_path() / ("kovil-atomic-" + test);
        fs::remove_all(folder);
        fs::create_directory(folder);
        file = (folder / "cameras.json").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts the target and any temporary file beside it: 1 after a finished write, 2 while a
    // replacement is open.
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
    }

    fs::path folder;
    std::string file;
};

TEST_F(AtomicFileTest, WritesAndReplacesLeavingNothingElse)
{
    EXPECT_EQ(WriteFileAtomically(file, "first\n"), "");
    EXPECT_EQ(Contents(file), "first\n");
    EXPECT_EQ(WriteFileAtomically(file, std::string(100000, 'x')), "");
    EXPECT_EQ(Contents(file), std::string(100000, 'x'));
    // Empty text still replaces the 100000 bytes; it neither keeps the old file nor removes it.
    EXPECT_EQ(WriteFileAtomically(file, ""), "");
    EXPECT_EQ(Contents(file), "");
    EXPECT_EQ(Entries(), 1u) << "no temporary file is left";
}

TEST_F(AtomicFileTest, TheOldFileStaysWholeUntilTheCommit)
{
    ASSERT_EQ(WriteFileAtomically(file, "old\n"), "");
    {
        AtomicFile next(file);
        ASSERT_TRUE(next.Open());
        std::fputs("new, and more\n", next.Stream());
        // Without the flush the new text could still sit in the stdio buffer, and the next check
        // would prove nothing about the disk.
        std::fflush(next.Stream());
        EXPECT_EQ(Contents(file), "old\n");
        EXPECT_EQ(Entries(), 2u);
        ASSERT_TRUE(next.Commit()) << next.Error();
    }
    EXPECT_EQ(Contents(file), "new, and more\n");
    {
        // Leaves the scope without Commit, so the destructor has to drop the temporary file.
        AtomicFile abandoned(file);
        ASSERT_TRUE(abandoned.Open());
        std::fputs("never seen\n", abandoned.Stream());
    }
    EXPECT_EQ(Contents(file), "new, and more\n");
    EXPECT_EQ(Entries(), 1u) << "an abandoned file is removed";
}

#ifndef _WIN32
TEST_F(AtomicFileTest, TheModeFollowsTheUmaskNotTheOldFile)
{
    ASSERT_EQ(WriteFileAtomically(file, "old\n"), "");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // A new file asks for 0666, and 0666 without 027 is 0640: owner read and write, group read.
    // The old file's 0600 must not carry over.
    const mode_t previous = ::umask(027);
    const std::string error = WriteFileAtomically(file, "new\n");
    ::umask(previous);
    // Checked after the umask is put back, since a failing ASSERT leaves the test at once and
    // would hand 027 to later tests.
    ASSERT_EQ(error, "");
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
#endif

TEST_F(AtomicFileTest, AFolderThatIsNotThereIsAnErrorWithItsReason)
{
    const std::string missing = (folder / "no such folder" / "cameras.json").string();
    const std::string error = WriteFileAtomically(missing, "x");
    EXPECT_EQ(error.rfind("cannot write " + missing + ": ", 0), 0u) << error;
    // Something must follow the prefix: the reason itself.
    EXPECT_GT(error.size(), ("cannot write " + missing + ": ").size());
}

TEST_F(AtomicFileTest, ReadsWholeFilesWithinTheBound)
{
    std::string text;
    std::string error;
    // A missing file gives false with an empty error, so callers must look at both to tell it from
    // a failure.
    EXPECT_FALSE(ReadWholeFile(file, 100, text, error));
    EXPECT_EQ(error, "") << "no file is no error";
    ASSERT_EQ(WriteFileAtomically(file, std::string(100, 'a')), "");
    EXPECT_TRUE(ReadWholeFile(file, 100, text, error));
    EXPECT_EQ(text, std::string(100, 'a'));
    // The bound is inclusive: 100 bytes pass at 100 and are refused at 99, with no shortened text
    // accepted.
    EXPECT_FALSE(ReadWholeFile(file, 99, text, error));
    EXPECT_EQ(error, "longer than 99 bytes");
}

} // namespace
