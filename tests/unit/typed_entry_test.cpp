/*
 * Tests how typed text becomes the hosts to ask: one IPv4 address, a block with a prefix, or a
 * range with a dash. ParseTypedEntry turns the text into an entry of one of four kinds, which
 * Outcome writes as one line for comparison with a table. CheckedAsCameraAddress then refuses
 * single addresses that cannot be one camera's, and HostsInCardSubnets and CardSubnetNote split a
 * range by the network cards' subnets. TypedEntries keeps the accepted entries in order, without
 * duplicates and up to a limit.
 */
#include "net/ipv4_address.h"
#include "discovery/typed_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What an entry comes to, as one line: "address A", "range F-L (N)",
// "refused: why" or "nothing".
std::string Outcome(const TypedEntry& entry)
{
    // Only the field that goes with the kind is read: address, range or refusal.
    switch (entry.kind) {
    case EntryKind::Nothing:
        return "nothing";
    case EntryKind::Address:
        return "address " + entry.address;
    case EntryKind::Range:
        return "range " + Ipv4Text(entry.range.first) + "-" + Ipv4Text(entry.range.last) + " ("
               + std::to_string(entry.range.Count()) + ")";
    case EntryKind::Refused:
        return "refused: " + entry.refusal;
    }
    // Reached only if kind holds none of the four values above.
    return "?";
}

// One row of a table. In the camera address test a refused outcome leaves off the end of the
// message, which the loop there adds.
struct Case {
    const char* typed;
    const char* outcome;
};

// The typed text is added to the failure message because every row is checked at the same line.
void ExpectOutcomes(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(ParseTypedEntry(c.typed)), c.outcome) << "typed: \"" << c.typed << '"';
}

TEST(TypedEntryTest, EveryAcceptedForm)
{
    ExpectOutcomes({
        {"10.1.5.20", "address 10.1.5.20"},
        {" \t10.1.5.20 \r\n", "address 10.1.5.20"},
        {"0.0.0.0", "address 0.0.0.0"},
        // A single address is sent to as typed, as it always was.
        {"127.0.0.14", "address 127.0.0.14"},
        {"255.255.255.255", "address 255.255.255.255"},
        {"10.1.5.0/24", "range 10.1.5.1-10.1.5.254 (254)"},
        {"10.1.5.77/24", "range 10.1.5.1-10.1.5.254 (254)"},
        {" 10.1.5.0/24 ", "range 10.1.5.1-10.1.5.254 (254)"},
        {"10.1.4.0/22", "range 10.1.4.1-10.1.7.254 (1022)"},
        {"10.1.6.9/22", "range 10.1.4.1-10.1.7.254 (1022)"},
        {"10.1.5.8/30", "range 10.1.5.9-10.1.5.10 (2)"},
        {"10.1.5.9/31", "range 10.1.5.8-10.1.5.9 (2)"},
        {"10.1.5.9/32", "address 10.1.5.9"},
        {"10.1.5.10-10.1.5.40", "range 10.1.5.10-10.1.5.40 (31)"},
        {"10.1.5.10-40", "range 10.1.5.10-10.1.5.40 (31)"},
        {"10.1.5.0-255", "range 10.1.5.0-10.1.5.255 (256)"},
        {"10.1.5.250-10.1.6.3", "range 10.1.5.250-10.1.6.3 (10)"},
        {"10.1.5.10-11", "range 10.1.5.10-10.1.5.11 (2)"},
        {"10.1.5.10-10", "address 10.1.5.10"},
        {"10.1.5.10-10.1.5.10", "address 10.1.5.10"},
        {"10.1.5.0-0", "address 10.1.5.0"},
    });
}

TEST(TypedEntryTest, HostLimit)
{
    // The refusal counts a block whole, with the two addresses that a sweep leaves out: a /21 is 2
    // to the power of 11, or 2,048. For /0 the count is 2 to the power of 32, one more than 32
    // bits can hold. The last row also runs through loopback and multicast, so its size is
    // reported before those.
    ExpectOutcomes({
        {"10.1.4.0-10.1.7.255", "range 10.1.4.0-10.1.7.255 (1024)"},
        {"10.1.4.0-10.1.8.0", "refused: 10.1.4.0-10.1.8.0 holds 1,025 hosts; at most 1,024 can be swept"},
        {"10.1.0.0/16", "refused: 10.1.0.0/16 holds 65,536 hosts; at most 1,024 can be swept"},
        {" 10.1.0.0/16\t", "refused: 10.1.0.0/16 holds 65,536 hosts; at most 1,024 can be swept"},
        {"10.1.0.0/21", "refused: 10.1.0.0/21 holds 2,048 hosts; at most 1,024 can be swept"},
        {"10.0.0.0/8", "refused: 10.0.0.0/8 holds 16,777,216 hosts; at most 1,024 can be swept"},
        {"0.0.0.0/0", "refused: 0.0.0.0/0 holds 4,294,967,296 hosts; at most 1,024 can be swept"},
        {"1.0.0.0-255.255.255.254",
         "refused: 1.0.0.0-255.255.255.254 holds 4,278,190,079 hosts; at most 1,024 can be swept"},
    });
    EXPECT_EQ(MaxRangeHosts, 1024u);
    // A /22 block has 1,024 addresses, so it is the largest that the host limit lets through.
    EXPECT_EQ(ShortestRangePrefix, 22);
}

TEST(TypedEntryTest, ReversedRanges)
{
    const char* const reason = " runs backwards; the first address must not be above the last";
    for (const char* typed : {"10.1.5.40-10.1.5.10", "10.1.5.40-10", "10.1.6.0-10.1.5.255",
                              "10.1.5.1-0"})
        EXPECT_EQ(Outcome(ParseTypedEntry(typed)), std::string("refused: ") + typed + reason);
}

TEST(TypedEntryTest, RangesThatTouchWhatCannotBeSwept)
{
    ExpectOutcomes({
        {"1.0.0.0/24", "range 1.0.0.1-1.0.0.254 (254)"},
        {"0.255.255.0/24",
         "refused: 0.255.255.0/24 touches 0.0.0.0/8 (this network), where no camera can be swept"},
        {"0.0.0.1-2",
         "refused: 0.0.0.1-2 touches 0.0.0.0/8 (this network), where no camera can be swept"},
        {"126.255.255.0-255", "range 126.255.255.0-126.255.255.255 (256)"},
        {"126.255.255.255-127.0.0.0",
         "refused: 126.255.255.255-127.0.0.0 touches 127.0.0.0/8 (loopback), where no camera "
         "can be swept"},
        {"127.0.0.0/24",
         "refused: 127.0.0.0/24 touches 127.0.0.0/8 (loopback), where no camera can be swept"},
        // One host as a range is still a range typed.
        {"127.0.0.1/32",
         "refused: 127.0.0.1/32 touches 127.0.0.0/8 (loopback), where no camera can be swept"},
        {"128.0.0.0/24", "range 128.0.0.1-128.0.0.254 (254)"},
        {"223.255.255.0/24", "range 223.255.255.1-223.255.255.254 (254)"},
        {"223.255.255.255-224.0.0.0",
         "refused: 223.255.255.255-224.0.0.0 touches 224.0.0.0/4 (multicast), where no camera "
         "can be swept"},
        {"239.255.255.0/24",
         "refused: 239.255.255.0/24 touches 224.0.0.0/4 (multicast), where no camera can be "
         "swept"},
        {"240.0.0.0/24", "range 240.0.0.1-240.0.0.254 (254)"},
        {"255.255.255.0-254", "range 255.255.255.0-255.255.255.254 (255)"},
        {"255.255.255.0-255",
         "refused: 255.255.255.0-255 touches 255.255.255.255 (broadcast), where no camera can "
         "be swept"},
        // The block's own broadcast address is not asked, but typed it was.
        {"255.255.255.252/30",
         "refused: 255.255.255.252/30 touches 255.255.255.255 (broadcast), where no camera can "
         "be swept"},
    });
}

TEST(TypedEntryTest, MalformedText)
{
    // Leading zeros are refused, even in 00, and so are signs, hex, ports and spaces inside the
    // text. The short end of a range must be from 0 to 255, and a block cannot be joined with a
    // range.
    const char* const cases[] = {
        "camera", "10", "4294967295", "10.1.5", "10.1.5.", ".10.1.5.20", "10.1.5.20.",
        "10.1.5.20.1", "10..5.20", "10.1.5.256", "256.1.5.20", "010.1.5.20", "10.1.5.020",
        "10.1.5.00", "10.1.5.-1", "+10.1.5.20", "10.1.5.+20", "0x0A.1.5.20", "10.1.5.2O",
        "10.1.5 .20", "10.1.5.20:4000", "10.1.5.99999999999", "10.1.5.20\n10.1.5.21",
        "10.1.5.0/", "/24", "10.1.5.0/33", "10.1.5.0/024", "10.1.5.0/-1", "10.1.5.0/+24",
        "10.1.5.0/24/24", "10.1.5.0/2x", "10.1.5.0 /24", "10.1.5.0/ 24", "10.1.5/24",
        "10.1.5.0/24-30", "10.1.5.10-40/24", "10.1.5.10-", "-10.1.5.10", "-", "10.1.5.10-256",
        "10.1.5.10-040", "10.1.5.10-10.1.5", "10.1.5.10-10.1.5.", "10.1.5.10 - 40",
        "10.1.5.10 -40", "10.1.5.10-20-30", "10.1.5-40", "10.1.5.10-1e1",
        "\xef\xbc\x91\xef\xbc\x90.1.5.20", // full-width digits
        "10.1.5.20\xc2\xa0",               // a no-break space is no space here
    };
    for (const char* typed : cases) {
        const TypedEntry entry = ParseTypedEntry(typed);
        EXPECT_EQ(entry.kind, EntryKind::Refused) << "typed: \"" << typed << '"';
        // None of these texts is longer than 40 bytes, so the message quotes them uncut.
        EXPECT_EQ(entry.refusal, "\"" + std::string(typed)
                                     + "\" is no address or range; type one like 10.1.5.20, "
                                       "10.1.5.0/24, 10.1.5.10-10.1.5.40 or 10.1.5.10-40")
            << "typed: \"" << typed << '"';
    }
}

TEST(TypedEntryTest, SpacesAloneAreNothingToSay)
{
    // Empty input has a kind of its own and no refusal text, so it is not reported as an error.
    for (const char* typed : {"", " ", "\t \r\n"}) {
        const TypedEntry entry = ParseTypedEntry(typed);
        EXPECT_EQ(entry.kind, EntryKind::Nothing);
        EXPECT_EQ(entry.refusal, "");
    }
}

TEST(TypedEntryTest, LongTextIsCutInTheMessageBetweenCharacters)
{
    // 'a' and then two-byte characters: byte 40 is the second half of one.
    std::string typed = "a";
    for (int i = 0; i < 30; ++i)
        typed += "\xc3\xa9";
    std::string shown = "a";
    // One byte and 19 pairs make 39 bytes. A 20th pair would need bytes 40 and 41, and cutting it
    // at 40 would leave invalid UTF-8 in the message.
    for (int i = 0; i < 19; ++i)
        shown += "\xc3\xa9";
    const TypedEntry entry = ParseTypedEntry(typed);
    // The 5 counts the two quotes and the three dots.
    EXPECT_EQ(entry.refusal.substr(0, shown.size() + 5), "\"" + shown + "...\"");

    // Exactly 40 bytes are still shown whole: 43 is those 40, the two quotes and the space after
    // them.
    const std::string forty(40, 'x');
    EXPECT_EQ(ParseTypedEntry(forty).refusal.substr(0, 43), "\"" + forty + "\" ");
}

NetworkCard Card(const char* name, const char* address, int prefix)
{
    const std::uint32_t at = *ParseIpv4(address);
    return NetworkCard{name, at, prefix, at | ~NetmaskOfPrefix(prefix)};
}

const std::vector<NetworkCard> Cards = {Card("eth0", "10.1.5.7", 24), Card("eth1", "10.1.6.1", 23),
                                        Card("eth2", "10.1.5.9", 24), Card("wlan0", "192.168.0.5", 22)};

TEST(CameraAddressTest, NoSingleAddressWhereNoCameraAnswersByItself)
{
    const char* const notHere = ", where no camera can be asked; type the camera's own address";
    const Case cases[] = {
        {"10.1.5.20", "address 10.1.5.20"},
        {"127.0.0.14", "address 127.0.0.14"}, // a simulator on this computer
        {"1.0.0.0", "address 1.0.0.0"},
        {"223.255.255.255", "address 223.255.255.255"},
        {"10.1.5.254", "address 10.1.5.254"},
        {"10.1.5.0", "address 10.1.5.0"},
        {"10.1.4.255", "address 10.1.4.255"}, // no card's broadcast
        {"0.0.0.0", "refused: 0.0.0.0 lies in 0.0.0.0/8 (this network)"},
        {"0.255.255.255", "refused: 0.255.255.255 lies in 0.0.0.0/8 (this network)"},
        {"224.0.0.1", "refused: 224.0.0.1 lies in 224.0.0.0/4 (multicast)"},
        {"239.255.255.250", "refused: 239.255.255.250 lies in 224.0.0.0/4 (multicast)"},
        {"240.0.0.0", "refused: 240.0.0.0 lies in 240.0.0.0/4 (reserved)"},
        {"255.255.255.254", "refused: 255.255.255.254 lies in 240.0.0.0/4 (reserved)"},
    };
    for (const Case& c : cases) {
        std::string outcome = c.outcome;
        // The rows give only the first part of a refusal; its common end is added here.
        if (outcome.rfind("refused", 0) == 0)
            outcome += notHere;
        EXPECT_EQ(Outcome(CheckedAsCameraAddress(ParseTypedEntry(c.typed), Cards)), outcome)
            << c.typed;
    }
    EXPECT_EQ(Outcome(CheckedAsCameraAddress(ParseTypedEntry(" 255.255.255.255 "), Cards)),
              "refused: 255.255.255.255 is the broadcast address, not a camera's; type the "
              "camera's own address");
    // eth2 has the same broadcast, but the first card in the list is the one named.
    EXPECT_EQ(Outcome(CheckedAsCameraAddress(ParseTypedEntry("10.1.5.255"), Cards)),
              "refused: 10.1.5.255 is the subnet broadcast of eth0, which is asked at every "
              "broadcast already; type the camera's own address");
    // ParseTypedEntry has made an address of the /32, so it is checked like one typed plainly.
    EXPECT_EQ(Outcome(CheckedAsCameraAddress(ParseTypedEntry("10.1.7.255/32"), Cards)),
              "refused: 10.1.7.255 is the subnet broadcast of eth1, which is asked at every "
              "broadcast already; type the camera's own address");
    // Without the cards only their broadcasts are allowed; other entries pass as they are.
    EXPECT_EQ(Outcome(CheckedAsCameraAddress(ParseTypedEntry("10.1.5.255"), {})),
              "address 10.1.5.255");
    // A range, a refusal and an empty entry come back unchanged, so an earlier reason is not
    // replaced.
    for (const char* typed : {"10.1.5.0/24", "camera", "", "127.0.0.0/24"})
        EXPECT_EQ(Outcome(CheckedAsCameraAddress(ParseTypedEntry(typed), Cards)),
                  Outcome(ParseTypedEntry(typed)))
            << typed;
}

TEST(CardSubnetTest, TheHostsThatACardsSubnetBroadcastAsks)
{
    struct Parts {
        const char* typed;
        const char* parts;
    };
    const Parts cases[] = {
        {"10.1.5.0/24", "eth0 10.1.5.1-10.1.5.254"}, // eth2 shares eth0's subnet
        {"10.1.5.10-40", "eth0 10.1.5.10-10.1.5.40"},
        {"10.1.4.0/22", "eth0 10.1.5.0-10.1.5.255, eth1 10.1.6.0-10.1.7.254"},
        {"10.1.4.200-10.1.5.3", "eth0 10.1.5.0-10.1.5.3"},
        {"10.1.4.0/24", ""},
        {"10.1.8.0-10", ""},
        {"192.168.3.250-192.168.4.5", "wlan0 192.168.3.250-192.168.3.255"},
    };
    for (const Parts& c : cases) {
        // Stays empty when no card has a share, which is what the rows with an empty text expect.
        std::string parts;
        for (const CardSubnetHosts& part : HostsInCardSubnets(ParseTypedEntry(c.typed).range, Cards))
            parts += (parts.empty() ? "" : ", ") + part.card + " " + Ipv4Text(part.hosts.first)
                     + "-" + Ipv4Text(part.hosts.last);
        EXPECT_EQ(parts, c.parts) << c.typed;
    }
    EXPECT_TRUE(HostsInCardSubnets(ParseTypedEntry("10.1.5.0/24").range, {}).empty());
}

TEST(CardSubnetTest, TheWindowSaysWhichCardAsksARange)
{
    const auto note = [](const char* typed) {
        return CardSubnetNote(typed, ParseTypedEntry(typed).range, Cards);
    };
    EXPECT_EQ(note("10.1.5.0/24"), "10.1.5.0/24 lies in the subnet of eth0: its hosts are asked "
                                   "by eth0's subnet broadcast at every broadcast, not one by one");
    // The two subnets adjoin, so together they cover the whole range and no host is left to ask
    // one by one.
    EXPECT_EQ(note("10.1.5.0-10.1.7.255"),
              "10.1.5.0-10.1.7.255 lies in the subnet of eth0 and eth1: its hosts are asked by "
              "eth0 and eth1's subnet broadcasts at every broadcast, not one by one");
    EXPECT_EQ(note("10.1.4.0/22"),
              "767 of the 1,022 hosts of 10.1.4.0/22 lie in the subnet of eth0 and eth1 and are "
              "asked by eth0 and eth1's subnet broadcasts; the other 255 are asked one by one");
    // No host of this range lies in a card's subnet, so there is nothing to note.
    EXPECT_EQ(note("10.1.4.0/24"), "");
}

TEST(TypedEntriesTest, AtMostSixtyFourEntriesCountingEachOnce)
{
    TypedEntries entries;
    // 32 addresses and 32 ranges fill the list, as both kinds count towards the same limit of 64.
    for (int i = 0; i < 32; ++i) {
        const std::string address = "10.2.0." + std::to_string(i + 1);
        ASSERT_EQ(entries.Accept(address).kind, EntryKind::Address) << address;
        ASSERT_EQ(entries.Accept("10.3." + std::to_string(i) + ".0/24").kind, EntryKind::Range);
    }
    ASSERT_EQ(entries.Count(), MaxTypedEntries);
    EXPECT_EQ(MaxTypedEntries, 64u);

    // Held already, in the same or another form: taken, not counted again.
    EXPECT_EQ(Outcome(entries.Accept(" 10.2.0.1 ")), "address 10.2.0.1");
    EXPECT_EQ(Outcome(entries.Accept("10.3.0.1-254")), "range 10.3.0.1-10.3.0.254 (254)");
    EXPECT_EQ(Outcome(entries.Accept("10.3.0.99/24")), "range 10.3.0.1-10.3.0.254 (254)");

    EXPECT_EQ(Outcome(entries.Accept(" 10.2.0.100 ")),
              "refused: 10.2.0.100 would be entry 65; at most 64 addresses and ranges can be "
              "entered");
    EXPECT_EQ(Outcome(entries.Accept("10.4.0.0/24")),
              "refused: 10.4.0.0/24 would be entry 65; at most 64 addresses and ranges can be "
              "entered");
    // Its own reason goes first; spaces alone stay nothing.
    EXPECT_EQ(Outcome(entries.Accept("10.4.0.0/16")),
              "refused: 10.4.0.0/16 holds 65,536 hosts; at most 1,024 can be swept");
    EXPECT_EQ(Outcome(entries.Accept("  ")), "nothing");
    EXPECT_EQ(entries.Count(), MaxTypedEntries);
}

TEST(TypedEntriesTest, RefusedAndEmptyEntriesDoNotCount)
{
    TypedEntries entries;
    entries.Accept("camera");
    entries.Accept("10.1.0.0/16");
    entries.Accept("");
    // The only one of the four that is kept, and as an address, not a range.
    entries.Accept("10.1.5.9/32");
    EXPECT_EQ(entries.Count(), 1u);
    // The one-host range is that address.
    EXPECT_EQ(Outcome(entries.Accept("10.1.5.9")), "address 10.1.5.9");
    EXPECT_EQ(entries.Count(), 1u);
}

TEST(TypedEntriesTest, KeptInOrderAsTypedAndRemovedAgain)
{
    TypedEntries entries;
    // The spaces around the text are dropped before it is kept, as the list below shows.
    entries.Accept("  10.1.5.20 ");
    entries.Accept("10.1.6.0/24");
    entries.Accept("10.1.6.1-254"); // the same range: not kept twice
    entries.Accept("10.1.7.1-3");
    ASSERT_EQ(entries.Count(), 3u);
    std::vector<std::string> texts;
    for (const KeptEntry& kept : entries.Kept())
        texts.push_back(kept.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"10.1.5.20", "10.1.6.0/24", "10.1.7.1-3"}));
    EXPECT_EQ(Outcome(entries.Kept()[1].entry), "range 10.1.6.1-10.1.6.254 (254)");

    const std::optional<KeptEntry> removed = entries.Remove(1);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->text, "10.1.6.0/24");
    EXPECT_EQ(Outcome(removed->entry), "range 10.1.6.1-10.1.6.254 (254)");
    EXPECT_EQ(entries.Count(), 2u);
    EXPECT_EQ(entries.Kept()[1].text, "10.1.7.1-3");
    // Two entries are left, so position 2 is past the end and nothing is removed.
    EXPECT_EQ(entries.Remove(2), std::nullopt);

    // Taken out, it can be typed again, and counts again.
    entries.Accept("10.1.6.1-254");
    ASSERT_EQ(entries.Count(), 3u);
    EXPECT_EQ(entries.Kept()[2].text, "10.1.6.1-254");
}

TEST(TypedEntriesTest, ARemovalMakesRoomUnderTheLimit)
{
    TypedEntries entries;
    for (std::size_t i = 0; i < MaxTypedEntries; ++i)
        ASSERT_EQ(entries.Accept("10.2.0." + std::to_string(i + 1)).kind, EntryKind::Address);
    // The same address is refused while the list is full and taken after one removal, so a refused
    // entry can simply be typed again.
    EXPECT_EQ(entries.Accept("10.2.1.1").kind, EntryKind::Refused);
    ASSERT_TRUE(entries.Remove(0).has_value());
    EXPECT_EQ(entries.Accept("10.2.1.1").kind, EntryKind::Address);
    EXPECT_EQ(entries.Count(), MaxTypedEntries);
}

} // namespace
