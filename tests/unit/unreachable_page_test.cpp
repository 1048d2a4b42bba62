/*
 * Passes made-up found cameras through FindCameraProblems, renders the first result with
 * UnreachablePage and searches the HTML for exact pieces of text. Both tests give the computer the
 * one card eth0 and differ in the trouble: an address outside the card's network, or two serials
 * on one address. The second also sends markup in through a name and a serial.
 */
#include "tiles/unreachable_page.h"

#include "net/ipv4_address.h"

#include <gtest/gtest.h>

namespace {

NetworkCard Eth0()
{
    NetworkCard card;
    card.name = "eth0";
    card.address = *ParseIpv4("10.1.2.5");
    card.prefix = 24;
    return card;
}

CameraSnapshot Camera(const std::string& serial, const std::string& name, const std::string& address)
{
    CameraSnapshot camera;
    camera.serial = serial;
    camera.name = name;
    camera.location = "Lobby";
    camera.slots[0].address = address;
    return camera;
}

bool Holds(const wxString& page, const char* text)
{
    return page.Find(wxString::FromUTF8(text)) != wxNOT_FOUND;
}

TEST(UnreachablePageTest, ForeignSubnetSaysWhyAndHowToReachIt)
{
    const CameraSnapshot camera = Camera("KV-0001", "Gate", "192.168.0.90");
    const std::vector<CameraProblems> problems =
        FindCameraProblems({{"KV-0001", "192.168.0.90", Eth0()}}, {Eth0()}, {});
    // An ASSERT, since problems[0] is read next and must exist.
    ASSERT_EQ(problems.size(), 1u);
    const wxString page = UnreachablePage(camera, problems[0], {"192.168.0.90", "192.168.0.250"},
                                          "http://192.168.0.90");
    for (const char* text : {"Gate", "KV-0001", "192.168.0.90", "eth0 (10.1.2.5/24)",
                             "outside eth0's network 10.1.2.0/24",
                             "sudo ip addr add 192.168.0.249/24 dev eth0",
                             "sudo ip addr del 192.168.0.249/24 dev eth0",
                             "netsh interface ipv4 add address &quot;eth0&quot; 192.168.0.249 255.255.255.0",
                             "netsh interface ipv4 delete address &quot;eth0&quot; 192.168.0.249",
                             "change the camera's address on its own page to one in your network, "
                             "and remove the extra address",
                             "<a href=\"http://192.168.0.90\">Open Anyway</a>"})
        EXPECT_TRUE(Holds(page, text)) << text;
}

TEST(UnreachablePageTest, ConflictNamesEverySerialAndNetworkTextIsEscaped)
{
    const CameraSnapshot camera = Camera("KV-1", "<script>alert(1)</script>", "10.1.2.7");
    const std::vector<CameraProblems> problems = FindCameraProblems(
        {{"KV-1", "10.1.2.7", Eth0()}, {"KV-2\"><img src=x>", "10.1.2.7", Eth0()}}, {Eth0()}, {});
    ASSERT_EQ(problems.size(), 2u);
    const wxString page = UnreachablePage(camera, problems[0], {}, "http://10.1.2.7");
    EXPECT_TRUE(Holds(page, "Address 10.1.2.7 is claimed by 2 cameras"));
    EXPECT_TRUE(Holds(page, "KV-1, KV-2&quot;&gt;&lt;img src=x&gt;"));
    EXPECT_TRUE(Holds(page, "&lt;script&gt;alert(1)&lt;/script&gt;"));
    // An escaped copy does not rule out a raw one elsewhere on the page, so absence is checked
    // too.
    EXPECT_FALSE(Holds(page, "<script>"));
    EXPECT_FALSE(Holds(page, "<img"));
    EXPECT_FALSE(Holds(page, "ip addr add")); // a conflict needs no second address
}

} // namespace
