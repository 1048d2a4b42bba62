/*
 * Checks what happens when a camera's page leads elsewhere: the verdict on the target, the page
 * shown in place of a refused one, and whether an address may go to the browser. SiteOwners,
 * tested last, remembers which device last answered at an address and tells when that changes.
 */
#include "tiles/page_navigation.h"

#include <gtest/gtest.h>

namespace {

TEST(PageNavigationTest, FollowsTheCamerasHostOnly)
{
    struct {
        const char* target;
        NavigationVerdict verdict;
    } const cases[] = {
        {"http://10.231.0.11/login", NavigationVerdict::Follow},
        {"https://10.231.0.11/", NavigationVerdict::Follow},
        {"http://10.231.0.11:8080/other", NavigationVerdict::Follow},
        {"HTTP://10.231.0.11/", NavigationVerdict::Follow},
        {"http://user@10.231.0.11/", NavigationVerdict::Follow},
        {"about:blank", NavigationVerdict::Follow},
        {"data:text/html,hi", NavigationVerdict::Follow},
        {"file:///etc/passwd", NavigationVerdict::Follow},
        {"http://10.231.0.12/other", NavigationVerdict::OtherHost},
        {"https://10.231.0.112/", NavigationVerdict::OtherHost},
        {"http://10.231.0.11.evil.example/", NavigationVerdict::OtherHost},
        {"http://10.231.0.11@10.231.0.12/", NavigationVerdict::OtherHost},
        {"http:10.231.0.12", NavigationVerdict::OtherHost},
        {"https://", NavigationVerdict::OtherHost},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeNavigation("http://10.231.0.11", c.target), c.verdict) << c.target;
    EXPECT_EQ(JudgeNavigation(wxString(), "http://10.231.0.12/"), NavigationVerdict::Follow)
        << "with no camera page asked for";
}

TEST(PageNavigationTest, RefusalPageEscapesTheAddress)
{
    const wxString page =
        RefusedNavigationPage("http://10.0.0.2/<script>alert(1)</script>\"'&", "open:", true);
    EXPECT_EQ(page.Find("<script>"), wxNOT_FOUND);
    // The ampersand has to be replaced before or along with the other characters, or the entities
    // made for them would be escaped a second time.
    EXPECT_NE(page.Find("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;"), wxNOT_FOUND);
    EXPECT_NE(page.Find("href=\"open:\""), wxNOT_FOUND);
    EXPECT_EQ(RefusedNavigationPage("ssh://10.0.0.2", "open:", false).Find("href="), wxNOT_FOUND);
}

TEST(PageNavigationTest, BrowserGetsOnlyWebAddresses)
{
    EXPECT_TRUE(OpensInBrowser("http://10.0.0.2/other"));
    EXPECT_TRUE(OpensInBrowser("https://10.0.0.2:8443/"));
    EXPECT_FALSE(OpensInBrowser("file:///etc/passwd"));
    EXPECT_FALSE(OpensInBrowser("ssh://10.0.0.2"));
    // A blank or a line break rules an address out, even behind a valid web address.
    EXPECT_FALSE(OpensInBrowser("http://10.0.0.2/ --new-window"));
    EXPECT_FALSE(OpensInBrowser("http://10.0.0.2/\nsecond"));
    EXPECT_FALSE(OpensInBrowser("javascript:alert(1)"));
}

TEST(SiteOwnersTest, TellsWhenAnotherDeviceAnswersAtAnAddress)
{
    SiteOwners owners;
    EXPECT_FALSE(owners.Claim("10.0.0.1", "KV-A")) << "first load of the run";
    EXPECT_FALSE(owners.Claim("10.0.0.1", "KV-A")) << "the same device again keeps its data";
    EXPECT_FALSE(owners.Claim("10.0.0.2", "KV-B")) << "another address is apart";
    // Claim compares with the last claim at the address and then replaces it, so these lines
    // depend on their order: KV-A, KV-C, KV-A changes twice.
    EXPECT_TRUE(owners.Claim("10.0.0.1", "KV-C")) << "another device at the address";
    EXPECT_FALSE(owners.Claim("10.0.0.1", "KV-C"));
    EXPECT_TRUE(owners.Claim("10.0.0.1", "KV-A")) << "and back";
    EXPECT_TRUE(owners.Claim("10.0.0.2", "")) << "an unknown device may be another";
    EXPECT_TRUE(owners.Claim("10.0.0.2", "KV-B"));
}

} // namespace
