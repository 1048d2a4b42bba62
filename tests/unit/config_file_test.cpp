/*
 * Checks the settings file from its text up to the disk. ConfigText parses bytes into lines, reads
 * and edits entries by group, and gives the bytes back; ConfigFilePath picks the place from
 * environment values; ConfigFile reads the file and applies a change to one group. The disk tests
 * work in a temporary folder and look at what is left there: contents, permissions, links, lock
 * files and copies of damaged files.
 */
#include "config/config_file.h"
#include "config/config_text.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Entries = std::vector<ConfigText::Entry>;

TEST(ConfigTextTest, ComesBackByteForByte)
{
    // Parsing must lose nothing, not even a byte order mark, CR LF, blank lines, a missing last
    // break or lines that make no sense. Edits rely on this to leave the user's own lines alone.
    const char* const texts[] = {
        "",
        "\n\n",
        "; a note of the user's\r\n[TypedAddresses]\r\n1=10.1.5.20\r\n",
        "\xEF\xBB\xBF[A]\nk = v\n  # indented comment\n\n[B] ; why\nk=\"  spaced \"\n",
        "[A]\nk=v", // no break after the last line
        "[A]\nno sense\n[\n=x\n[B] x\nk=v\n",
    };
    for (const char* text : texts)
        EXPECT_EQ(ConfigText::Parse(text).Bytes(), text) << text;
}

TEST(ConfigTextTest, ReadsWhatTheToolkitWrites)
{
    // Blanks around a key or value are dropped unless quotes protect them, and backslash escapes
    // are resolved. A group that appears twice is read as one, in file order, so 4 follows the
    // entries of the first [A]. Entries above the first header belong to the group with the empty
    // name, and a comment is not counted as senseless.
    const ConfigText text = ConfigText::Parse(
        "top=level\n[A]\n1=10.1.5.20\n k2 = spaced out \nq=\"  kept \"\nesc=a\\\\b\\tc\\\"d\n"
        "empty=\n; 3=commented\n[B]\n1=other\n[A]\n4=again\n");
    EXPECT_EQ(text.Entries("A"), (Entries{{"1", "10.1.5.20"},
                                          {"k2", "spaced out"},
                                          {"q", "  kept "},
                                          {"esc", "a\\b\tc\"d"},
                                          {"empty", ""},
                                          {"4", "again"}}));
    EXPECT_EQ(text.Entries("B"), (Entries{{"1", "other"}}));
    EXPECT_EQ(text.Entries(""), (Entries{{"top", "level"}}));
    EXPECT_TRUE(text.Entries("C").empty());
    EXPECT_EQ(text.SenselessLines(), 0u);
}

TEST(ConfigTextTest, CountsAndDropsOnlyTheLinesThatMakeNoSense)
{
    // The five are the line without an equals sign, "[", "[]", "=value" and "[B] junk". As the
    // last one opens no group, 2=b still belongs to A and stays there once the bad lines are
    // dropped.
    ConfigText text = ConfigText::Parse("[A]\n1=a\nno equals sign\n[\n[]\n=value\n[B] junk\n2=b\n");
    EXPECT_EQ(text.SenselessLines(), 5u);
    text.DropSenseless();
    EXPECT_EQ(text.Bytes(), "[A]\n1=a\n2=b\n");
    EXPECT_EQ(text.SenselessLines(), 0u);
}

TEST(ConfigTextTest, AnEditTouchesOnlyItsOwnLines)
{
    const std::string before =
        "; mine\n[A]\n1=a\n; between\n2=b\n\n[B]\n1=keep\n  x = y  \n[A]\n3=c\n# end";
    ConfigText text = ConfigText::Parse(before);
    // An existing key is rewritten where it stands, so the comment above it keeps its place.
    text.Set("A", "2", "B");
    EXPECT_EQ(text.Bytes(), "; mine\n[A]\n1=a\n; between\n2=B\n\n[B]\n1=keep\n  x = y  \n[A]\n3=c\n# end");
    text.Set("A", "4", "d"); // after the group's last entry
    EXPECT_EQ(text.Bytes(),
              "; mine\n[A]\n1=a\n; between\n2=B\n\n[B]\n1=keep\n  x = y  \n[A]\n3=c\n4=d\n# end");
    text.Remove("A", "1");
    text.Remove("A", "x"); // B's x stays
    // A new group goes to the end of the file. "# end" has no line break, so one is added first;
    // otherwise the header would become part of that comment.
    text.Set("C", "k", "new");
    EXPECT_EQ(text.Bytes(), "; mine\n[A]\n; between\n2=B\n\n[B]\n1=keep\n  x = y  \n[A]\n3=c\n4=d\n"
                            "# end\n[C]\nk=new\n");
    text.Set("D", "only", "1");
    EXPECT_EQ(text.Entries("D"), (Entries{{"only", "1"}}));

    ConfigText empty = ConfigText::Parse("");
    empty.Set("TypedAddresses", "1", "10.1.5.20");
    EXPECT_EQ(empty.Bytes(), "[TypedAddresses]\n1=10.1.5.20\n");
    // A group with a header but no entries gets its first entry right below the header, not a
    // second header.
    ConfigText header = ConfigText::Parse("[TypedAddresses]\n");
    header.Set("TypedAddresses", "1", "10.1.5.20");
    EXPECT_EQ(header.Bytes(), "[TypedAddresses]\n1=10.1.5.20\n");
}

TEST(ConfigTextTest, AnyValueComesBackTheSame)
{
    // Values that would be changed or misread if written bare: outer blanks, quotes, backslashes,
    // and line breaks that would split the entry into several lines.
    const std::string values[] = {"",     "plain", " leading", "trailing ", "\"quoted\"", "in\"side",
                                  "a\\b", "tab\there", "two\nlines\r\n", "= [x] ;#", "\xC3\xA9t\xC3\xA9"};
    ConfigText text = ConfigText::Parse("");
    for (std::size_t i = 0; i < std::size(values); ++i)
        text.Set("V", std::to_string(i), values[i]);
    // Parsed again from the bytes, so writing and reading are both tested, and not just what the
    // object remembers.
    const Entries read = ConfigText::Parse(text.Bytes()).Entries("V");
    ASSERT_EQ(read.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(read[i].second, values[i]) << QuotedConfigValue(values[i]);
    // A value that needs no protection is written without quotes.
    EXPECT_EQ(QuotedConfigValue("10.1.5.0/24"), "10.1.5.0/24");
}

// The environment comes in as plain values together with a windows flag, so the rules of both
// systems can be checked on one machine.
struct PathCase {
    const char* what;
    const char* xdg;
    const char* home;
    const char* appData;
    bool windows;
    const char* path;
};

std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    return out << c.what;
}

class ConfigPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ConfigPathTest, FollowsTheUsersConfigurationFolder)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(ConfigFilePath(c.xdg, c.home, c.appData, c.windows), wxString(c.path));
}

// XDG_CONFIG_HOME counts only when it is absolute; otherwise .config under HOME is used. The
// Windows rows use APPDATA alone, even with the other two set. With no usable folder the path is
// empty, a case that ConfigFile has to handle, as the last test shows.
const PathCase Paths[] = {
    {"XDG_CONFIG_HOME", "/x/conf", "/home/u", "", false, "/x/conf/kovil-discovery/kovil-discovery.conf"},
    {"with a slash at its end", "/x/conf/", "/home/u", "", false,
     "/x/conf/kovil-discovery/kovil-discovery.conf"},
    {"unset: under HOME", "", "/home/u", "", false, "/home/u/.config/kovil-discovery/kovil-discovery.conf"},
    {"relative: ignored", "conf", "/home/u", "", false,
     "/home/u/.config/kovil-discovery/kovil-discovery.conf"},
    {"neither", "", "", "", false, ""},
    {"Windows", "/x", "/home/u", "C:\\Users\\u\\AppData\\Roaming", true,
     "C:\\Users\\u\\AppData\\Roaming\\kovil-discovery\\kovil-discovery.conf"},
    {"Windows without APPDATA", "/x", "/home/u", "", true, ""},
};

INSTANTIATE_TEST_SUITE_P(Environments, ConfigPathTest, testing::ValuesIn(Paths));

// A folder of its own per test, gone afterwards.
class ConfigFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char name[] = "/tmp/kovil-config-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        // The folders in this path are not made here, so a first Apply has to create them.
        path = folder + "/config/kovil-discovery/kovil-discovery.conf";
    }
    void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

    // Replaces the whole file, making its folders first. The file is closed when out goes out of
    // scope, so the bytes are on hand for the code under test as soon as this returns.
    void Put(const std::string& bytes, const wxString& where = wxString())
    {
        const wxString file = where.empty() ? path : where;
        wxFileName::Mkdir(wxFileName(file).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFFile out(file, "wb");
        ASSERT_TRUE(out.IsOpened());
        ASSERT_TRUE(out.Write(bytes.data(), bytes.size()) == bytes.size());
    }
    // Gives "(none)" when the file cannot be opened, so that a missing file and an empty one look
    // different in a failed comparison.
    std::string Got(const wxString& where = wxString())
    {
        wxFFile in(where.empty() ? path : where, "rb");
        if (!in.IsOpened())
            return "(none)";
        std::string bytes(static_cast<std::size_t>(in.Length()), '\0');
        in.Read(bytes.data(), bytes.size());
        return bytes;
    }
    // Sorted, since a folder is listed in no fixed order. Folders are listed as well as files,
    // which the test on failures uses.
    std::vector<wxString> FilesIn(const wxString& where)
    {
        std::vector<wxString> files;
        wxDir dir(where);
        wxString name;
        for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
            files.push_back(name);
        std::sort(files.begin(), files.end());
        return files;
    }
    // Captures copies: the parameters are gone by the time Apply calls the function.
    static ConfigFile::Change SetTo(std::string key, std::string value)
    {
        return [key, value](ConfigGroup& group) { group.Set(key, value); };
    }

    wxString folder;
    wxString path;
};

TEST_F(ConfigFileTest, AChangeKeepsEveryOtherGroupAndLineAsFound)
{
    const ConfigFile file(path);
    EXPECT_TRUE(file.Read().problems.empty()); // none yet
    ConfigChange changed = file.Apply("A", SetTo("1", "a"));
    EXPECT_EQ(changed.problem, "");
    EXPECT_EQ(Got(), "[A]\n1=a\n");

    // The blanks around "choice" are there on purpose: writing the file anew from parsed entries
    // would lose them, while editing single lines keeps them.
    const std::string others = "; the user's own note\n[TrustedCertificates]\nSN%3D1=AB:CD\n"
                               "[View]\n  choice = table  \n";
    Put(others + "[A]\n1=a\n");
    EXPECT_EQ(file.Apply("A", SetTo("2", "b")).problem, "");
    EXPECT_EQ(Got(), others + "[A]\n1=a\n2=b\n");
    EXPECT_EQ(file.Apply("A", [](ConfigGroup& group) { group.Remove("1"); }).problem, "");
    EXPECT_EQ(Got(), others + "[A]\n2=b\n");
    // The change saw the file as it is: the group's entries, no other's.
    file.Apply("A", [](ConfigGroup& group) {
        EXPECT_EQ(group.Entries(), (Entries{{"2", "b"}}));
    });
    // The lock file stays behind, but no temporary file may.
    EXPECT_EQ(FilesIn(wxFileName(path).GetPath()),
              (std::vector<wxString>{"kovil-discovery.conf", "kovil-discovery.conf.lock"}));
    const ConfigRead read = file.Read();
    EXPECT_TRUE(read.problems.empty());
    EXPECT_FALSE(read.damaged);
    EXPECT_EQ(read.text.Entries("View"), (Entries{{"choice", "table"}}));
}

TEST_F(ConfigFileTest, ManyWritersAtOnceLoseNothing)
{
    constexpr int Writers = 8;
    constexpr int Each = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([this, w] {
            const ConfigFile file(path); // each its own, as another program's
            // No two writers share a key, so 8 x 25 changes must leave 200 entries. If two of them
            // read the same state before either wrote, the later write would drop the other's
            // entry and the count would fall short. Reading, changing and writing must therefore
            // be one step under the lock.
            for (int i = 0; i < Each; ++i)
                file.Apply("A", SetTo(std::to_string(w) + "-" + std::to_string(i), "x"));
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(ConfigFile(path).Read().text.Entries("A").size(), std::size_t{Writers * Each});
}

TEST_F(ConfigFileTest, ThroughASymbolicLinkTheTargetChangesAndTheLinkStays)
{
    const wxString real = folder + "/dotfiles/kovil.conf";
    Put("[Mine]\nk=v\n", real);
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Relative, through a second link, as dotfile managers make them.
    ASSERT_EQ(symlink("../dotfiles/kovil.conf", (folder + "/config/hop").fn_str()), 0);
    ASSERT_EQ(symlink("../hop", path.fn_str()), 0);
    // Each link is resolved against the folder that holds it: "../hop" from
    // config/kovil-discovery, then "../dotfiles/kovil.conf" from config. The parts are joined
    // without tidying the "..", so the expected text still shows them.
    EXPECT_EQ(ConfigFileTarget(path), folder + "/config/kovil-discovery/../../dotfiles/kovil.conf");

    EXPECT_EQ(ConfigFile(path).Apply("A", SetTo("1", "a")).problem, "");
    struct stat link;
    // lstat looks at the link itself, where stat would follow it. Renaming a new file over path
    // would leave a plain file here and fail the next check.
    ASSERT_EQ(lstat(path.fn_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(Got(real), "[Mine]\nk=v\n[A]\n1=a\n");
    // The lock lies beside the target and not beside the link, so a writer that opens the target
    // directly meets the same lock.
    EXPECT_EQ(FilesIn(folder + "/dotfiles"),
              (std::vector<wxString>{"kovil.conf", "kovil.conf.lock"}));
    EXPECT_EQ(FilesIn(wxFileName(path).GetPath()), std::vector<wxString>{"kovil-discovery.conf"});
}

TEST_F(ConfigFileTest, TheNewFileHasTheOldOnesPermissions)
{
    Put("[A]\n");
    // A mode set by hand, so it has to be carried over from the old file; the usual defaults for a
    // new file would not give it.
    ASSERT_EQ(chmod(path.fn_str(), 0640), 0);
    ConfigFile(path).Apply("A", SetTo("1", "a"));
    struct stat after;
    ASSERT_EQ(stat(path.fn_str(), &after), 0);
    // The mask removes the file type bits and leaves the permissions.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}

TEST_F(ConfigFileTest, ADamagedFileIsKeptAsItWasBeforeItIsReplaced)
{
    std::string garbage(3000, '\0');
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (char& c : garbage)
        c = static_cast<char>(random());
    const std::string damaged = "[Mine]\nk=v\n" + garbage + "\n[A]\n1=a\n";
    Put(damaged);
    const ConfigFile file(path);
    const ConfigRead read = file.Read();
    EXPECT_TRUE(read.damaged);
    ASSERT_FALSE(read.problems.empty());
    EXPECT_NE(read.problems.back().find("make no sense"), std::string::npos) << read.problems.back();
    // Damage in the middle does not cost the readable entries before it.
    EXPECT_EQ(read.text.Entries("Mine"), (Entries{{"k", "v"}}));

    const ConfigChange changed = file.Apply("A", SetTo("2", "b"));
    EXPECT_EQ(changed.problem, "");
    EXPECT_EQ(changed.keptAs, path + ".damaged");
    // The copy holds the bytes as found, garbage included, while the rewritten file below has lost
    // the senseless lines and reads as undamaged.
    EXPECT_EQ(Got(path + ".damaged"), damaged);
    const ConfigRead after = file.Read();
    EXPECT_FALSE(after.damaged);
    EXPECT_EQ(after.text.Entries("Mine"), (Entries{{"k", "v"}}));
    EXPECT_EQ(after.text.Entries("A"), (Entries{{"1", "a"}, {"2", "b"}}));

    // Damaged again later: the first copy stays, the second has a number.
    Put("[A]\nbroken line\n");
    EXPECT_EQ(file.Apply("A", SetTo("3", "c")).keptAs, path + ".damaged.2");
    EXPECT_EQ(Got(path + ".damaged"), damaged);
    EXPECT_EQ(Got(path + ".damaged.2"), "[A]\nbroken line\n");
    // Put replaced the whole file, so the earlier entries are gone, and "broken line" was dropped
    // during the rewrite.
    EXPECT_EQ(Got(), "[A]\n3=c\n");
}

TEST_F(ConfigFileTest, AFileTooLongIsReadInPartAndKeptWholeAside)
{
    std::string text = "[A]\n1=a\n";
    // Ends with the first line that takes the text past the limit, so the file is too long by less
    // than one line.
    while (text.size() <= ConfigFileLimit)
        text += "2=not read, but the last of these would win\n";
    Put(text);
    const ConfigFile file(path);
    const ConfigRead read = file.Read();
    EXPECT_TRUE(read.damaged);
    EXPECT_EQ(read.problems, std::vector<std::string>{"no more than its first 64 KiB were read"});
    EXPECT_EQ(read.text.Entries("A").front(), (ConfigText::Entry{"1", "a"}));
    // Writing back what was read would lose the rest, so the whole file is set aside first, as
    // with damage.
    EXPECT_EQ(file.Apply("A", SetTo("3", "c")).keptAs, path + ".damaged");
    EXPECT_EQ(Got(path + ".damaged"), text);

    // Up to the limit, a file is read whole.
    std::string fits = "[A]\n1=a\n";
    // Fills up to the limit exactly: 8 bytes are there, "; " and the line break take 3, and the
    // x's make up the other ConfigFileLimit - 11.
    fits += "; " + std::string(ConfigFileLimit - fits.size() - 3, 'x') + "\n";
    ASSERT_EQ(fits.size(), ConfigFileLimit);
    Put(fits);
    EXPECT_TRUE(file.Read().problems.empty());
}

TEST_F(ConfigFileTest, FailuresSayWhyAndChangeNothing)
{
    // Where the file should go there is a folder.
    ASSERT_TRUE(wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const ConfigRead read = ConfigFile(path).Read();
    EXPECT_TRUE(read.folder);
    EXPECT_EQ(read.problems, std::vector<std::string>{"it is a folder, not a file"});
    EXPECT_EQ(ConfigFile(path).Apply("A", SetTo("1", "a")).problem, "it is a folder, not a file");
    // The lock is taken before the failure shows, so its file appears, but the folder in the way
    // is left as it was.
    EXPECT_EQ(FilesIn(wxFileName(path).GetPath()),
              (std::vector<wxString>{"kovil-discovery.conf", "kovil-discovery.conf.lock"}));

    // Where its folder should go there is a file.
    const wxString blocked = folder + "/blocked";
    Put("", blocked);
    const std::string why =
        ConfigFile(blocked + "/kovil-discovery/kovil-discovery.conf").Apply("A", SetTo("1", "a")).problem;
    // Finding the text at position 0 means that why starts with it. What follows the bracket is
    // left open, as it may differ between systems.
    EXPECT_EQ(why.rfind("its folder cannot be made (", 0), 0u) << why;
    // An empty path is what ConfigFilePath gives when there is no usable folder. A change then
    // fails with that reason, while reading reports no problem, just as for a file that does not
    // exist yet.
    EXPECT_EQ(ConfigFile(wxString()).Apply("A", SetTo("1", "a")).problem, NoConfigFolderReason());
    EXPECT_TRUE(ConfigFile(wxString()).Read().problems.empty());
}

} // namespace
