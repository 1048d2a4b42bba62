/*
 * Checks the rule that decides when a page load is over and the busy cursor may go back. A table
 * replays requests and web view events into a PageLoadWatch and records one letter per event. An
 * end counts only if a navigation to the requested address has come since the latest request, so
 * the ends of earlier or blank pages are passed over. SamePage, which compares addresses despite
 * the engine's rewriting, has its own table.
 */
#include "tiles/page_load_watch.h"

#include "tiles/page_address.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The web view's events as the engine sends them, and what the rule makes
// of each: "N url" navigating, "L" loaded, "E" error, "R url" a request.
struct EventCase {
    const char* what;
    std::vector<std::string> events;
    std::string cursor; // after each event: b busy, r reset now, . idle
};

std::ostream& operator<<(std::ostream& out, const EventCase& c)
{
    return out << c.what;
}

class PageLoadWatchTest : public testing::TestWithParam<EventCase> {};

TEST_P(PageLoadWatchTest, ResetsAtTheEndOfTheRequestedPage)
{
    const EventCase& c = GetParam();
    PageLoadWatch watch;
    std::string cursor;
    for (const std::string& event : c.events) {
        // An address starts at the third character; "L" and "E" are one letter long and leave it
        // empty.
        const wxString url = event.size() > 2 ? wxString(event.substr(2)) : wxString();
        bool reset = false;
        switch (event[0]) {
        case 'R': watch.Requested(url); break;
        case 'N': watch.Navigating(url); break;
        case 'L':
        case 'E': reset = watch.Ended(); break;
        }
        // The reset is tested first so that it shows whatever Busy says at that moment.
        cursor += reset ? 'r' : watch.Busy() ? 'b' : '.';
    }
    EXPECT_EQ(cursor, c.cursor);
}

const char* const A = "http://10.0.0.1";
const char* const B = "http://10.0.0.2";

std::string R(const char* url) { return std::string("R ") + url; }
// The default tail stands for the slash that the engine adds to a bare host.
std::string N(const char* url, const char* tail = "/") { return std::string("N ") + url + tail; }

// In the superseded case R(B) drops the start seen for A, so E and L return false and the watch
// stays busy; N(B) then marks the start and the next L resets: bbbbbbr. Once the page has started,
// a navigation elsewhere is taken as a redirect and the end still counts.
const EventCase Events[] = {
    {"one page: the blank page's end is passed over",
     {R(A), "N about:blank", "L", N(A), "L"}, "bbbbr"},
    {"the engine reports the address as it was requested",
     {R(A), N(A, ""), "L"}, "bbr"},
    {"a failed page resets too", {R(A), N(A), "E"}, "bbr"},
    {"superseded: the old load's error and early loaded are passed over",
     {R(A), N(A), R(B), "E", "L", N(B), "L"}, "bbbbbbr"},
    {"the same tile twice: the second request's navigation counts",
     {R(A), N(A), R(A), "E", "L", N(A), "L"}, "bbbbbbr"},
    {"a redirect ends on another address", {R(A), N(A), "N http://10.0.0.1/login", "L"}, "bbbr"},
    {"navigating elsewhere first is not the start", {R(A), N(B), "L", N(A), "L"}, "bbbbr"},
    {"a prefix is not the same address", {R(A), "N http://10.0.0.12/", "L"}, "bbb"},
    {"the default port the engine leaves out",
     {"R http://127.0.0.13:80", "N http://127.0.0.13/", "L"}, "bbr"},
    {"another port is another page",
     {"R http://127.0.0.13:8080", "N http://127.0.0.13/", "L"}, "bbb"},
    {"events with nothing requested", {N(A), "L", "E"}, "..."},
    {"after the end, later ends change nothing", {R(A), N(A), "L", "L", N(A), "E"}, "bbr..."},
};

INSTANTIATE_TEST_SUITE_P(Orders, PageLoadWatchTest, testing::ValuesIn(Events));

TEST(SamePageTest, ComparesAsAddresses)
{
    // Scheme and host compare without regard to case, the path with it. A default port, an empty
    // port and a user name drop out, and an empty path after a host equals "/". Leading zeros of a
    // port do not count: 080 is 80.
    struct {
        const char* a;
        const char* b;
        bool same;
    } const cases[] = {
        {"http://10.0.0.1", "http://10.0.0.1/", true},
        {"http://10.0.0.1:80", "http://10.0.0.1/", true},
        {"http://10.0.0.1:080/", "http://10.0.0.1/", true},
        {"https://10.0.0.1:443", "https://10.0.0.1/", true},
        {"http://10.0.0.1:", "http://10.0.0.1/", true},
        {"HTTP://Camera.Example", "http://camera.example/", true},
        {"http://10.0.0.1?a=1", "http://10.0.0.1/?a=1", true},
        {"http://user@10.0.0.1", "http://10.0.0.1/", true},
        {"http://[fe80::1]:80", "http://[fe80::1]/", true},
        {"http://10.0.0.1:443", "https://10.0.0.1/", false},
        {"http://10.0.0.1:8080", "http://10.0.0.1/", false},
        {"http://10.0.0.1/A", "http://10.0.0.1/a", false},
        {"http://10.0.0.1/x", "http://10.0.0.1/x/", false},
        {"http://10.0.0.1", "http://10.0.0.12/", false},
        {"http://10.0.0.1:99999", "http://10.0.0.1/", false},
        {"about:blank", "about:blank", true},
        {"about:blank", "about:blank/", false},
        {"http://", "http:///", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SamePage(c.a, c.b), c.same) << c.a << " vs " << c.b;
        // Asked both ways round, since the order of the two addresses must not matter.
        EXPECT_EQ(SamePage(c.b, c.a), c.same) << c.b << " vs " << c.a;
    }
}

} // namespace
