/*
 * Checks how a network card's address and prefix become the subnet's broadcast address, and which
 * cards have none to use. The tests feed hand-made CardAddress values to two filters: one returns
 * a card with its broadcast, the other picks running cards whose prefix is too long for one. No
 * card of the table passes both. The conversions between prefix and netmask are tested apart.
 */
#include "net/ipv4_address.h"
#include "net/network_cards.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NetworkCardsTest, BroadcastIsTheAddressWithEveryHostBitSet)
{
    struct Case {
        const char* address;
        int prefix;
        const char* broadcast;
    };
    const Case cases[] = {
        {"10.201.0.1", 24, "10.201.0.255"},
        {"10.201.0.255", 24, "10.201.0.255"},
        {"192.168.17.130", 25, "192.168.17.255"},
        {"192.168.17.100", 25, "192.168.17.127"},
        {"10.1.6.9", 22, "10.1.7.255"},
        {"172.16.5.4", 12, "172.31.255.255"},
        {"10.0.0.1", 8, "10.255.255.255"},
        {"10.1.5.9", 30, "10.1.5.11"},
        {"128.0.0.1", 1, "255.255.255.255"},
        {"10.0.0.1", 0, "255.255.255.255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + "/" + std::to_string(c.prefix));
        CardAddress card{"eth0", *ParseIpv4(c.address), c.prefix, true, false, true};
        const std::optional<NetworkCard> usable = BroadcastCard(card);
        // ASSERT, not EXPECT, because the lines below read through the optional.
        ASSERT_TRUE(usable);
        EXPECT_EQ(Ipv4Text(usable->broadcast), c.broadcast);
        EXPECT_EQ(usable->name, "eth0");
        EXPECT_EQ(Ipv4Text(usable->address), c.address);
        EXPECT_EQ(usable->prefix, c.prefix);
    }
}

TEST(NetworkCardsTest, CardsWithoutASubnetBroadcastAreLeftOut)
{
    const std::uint32_t address = *ParseIpv4("10.201.0.1");
    struct Case {
        const char* why;
        CardAddress card;
        bool taken;
        bool narrow;
    };
    // The three flags after the prefix are up, loopback and broadcast-capable. A /32 counts as
    // narrow even without the broadcast flag, but not when it is down or loopback; a prefix of -1
    // fits neither filter.
    const Case cases[] = {
        {"up, broadcast, /24", {"eth0", address, 24, true, false, true}, true, false},
        {"down", {"eth0", address, 24, false, false, true}, false, false},
        {"loopback", {"lo", *ParseIpv4("127.0.0.1"), 8, true, true, true}, false, false},
        {"point to point", {"ppp0", address, 24, true, false, false}, false, false},
        {"/31", {"eth0", address, 31, true, false, true}, false, true},
        {"/32", {"eth0", address, 32, true, false, true}, false, true},
        {"/32 point to point", {"wg0", address, 32, true, false, false}, false, true},
        {"/32 down", {"wg0", address, 32, false, false, false}, false, false},
        {"/32 loopback", {"lo", *ParseIpv4("127.0.0.1"), 32, true, true, false}, false, false},
        {"/30", {"eth0", address, 30, true, false, true}, true, false},
        {"no prefix", {"eth0", address, -1, true, false, true}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BroadcastCard(c.card).has_value(), c.taken) << c.why;
        // Up with no subnet broadcast: the report lists it.
        const std::optional<NetworkCard> narrow = NarrowCard(c.card);
        EXPECT_EQ(narrow.has_value(), c.narrow) << c.why;
        EXPECT_EQ(narrow ? narrow->broadcast : 0u, 0u) << c.why;
    }
}

TEST(NetworkCardsTest, MasksAndPrefixes)
{
    EXPECT_EQ(NetmaskOfPrefix(0), 0u);
    EXPECT_EQ(NetmaskOfPrefix(1), 0x80000000u);
    EXPECT_EQ(NetmaskOfPrefix(22), 0xFFFFFC00u);
    EXPECT_EQ(NetmaskOfPrefix(31), 0xFFFFFFFEu);
    EXPECT_EQ(NetmaskOfPrefix(32), 0xFFFFFFFFu);
    // The two functions must undo one another at both ends too, where a plain shift by 32 bits
    // would be undefined.
    for (int prefix = 0; prefix <= 32; ++prefix)
        EXPECT_EQ(PrefixOfNetmask(NetmaskOfPrefix(prefix)), prefix);
    // Only leading ones count; no kernel reports such a mask.
    EXPECT_EQ(PrefixOfNetmask(0xFF00FF00u), 8);
}

} // namespace
