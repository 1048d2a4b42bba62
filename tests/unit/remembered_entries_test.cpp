/*
 * Runs the list of typed addresses against real files and checks both sides: what the list holds
 * and the exact bytes on disk. A test may first write a file with Put, then builds a list, calls
 * Load, and changes it through Accept and Remove, which save without a further call. Got reads the
 * file back, Texts shows the list, and told gathers the messages it gave. Load comes before the
 * first change in these tests. A second list on the same path stands for a later run or another
 * window.
 */
#include "config/remembered_entries.h"

#include "net/ipv4_address.h"

#include <gtest/gtest.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The list with its file, each test in a folder of its own.
class RememberedEntriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the name has to be a writable array, not a pointer
        // to a literal.
        char name[] = "/tmp/kovil-typed-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        // Only the outer folder exists at this point, so unless Put ran first, the first save has
        // to make the folders below it.
        path = folder + "/config/kovil-discovery/kovil-discovery.conf";
    }
    void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

    // Lists made here within one test write to the same told, so an empty told speaks for both
    // windows at once. The callback holds the fixture's pointer, so a list must not outlive its
    // test.
    RememberedEntries Book(const wxString& where)
    {
        return RememberedEntries(where, [this](const std::string& line) { told.push_back(line); });
    }
    // Binary mode puts the bytes on disk as given. A failed ASSERT in here leaves only Put; the
    // calling test goes on.
    void Put(const std::string& bytes, const wxString& where = wxString())
    {
        const wxString file = where.empty() ? path : where;
        wxFileName::Mkdir(wxFileName(file).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        wxFFile out(file, "wb");
        ASSERT_TRUE(out.IsOpened());
        ASSERT_TRUE(out.Write(bytes.data(), bytes.size()) == bytes.size());
    }
    // A file that cannot be opened gives "(none)", so a missing file is not mistaken for an empty
    // one.
    std::string Got(const wxString& where = wxString())
    {
        wxFFile in(where.empty() ? path : where, "rb");
        if (!in.IsOpened())
            return "(none)";
        std::string bytes(static_cast<std::size_t>(in.Length()), '\0');
        in.Read(bytes.data(), bytes.size());
        return bytes;
    }
    static std::vector<std::string> Texts(const RememberedEntries& book)
    {
        std::vector<std::string> texts;
        for (const KeptEntry& kept : book.Kept())
            texts.push_back(kept.text);
        return texts;
    }

    wxString folder;
    wxString path;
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
    // Remove takes a position in the list, not the number in the file. Position 0 was number 1;
    // the other entry stays number 2 instead of moving up.
    EXPECT_EQ(Got(), "[TypedAddresses]\n2=10.1.6.0/24\n");
    EXPECT_FALSE(book.Remove(5).has_value());
    // The new number is one above the highest in the file, 2 + 1 = 3; the freed 1 is not used
    // again.
    EXPECT_EQ(book.Accept("10.1.5.21").kind, EntryKind::Address);
    EXPECT_EQ(Got(), "[TypedAddresses]\n2=10.1.6.0/24\n3=10.1.5.21\n");
    EXPECT_TRUE(told.empty());

    // The next run starts with them.
    RememberedEntries next = Book(path);
    next.Load();
    EXPECT_EQ(Texts(next), (std::vector<std::string>{"10.1.6.0/24", "10.1.5.21"}));
}

TEST_F(RememberedEntriesTest, TwoWindowsAtOnceKeepEachOthersEntries)
{
    RememberedEntries a = Book(path);
    RememberedEntries b = Book(path);
    a.Load();
    b.Load();
    a.Accept("10.250.1.1");
    // B loaded before A saved, so its list lacks 10.250.1.1. The save has to build on the file as
    // it is now, or B would write its entry as number 1 and lose A's.
    b.Accept("10.250.2.2");
    a.Accept("10.250.3.0/24");
    b.Accept("10.250.3.1-254"); // the same hosts as A's: once in the file
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.250.1.1\n2=10.250.2.2\n3=10.250.3.0/24\n");
    // B takes out its own entry only, though A's are not in its list.
    ASSERT_TRUE(b.Remove(0).has_value());
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.250.1.1\n3=10.250.3.0/24\n");
    RememberedEntries next = Book(path);
    next.Load();
    EXPECT_EQ(Texts(next), (std::vector<std::string>{"10.250.1.1", "10.250.3.0/24"}));
    EXPECT_TRUE(told.empty());
}

TEST_F(RememberedEntriesTest, ASaveKeepsEveryOtherGroupAndLineAsFound)
{
    // A comment, an escaped key and a blank line are what a parse and rewrite would easily change,
    // hence the comparison of whole bytes.
    const std::string others = "; kept by hand\n[TrustedCertificates]\nSN%201=AB:CD\n\n[View]\nchoice=table\n";
    Put(others + "[TypedAddresses]\n1=10.1.5.20 ; office\n");
    RememberedEntries book = Book(path);
    book.Load();
    book.Accept("10.1.5.21");
    EXPECT_EQ(Got(), others + "[TypedAddresses]\n1=10.1.5.20 ; office\n2=10.1.5.21\n");
}

TEST_F(RememberedEntriesTest, ThroughASymbolicLinkTheTargetChangesAndTheLinkStays)
{
    const wxString real = folder + "/dotfiles/kovil.conf";
    Put("[TypedAddresses]\n1=10.1.5.20\n", real);
    // Put made the target's folder only; symlink fails unless the link's own parent folder exists.
    wxFileName::Mkdir(wxFileName(path).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    ASSERT_EQ(symlink(real.fn_str(), path.fn_str()), 0);
    RememberedEntries book = Book(path);
    book.Load();
    book.Accept("10.1.5.21");
    struct stat link;
    // lstat looks at the link itself. stat would follow it and describe the target, so a link
    // replaced by a plain file would go unnoticed.
    ASSERT_EQ(lstat(path.fn_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(Got(real), "[TypedAddresses]\n1=10.1.5.20\n2=10.1.5.21\n");
}

TEST_F(RememberedEntriesTest, EntriesNotTakenStayInTheFileAsWritten)
{
    std::string text = "[TypedAddresses]\n1=10.1.0.0/16\n2=camera\nname=10.1.5.1\n3=255.255.255.255\n"
                       "4=0.0.0.0\n5=10.1.5.20\n";
    for (std::size_t i = 0; i < MaxTypedEntries + 1; ++i)
        text += std::to_string(i + 10) + "=10.3.0." + std::to_string(i + 1) + "\n";
    Put(text);
    RememberedEntries book = Book(path);
    book.Load();
    ASSERT_EQ(book.Kept().size(), MaxTypedEntries);
    EXPECT_EQ(book.Kept().front().text, "10.1.5.20");
    EXPECT_EQ(book.Kept().back().text, "10.3.0.63");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "typed addresses: " + std::string(path.utf8_str())
                           + ": 5 entries are no address or range to sweep; the 2 entries past "
                             "the 64th were not read; going on with 64 of them; the file keeps "
                             "them as written");
    // The list is full, so one entry goes before the next is typed.
    ASSERT_TRUE(book.Remove(0).has_value());
    book.Accept("10.1.5.21");
    // Only the removed entry went; the new one came after the last number.
    std::string expected = text;
    // The 12 characters are the whole line with its line end. The new entry gets 75 because the
    // unread numbers up to 74 still count.
    expected.erase(expected.find("5=10.1.5.20\n"), 12);
    EXPECT_EQ(Got(), expected + "75=10.1.5.21\n");
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(RememberedEntriesTest, ADamagedFileIsKeptAsideBeforeItIsReplaced)
{
    // The fixed seed gives the same bytes on each run. They lie between 1 and 200, so there is no
    // zero byte, but many are outside ASCII; an unclosed group header follows them.
    std::string garbage(2000, '\0');
    std::mt19937 random(7);
    for (char& c : garbage)
        c = static_cast<char>(random() % 200 + 1);
    const std::string damaged = "[TypedAddresses]\n1=10.1.5.20\n" + garbage + "\n[TypedAddresses\n";
    Put(damaged);
    RememberedEntries book = Book(path);
    book.Load();
    EXPECT_EQ(Texts(book), std::vector<std::string>{"10.1.5.20"});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("make no sense; going on with 1 of them; the first change saved keeps "
                           "the file as it is in kovil-discovery.conf.damaged"),
              std::string::npos)
        << told[0];
    EXPECT_EQ(Got(), damaged); // reading writes nothing back

    book.Accept("10.1.5.21");
    // The copy must hold the bytes from before the save, because the new file keeps only the
    // entries that could be read, plus the new one.
    EXPECT_EQ(Got(path + ".damaged"), damaged);
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.1.5.20\n2=10.1.5.21\n");
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], "typed addresses: " + std::string(path.utf8_str())
                           + " could not be read whole; kept as " + std::string(path.utf8_str())
                           + ".damaged before the change was saved");
}

std::vector<NetworkCard> TwoCards()
{
    const auto card = [](const char* name, const char* address, int prefix) {
        const std::uint32_t at = *ParseIpv4(address);
        return NetworkCard{name, at, prefix, at | ~NetmaskOfPrefix(prefix)};
    };
    return {card("eth0", "10.201.0.1", 24), card("eth1", "10.9.0.1", 16)};
}

TEST_F(RememberedEntriesTest, NoSingleAddressWhereNoCameraAnswersByItself)
{
    Put("[TypedAddresses]\n1=10.201.0.255\n2=224.0.0.1\n3=10.201.0.20\n");
    // Built without Book, which passes no source of cards; a subnet broadcast can only be
    // recognised with the cards' prefixes.
    RememberedEntries book(path, [this](const std::string& line) { told.push_back(line); },
                           &TwoCards);
    book.Load();
    EXPECT_EQ(Texts(book), std::vector<std::string>{"10.201.0.20"});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("2 entries are no address or range to sweep"), std::string::npos);
    for (const char* typed : {"255.255.255.255", "0.0.0.0", "239.255.255.250", "240.0.0.1",
                              " 10.9.255.255 "}) {
        const TypedEntry entry = book.Accept(typed);
        EXPECT_EQ(entry.kind, EntryKind::Refused) << typed;
        EXPECT_FALSE(entry.refusal.empty());
    }
    EXPECT_EQ(book.Accept("10.9.255.255").refusal,
              "10.9.255.255 is the subnet broadcast of eth1, which is asked at every broadcast "
              "already; type the camera's own address");
    EXPECT_EQ(book.Accept("127.0.0.14").kind, EntryKind::Address); // a simulator here
    EXPECT_EQ(Texts(book), (std::vector<std::string>{"10.201.0.20", "127.0.0.14"}));
    // The two refused lines stay and keep their numbers, so the new entry is number 4 although it
    // is second in the list.
    EXPECT_EQ(Got(), "[TypedAddresses]\n1=10.201.0.255\n2=224.0.0.1\n3=10.201.0.20\n4=127.0.0.14\n");
}

TEST_F(RememberedEntriesTest, ARangeInACardsSubnetIsTakenWithANote)
{
    RememberedEntries book(path, [this](const std::string& line) { told.push_back(line); },
                           &TwoCards);
    book.Load();
    const TypedEntry inside = book.Accept(" 10.201.0.0/24 ");
    EXPECT_EQ(inside.kind, EntryKind::Range);
    EXPECT_EQ(inside.note, "10.201.0.0/24 lies in the subnet of eth0: its hosts are asked by "
                           "eth0's subnet broadcast at every broadcast, not one by one");
    const TypedEntry outside = book.Accept("10.202.0.0/24");
    EXPECT_EQ(outside.kind, EntryKind::Range);
    EXPECT_EQ(outside.note, "");
    EXPECT_EQ(book.Kept().size(), 2u);
}

TEST_F(RememberedEntriesTest, APathThatIsAFolderIsSaidAtTheStartOnce)
{
    // Puts a folder where the file should be, so Load can already tell that saving is impossible.
    ASSERT_TRUE(wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    RememberedEntries book = Book(path);
    book.Load();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "typed addresses: " + std::string(path.utf8_str())
                           + " is a folder, not a file: nothing typed is kept until it is moved "
                             "away");
    EXPECT_EQ(book.Accept("10.1.5.20").kind, EntryKind::Address);
    EXPECT_EQ(Texts(book), std::vector<std::string>{"10.1.5.20"});
    // Accept could not save either, but Load has already said why, so no second message comes.
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(RememberedEntriesTest, ASaveThatFailsKeepsTheListAndIsToldOnce)
{
    const wxString blocked = folder + "/blocked";
    // A plain file takes the place of a parent folder, so making the folders below it fails for
    // any user, root included.
    Put("", blocked);
    RememberedEntries book = Book(blocked + "/kovil-discovery/kovil-discovery.conf");
    book.Load();
    EXPECT_EQ(book.Accept("10.1.5.20").kind, EntryKind::Address);
    EXPECT_EQ(book.Accept("10.1.5.21").kind, EntryKind::Address);
    ASSERT_TRUE(book.Remove(0).has_value());
    EXPECT_EQ(Texts(book), std::vector<std::string>{"10.1.5.21"});
    // Three changes failed to save, yet there is one message, and the list still follows the
    // changes.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(" not saved: its folder cannot be made"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("the list holds until the program ends"), std::string::npos);
}

TEST_F(RememberedEntriesTest, WithoutAFolderTheFirstSaveSaysSoOnce)
{
    RememberedEntries book = Book(wxString());
    book.Load();
    // Having no path is no news until something needs saving, so Load stays quiet and the first
    // Accept speaks.
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(book.Accept("10.1.5.20").kind, EntryKind::Address);
    EXPECT_EQ(book.Accept("10.1.5.21").kind, EntryKind::Address);
    EXPECT_EQ(book.Kept().size(), 2u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "typed addresses not saved: neither HOME nor XDG_CONFIG_HOME is set, so "
                       "there is no folder to keep it in; the list holds until the program ends");
}

} // namespace
