#include "config/remembered_entries.h"
#include "config/typed_address_file.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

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

class TypedAddressPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(TypedAddressPathTest, FollowsTheUsersConfigurationFolder)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(TypedAddressFilePath(c.xdg, c.home, c.appData, c.windows), wxString(c.path));
}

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

INSTANTIATE_TEST_SUITE_P(Environments, TypedAddressPathTest, testing::ValuesIn(Paths));

// A folder of its own per test, gone afterwards.
class TypedAddressFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/kovil-typed-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        path = folder + "/config/kovil-discovery/kovil-discovery.conf";
    }
    void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

    void Put(const std::string& bytes, const wxString& where = wxString())
    {
        const wxString file = where.empty() ? path : where;
        wxFileName::Mkdir(wxFileName(file).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFFile out(file, "wb");
        ASSERT_TRUE(out.IsOpened());
        ASSERT_TRUE(out.Write(bytes.data(), bytes.size()) == bytes.size());
    }
    std::string Got()
    {
        wxFFile in(path, "rb");
        if (!in.IsOpened())
            return "(none)";
        std::string bytes(static_cast<std::size_t>(in.Length()), '\0');
        in.Read(bytes.data(), bytes.size());
        return bytes;
    }
    std::vector<wxString> FilesBeside()
    {
        std::vector<wxString> files;
        wxDir dir(wxFileName(path).GetPath());
        wxString name;
        for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
            files.push_back(name);
        return files;
    }

    wxString folder;
    wxString path;
};

TEST_F(TypedAddressFileTest, WrittenInOrderInAFolderMadeForItAndReadBack)
{
    const std::vector<std::string> entries = {"10.1.5.20", "10.1.6.0/24", "10.1.7.1-3"};
    EXPECT_EQ(WriteTypedAddressFile(path, entries), "");
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.1.5.20\n2=10.1.6.0/24\n3=10.1.7.1-3\n");
    // The new file took the old one's place: nothing else is left beside it.
    EXPECT_EQ(FilesBeside(), std::vector<wxString>{"kovil-discovery.conf"});

    const TypedAddressFileRead read = ReadTypedAddressFile(path);
    EXPECT_EQ(read.entries, entries);
    EXPECT_TRUE(read.problems.empty());

    EXPECT_EQ(WriteTypedAddressFile(path, {"10.1.5.21"}), "");
    EXPECT_EQ(ReadTypedAddressFile(path).entries, std::vector<std::string>{"10.1.5.21"});
    EXPECT_EQ(WriteTypedAddressFile(path, {}), "");
    EXPECT_TRUE(ReadTypedAddressFile(path).entries.empty());
}

TEST_F(TypedAddressFileTest, AMissingFileHoldsNothingAndIsNoProblem)
{
    const TypedAddressFileRead read = ReadTypedAddressFile(path);
    EXPECT_TRUE(read.entries.empty());
    EXPECT_TRUE(read.problems.empty());
    EXPECT_TRUE(ReadTypedAddressFile(wxString()).problems.empty());
}

TEST_F(TypedAddressFileTest, EntriesGoByTheirNumbers)
{
    Put("; kept by hand\n\n[TypedAddresses]\n10=c\n2=b\n1=a\n[Other]\nx=y\n");
    const TypedAddressFileRead read = ReadTypedAddressFile(path);
    EXPECT_EQ(read.entries, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(read.problems.empty());
}

TEST_F(TypedAddressFileTest, LinesThatMakeNoSenseAreCounted)
{
    Put("[TypedAddresses]\n1=10.0.0.1\nname=10.0.0.2\n0=10.0.0.3\nno equals sign here\n[\n");
    const TypedAddressFileRead read = ReadTypedAddressFile(path);
    EXPECT_EQ(read.entries, std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(read.problems, std::vector<std::string>{"4 lines of it make no sense"});
}

TEST_F(TypedAddressFileTest, GarbageGivesNothing)
{
    std::string garbage(3000, '\0');
    std::mt19937 random(7);
    for (char& c : garbage)
        c = static_cast<char>(random());
    Put(garbage);
    const TypedAddressFileRead read = ReadTypedAddressFile(path);
    EXPECT_TRUE(read.entries.empty());
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_NE(read.problems[0].find("make no sense"), std::string::npos) << read.problems[0];
}

TEST_F(TypedAddressFileTest, NoMoreThanTheFirst64KiBIsRead)
{
    std::string text = "[TypedAddresses]\n1=10.0.0.1\n";
    for (int i = 0; i < 100000; ++i)
        text += "2=10.0.0.2\n"; // the last of these would win, were they read
    Put(text);
    const TypedAddressFileRead read = ReadTypedAddressFile(path);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[1], "10.0.0.2");
    ASSERT_EQ(read.problems.size(), 2u);
    EXPECT_EQ(read.problems[0], "no more than its first 64 KiB were read");

    // Up to the limit, a file is read whole.
    std::string fits = "[TypedAddresses]\n1=10.0.0.1\n";
    fits += "; " + std::string(TypedAddressFileLimit - fits.size() - 3, 'x') + "\n";
    ASSERT_EQ(fits.size(), TypedAddressFileLimit);
    Put(fits);
    EXPECT_TRUE(ReadTypedAddressFile(path).problems.empty());
}

TEST_F(TypedAddressFileTest, AFailedWriteSaysWhyAndLeavesNothingBehind)
{
    // Where the file should go there is a folder.
    ASSERT_TRUE(wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const std::string why = WriteTypedAddressFile(path, {"10.0.0.1"});
    EXPECT_EQ(why.rfind("the new file cannot take the old one's place", 0), 0u) << why;
    EXPECT_EQ(FilesBeside(), std::vector<wxString>{"kovil-discovery.conf"});

    // Where its folder should go there is a file.
    const wxString blocked = folder + "/blocked";
    Put("", blocked);
    EXPECT_EQ(WriteTypedAddressFile(blocked + "/kovil-discovery/kovil-discovery.conf", {"10.0.0.1"})
                  .rfind("its folder cannot be made", 0),
              0u);
    EXPECT_EQ(WriteTypedAddressFile(wxString(), {"10.0.0.1"}), "there is no folder to keep it in");
}

// The list with its file, and what it tells.
class RememberedEntriesTest : public TypedAddressFileTest {
protected:
    RememberedEntries Book(const wxString& where)
    {
        return RememberedEntries(where, [this](const std::string& line) { told.push_back(line); });
    }
    std::vector<std::string> Texts(const RememberedEntries& book)
    {
        std::vector<std::string> texts;
        for (const KeptEntry& kept : book.Kept())
            texts.push_back(kept.text);
        return texts;
    }

    std::vector<std::string> told;
};

TEST_F(RememberedEntriesTest, EachEntryTakenOrRemovedIsSavedAtOnce)
{
    RememberedEntries book = Book(path);
    book.Load();
    EXPECT_TRUE(told.empty()); // no file yet: nothing to say
    EXPECT_EQ(book.Accept(" 10.1.5.20 ").kind, EntryKind::Address);
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.1.5.20\n");
    EXPECT_EQ(book.Accept("10.1.6.0/24").kind, EntryKind::Range);
    EXPECT_EQ(book.Accept("camera").kind, EntryKind::Refused);
    EXPECT_EQ(book.Accept("10.1.6.1-254").kind, EntryKind::Range); // held already
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.1.5.20\n2=10.1.6.0/24\n");

    ASSERT_TRUE(book.Remove(0).has_value());
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.1.6.0/24\n");
    EXPECT_FALSE(book.Remove(5).has_value());
    EXPECT_TRUE(told.empty());

    // The next run starts with them.
    RememberedEntries next = Book(path);
    next.Load();
    EXPECT_EQ(Texts(next), std::vector<std::string>{"10.1.6.0/24"});
}

TEST_F(RememberedEntriesTest, EntriesReadAreCheckedAsTypedTextIsAndToldOnce)
{
    Put("[TypedAddresses]\n1=10.1.5.20\n2=camera\n3= 10.1.5.20 \n4=10.0.0.0/8\n5=10.1.7.1-3\n"
        "junk\n");
    RememberedEntries book = Book(path);
    book.Load();
    EXPECT_EQ(Texts(book), (std::vector<std::string>{"10.1.5.20", "10.1.7.1-3"}));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "typed addresses: " + std::string(path.utf8_str())
                           + ": 1 line of it makes no sense; 2 entries are no address or range "
                             "to sweep; going on with 2 of them");
    // Reading writes nothing back.
    EXPECT_NE(Got().find("junk"), std::string::npos);
}

TEST_F(RememberedEntriesTest, NoMoreThanTheLimitOfEntriesIsRead)
{
    std::string text = "[TypedAddresses]\n";
    for (std::size_t i = 1; i <= MaxTypedEntries + 6; ++i)
        text += std::to_string(i) + "=10.3.0." + std::to_string(i) + "\n";
    Put(text);
    RememberedEntries book = Book(path);
    book.Load();
    ASSERT_EQ(book.Kept().size(), MaxTypedEntries);
    EXPECT_EQ(book.Kept().back().text, "10.3.0.64");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("the 6 entries past the 64th were not read"), std::string::npos)
        << told[0];
}

TEST_F(RememberedEntriesTest, ASaveThatFailsKeepsTheListAndIsToldOnce)
{
    const wxString blocked = folder + "/blocked";
    Put("", blocked);
    RememberedEntries book = Book(blocked + "/kovil-discovery/kovil-discovery.conf");
    book.Load();
    EXPECT_EQ(book.Accept("10.1.5.20").kind, EntryKind::Address);
    EXPECT_EQ(book.Accept("10.1.5.21").kind, EntryKind::Address);
    ASSERT_TRUE(book.Remove(0).has_value());
    EXPECT_EQ(Texts(book), std::vector<std::string>{"10.1.5.21"});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(" not saved: its folder cannot be made"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("the list holds until the program ends"), std::string::npos);
}

TEST_F(RememberedEntriesTest, WithoutAPathNothingIsKept)
{
    RememberedEntries book = Book(wxString());
    book.Load();
    EXPECT_EQ(book.Accept("10.1.5.20").kind, EntryKind::Address);
    EXPECT_EQ(book.Kept().size(), 1u);
    EXPECT_TRUE(told.empty());
}

} // namespace
