/*
 * Checks the life of the file that TargetFile writes: when it is written, how a camera missing
 * from an update turns lost and later drops out, and what a restart takes over. Restore comes
 * before the first Update, and Finish ends a run. Calls take the time as arguments, a count of
 * seconds that ages lost cameras and a Clock time that spaces the writes, so the tests pass
 * minutes without waiting.
 */
#include "find/target_file.h"

#include "find/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

ListedCamera Camera(std::string serial, std::string address = "10.0.0.1")
{
    ListedCamera camera;
    camera.serial = std::move(serial);
    camera.name = "Cam " + camera.serial;
    camera.addresses = {std::move(address)};
    return camera;
}

class TargetFileTest : public testing::Test {
protected:
    using Clock = TargetFile::Clock;

    void SetUp() override
    {
        // A folder named after the test keeps tests run side by side apart; remove_all clears what
        // an aborted run left behind.
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = fs::temp_directory_path() / ("kovil-targets-" + test);
        fs::remove_all(folder);
        fs::create_directory(folder);
        file = (folder / "cameras.json").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Contents() const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Serials and states of the file, "KV-1:present KV-2:lost".
    std::string Said() const
    {
        std::string said;
        const auto cameras = ParsePrometheusTargets(Contents());
        if (!cameras)
            return "(not a list)";
        const std::string text = Contents();
        for (const ListedCamera& camera : *cameras) {
            const std::size_t at = text.find("\"" + camera.serial + "\"");
            // The parsed cameras carry no state here, so it is taken from the raw text: a camera
            // is lost if "lost" follows its serial before the next "kovil_serial" key. This relies
            // on the state being written after the serial. For the last camera the next key is
            // npos, so a "lost" found anywhere after it counts, and none found means present.
            const bool lost = text.find("\"lost\"", at) < text.find("\"kovil_serial\"", at + 1);
            said += (said.empty() ? "" : " ") + camera.serial + (lost ? ":lost" : ":present");
        }
        return said;
    }

    fs::path folder;
    std::string file;
    Clock::time_point t0 = Clock::now();
};

TEST_F(TargetFileTest, WritesAtOnceThenChangesAtMostOnceASecond)
{
    TargetFile targets(file, 3600);
    EXPECT_EQ(targets.Restore(1000), "");
    ASSERT_TRUE(targets.Update({}, 1000, t0));
    EXPECT_EQ(Contents(), "[]\n") << "written at start, with nothing read back";
    const auto written = fs::last_write_time(file);

    // Update returns true although the change is held back: true stands for no error, not for a
    // finished write.
    ASSERT_TRUE(targets.Update({Camera("KV-1")}, 1000, t0 + std::chrono::milliseconds(300)));
    EXPECT_EQ(Contents(), "[]\n") << "not within the second";
    ASSERT_TRUE(targets.WritePending(1000, t0 + std::chrono::milliseconds(999)));
    EXPECT_EQ(Contents(), "[]\n");
    ASSERT_TRUE(targets.WritePending(1001, t0 + std::chrono::seconds(1)));
    EXPECT_EQ(Said(), "KV-1:present");

    // Puts the first write's time back on the file, so that a rewrite by the next call would show
    // as a newer time.
    fs::last_write_time(file, written);
    ASSERT_TRUE(targets.Update({Camera("KV-1")}, 1005, t0 + std::chrono::seconds(5)));
    EXPECT_EQ(fs::last_write_time(file), written) << "no change, no write";

    ASSERT_TRUE(targets.Update({}, 1010, t0 + std::chrono::seconds(10)));
    EXPECT_EQ(Said(), "KV-1:lost");
    // The time kept is 1010, when the camera was found missing, and not 1005, the last update that
    // still had it.
    EXPECT_EQ(ParseLastSeen([&] {
                  std::string text, error;
                  ReadWholeFile(LastSeenPath(file), 1000, text, error);
                  return text;
              }()),
              (KeptCameras::SecondsBySerial{{"KV-1", 1010}}));
}

TEST_F(TargetFileTest, ARestartKeepsTheLostAndPresentAsLostUntilTheirTimeIsUp)
{
    {
        TargetFile first(file, 100);
        first.Restore(1000);
        ASSERT_TRUE(first.Update({Camera("KV-1"), Camera("KV-2")}, 1000, t0));
        ASSERT_TRUE(first.Update({Camera("KV-1")}, 1010, t0 + std::chrono::seconds(10)));
        // Finish stamps the cameras still present with the end of the run, so KV-1's 100 seconds
        // count from 1050 and not from 1010.
        ASSERT_TRUE(first.Finish(1050));
    }
    EXPECT_EQ(Said(), "KV-1:present KV-2:lost");

    TargetFile second(file, 100);
    EXPECT_EQ(second.Restore(1060), "");
    // Nothing has been found yet after the restart, so KV-1, present in the file, is listed as
    // lost instead of vanishing.
    ASSERT_TRUE(second.Update({}, 1060, t0 + std::chrono::seconds(60)));
    EXPECT_EQ(Said(), "KV-1:lost KV-2:lost");
    // KV-2 was last seen at 1010, KV-1 at 1050 when the first run ended.
    ASSERT_TRUE(second.Expire(1109, t0 + std::chrono::seconds(109)));
    EXPECT_EQ(Said(), "KV-1:lost KV-2:lost");
    // KV-2 goes once the full time has passed: 1109 - 1010 = 99 keeps it, 1110 - 1010 = 100 drops
    // it. KV-1 would stay until 1150.
    ASSERT_TRUE(second.Expire(1110, t0 + std::chrono::seconds(110)));
    EXPECT_EQ(Said(), "KV-1:lost") << "forgotten with no change in the registry";
    ASSERT_TRUE(second.Update({Camera("KV-1")}, 1120, t0 + std::chrono::seconds(120)));
    EXPECT_EQ(Said(), "KV-1:present");
}

TEST_F(TargetFileTest, AFileThatCannotBeReadBackIsToldAndReplaced)
{
    // The first text is cut off, the second is whole JSON but no list. Either way Restore returns
    // a notice, and the next Update still writes the file.
    for (const char* text : {"[{\"targets\": [\"10.0", "{\"groups\": []}"}) {
        std::ofstream(file, std::ios::binary) << text;
        TargetFile targets(file, 100);
        const std::string notice = targets.Restore(1000);
        EXPECT_NE(notice.find(file), std::string::npos) << notice;
        EXPECT_NE(notice.find("replaced"), std::string::npos) << notice;
        ASSERT_TRUE(targets.Update({Camera("KV-1")}, 1000, t0));
        EXPECT_EQ(Said(), "KV-1:present");
    }
}

TEST_F(TargetFileTest, AFolderThatTakesNoFileIsAnError)
{
    const std::string gone = (folder / "gone" / "cameras.json").string();
    TargetFile targets(gone, 100);
    // A file that does not exist is an ordinary first start and gives no notice; the missing
    // folder shows at the first write.
    EXPECT_EQ(targets.Restore(1000), "");
    EXPECT_FALSE(targets.Update({}, 1000, t0));
    // Checks the start of the message alone, as the reason after the colon may differ between
    // systems.
    EXPECT_EQ(targets.Error().rfind("cannot write " + gone + ": ", 0), 0u) << targets.Error();
    EXPECT_FALSE(targets.Finish(1000));
}

} // namespace
