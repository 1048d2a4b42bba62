/*
 * Turns composed diagnosis reports into JSON and plain text and checks both against fixed
 * expectations. Sample and HostileCardNames build the reports from recorded sends and receptions,
 * so the same data runs through both writers. The JSON is parsed again with cJSON and examined
 * through small helpers that report a missing or mistyped member as a test failure instead of
 * crashing on it; the text, and the JSON of an empty report, are compared as whole strings.
 */
#include "diagnosis/diagnosis_report.h"
#include "diagnosis/report_json.h"
#include "diagnosis/report_text.h"

#include "base/json_tree.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Tree = JsonTree;

// As in the recorders, 0 is a request that went out and a negative errno is one that failed.
constexpr std::int32_t Sent = 0;
constexpr std::int32_t Unreachable = -ENETUNREACH;

// One card sent, one failed, a typed address and a range, answers and
// rejections of several reasons.
DiagnosisReport Sample()
{
    SendRecorder sends;
    sends.Broadcast(Unreachable, {{{"eth0", 0x0AC90001, 24, 0x0AC900FF}, Sent},
                                  {{"eth1", 0xC0A80107, 16, 0xC0A8FFFF}, Unreachable}});
    sends.Typed("10.201.0.77", 0x0AC9004D, Sent);
    sends.Typed("10.9.0.1-10.9.0.20", 0x0A090001, -EHOSTUNREACH);
    ReceptionRecorder reception;
    reception.Answer();
    reception.Answer();
    // Two answers and three rejections make the 5 datagrams expected below. The second NotJson
    // sender is the later one and is therefore listed first.
    reception.Reject(Verdict::NotJson, 0x0A010203);
    reception.Reject(Verdict::NotJson, 0x0A010204);
    reception.Reject(Verdict::NoIp, 0x0A010203);
    return ComposeReport(sends.Record(), reception.Counts(), 41234, 2);
}

// A set, so the order of members does not matter, while a missing or additional one does. A null
// object gives an empty set and fails the comparison. Call it on objects only: array elements have
// no name to build a string from.
std::set<std::string> Keys(const cJSON* object)
{
    std::set<std::string> keys;
    for (const cJSON* item = object ? object->child : nullptr; item; item = item->next)
        keys.insert(item->string);
    return keys;
}

// Compares case, which cJSON's shorter lookup does not. It gives null for a missing member or a
// null object, so calls can be nested without checks between them. The result points into the
// parsed tree and is valid only as long as that tree.
const cJSON* Member(const cJSON* object, const char* key)
{
    return cJSON_GetObjectItemCaseSensitive(object, key);
}

double Number(const cJSON* object, const char* key)
{
    const cJSON* item = Member(object, key);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in a
    // function that returns one. After the failure is recorded, -1 stands in for the number.
    EXPECT_TRUE(cJSON_IsNumber(item)) << key;
    return cJSON_IsNumber(item) ? item->valuedouble : -1;
}

std::string Text(const cJSON* object, const char* key)
{
    const cJSON* item = Member(object, key);
    EXPECT_TRUE(cJSON_IsString(item)) << key;
    return cJSON_IsString(item) ? item->valuestring : "";
}

// A null array gives an empty list without a failure, so a caller expecting no entries has to
// check separately that the array exists.
std::vector<std::string> Strings(const cJSON* array)
{
    std::vector<std::string> texts;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array)
    {
        EXPECT_TRUE(cJSON_IsString(item));
        texts.push_back(cJSON_IsString(item) ? item->valuestring : "");
    }
    return texts;
}

// "sent" a bool and "error" a string or null, as one request's outcome.
void ExpectOutcome(const cJSON* object, bool sent, const char* error)
{
    // Checked first because a missing member is not true either and would pass for sent being
    // false.
    EXPECT_TRUE(cJSON_IsBool(Member(object, "sent")));
    EXPECT_EQ(cJSON_IsTrue(Member(object, "sent")), sent);
    if (error == nullptr)
        EXPECT_TRUE(cJSON_IsNull(Member(object, "error")));
    else
        EXPECT_EQ(Text(object, "error"), error);
}

TEST(ReportJson, IsOneObjectOfTheDocumentedShape)
{
    const DiagnosisReport report = Sample();
    const std::string json = ReportJson(report);
    // The report is a single line, so it can be read line by line.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    const char* end = nullptr;
    Tree root(cJSON_ParseWithOpts(json.c_str(), &end, true)); // nothing may follow
    ASSERT_TRUE(cJSON_IsObject(root.get())) << json;

    EXPECT_EQ(Keys(root.get()), (std::set<std::string>{"port", "limited_broadcast", "interfaces",
                                                       "no_broadcast_interfaces", "typed",
                                                       "received", "cameras", "hints"}));
    EXPECT_EQ(Number(root.get(), "port"), 41234);
    EXPECT_EQ(Number(root.get(), "cameras"), 2);

    const cJSON* limited = Member(root.get(), "limited_broadcast");
    EXPECT_EQ(Keys(limited), (std::set<std::string>{"sent", "error"}));
    ExpectOutcome(limited, false, "Network is unreachable");

    const cJSON* interfaces = Member(root.get(), "interfaces");
    // Stops here if the count is wrong, since the elements fetched next would be null.
    ASSERT_EQ(cJSON_GetArraySize(interfaces), 2);
    const cJSON* eth0 = cJSON_GetArrayItem(interfaces, 0);
    EXPECT_EQ(Keys(eth0), (std::set<std::string>{"name", "address", "prefix", "broadcast",
                                                 "sent", "error"}));
    EXPECT_EQ(Text(eth0, "name"), "eth0");
    EXPECT_EQ(Text(eth0, "address"), "10.201.0.1");
    EXPECT_EQ(Number(eth0, "prefix"), 24);
    EXPECT_EQ(Text(eth0, "broadcast"), "10.201.0.255");
    ExpectOutcome(eth0, true, nullptr);
    const cJSON* eth1 = cJSON_GetArrayItem(interfaces, 1);
    EXPECT_EQ(Text(eth1, "broadcast"), "192.168.255.255");
    EXPECT_EQ(Number(eth1, "prefix"), 16);
    ExpectOutcome(eth1, false, "Network is unreachable");

    const cJSON* typed = Member(root.get(), "typed");
    ASSERT_EQ(cJSON_GetArraySize(typed), 2);
    // A typed entry has no card member in the JSON, although the text report names the card.
    EXPECT_EQ(Keys(cJSON_GetArrayItem(typed, 0)), (std::set<std::string>{"entry", "sent", "error"}));
    EXPECT_EQ(Text(cJSON_GetArrayItem(typed, 0), "entry"), "10.201.0.77");
    ExpectOutcome(cJSON_GetArrayItem(typed, 0), true, nullptr);
    EXPECT_EQ(Text(cJSON_GetArrayItem(typed, 1), "entry"), "10.9.0.1-10.9.0.20");
    ExpectOutcome(cJSON_GetArrayItem(typed, 1), false, "No route to host");

    const cJSON* received = Member(root.get(), "received");
    EXPECT_EQ(Keys(received), (std::set<std::string>{"datagrams", "answers", "rejected"}));
    EXPECT_EQ(Number(received, "datagrams"), 5);
    EXPECT_EQ(Number(received, "answers"), 2);
    const cJSON* rejected = Member(received, "rejected");
    // All five reasons are present, including those that counted nothing, so a reader can rely on
    // the keys.
    EXPECT_EQ(Keys(rejected), (std::set<std::string>{"empty", "not JSON", "not an object", "no ip",
                                                     "registry full"}));
    for (const cJSON* reason = rejected->child; reason; reason = reason->next)
        EXPECT_EQ(Keys(reason), (std::set<std::string>{"count", "sources"})) << reason->string;
    EXPECT_EQ(Number(Member(rejected, "not JSON"), "count"), 2);
    // Latest sender first, and as bare addresses: the count of each sender appears only in the
    // text report.
    EXPECT_EQ(Strings(Member(Member(rejected, "not JSON"), "sources")),
              (std::vector<std::string>{"10.1.2.4", "10.1.2.3"}));
    EXPECT_EQ(Number(Member(rejected, "no ip"), "count"), 1);
    EXPECT_EQ(Number(Member(rejected, "empty"), "count"), 0);
    // Needed next to the size check, because cJSON also gives size 0 for a missing array.
    EXPECT_TRUE(cJSON_IsArray(Member(Member(rejected, "empty"), "sources")));
    EXPECT_EQ(cJSON_GetArraySize(Member(Member(rejected, "empty"), "sources")), 0);

    EXPECT_EQ(Strings(Member(root.get(), "hints")), report.hints);
    // Makes sure the comparison above was not between two empty lists.
    EXPECT_FALSE(report.hints.empty());
}

// Compared as text, so the order of members and the absence of spaces are fixed too. A request not
// tried yet has sent false like a failed one; the null error is what tells them apart.
TEST(ReportJson, NothingTriedYetHasNoErrorsAndEmptyLists)
{
    const std::string json = ReportJson(ComposeReport({}, {}, 0, 0));
    EXPECT_EQ(json,
              R"({"port":0,"limited_broadcast":{"sent":false,"error":null},"interfaces":[],)"
              R"("no_broadcast_interfaces":[],"typed":[],"received":{"datagrams":0,"answers":0,"rejected":{)"
              R"("empty":{"count":0,"sources":[]},"not JSON":{"count":0,"sources":[]},)"
              R"("not an object":{"count":0,"sources":[]},"no ip":{"count":0,"sources":[]},)"
              R"("registry full":{"count":0,"sources":[]}}},"cameras":0,"hints":[]})");
}

TEST(ReportJson, TextFromTheNetworkIsEscaped)
{
    SendRecorder sends;
    sends.Broadcast(Sent, {{{"we\"ird\\card", 0x0AC90001, 24, 0x0AC900FF}, Sent}});
    // The JSON string is a temporary, which is enough here: it lives until the end of this
    // statement, and the parsed tree keeps its own copies of the text.
    Tree root(cJSON_Parse(ReportJson(ComposeReport(sends.Record(), {}, 1, 0)).c_str()));
    ASSERT_TRUE(root);
    EXPECT_EQ(Text(cJSON_GetArrayItem(Member(root.get(), "interfaces"), 0), "name"),
              "we\"ird\\card");
}

// A card named with an ESC and a byte that is no UTF-8, as the system may
// report it, in the card's line, its hint and a /32 card's line.
DiagnosisReport HostileCardNames()
{
    SendRecorder sends;
    // A failed send is needed for the name to appear in a hint too. A \x escape runs on over all
    // hex digits that follow, so the character after it must not be one, as the [ is not here.
    sends.Broadcast(Sent, {{{"evil\x1b[2J\xff", 0x0AC90001, 24, 0x0AC900FF}, -ENETUNREACH}});
    return ComposeReport(sends.Record(), {}, 1, 0, ReportReader::Window,
                         {{"wg\x1b]0;x\x07\xfe", 0x0ACB0001, 32, 0, 0}});
}

// The ESC must come out as the four visible characters \x1b, and the byte 0xFF as EF BF BD, the
// UTF-8 form of the replacement character U+FFFD. The three searches cover the request line, the
// line of the /32 card and the hint, where the name is written separately.
TEST(ReportText, CardNamesAreEscapedAsCameraNamesAre)
{
    const std::string text = ReportText(HostileCardNames());
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    EXPECT_NE(text.find("  10.201.0.255 on evil\\x1b[2J\xEF\xBF\xBD (10.201.0.1/24): not sent: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  wg\\x1b]0;x\\x07\xEF\xBF\xBD (10.203.0.1/32): no subnet broadcast\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  card evil\\x1b[2J\xEF\xBF\xBD (10.201.0.1/24) could not broadcast"),
              std::string::npos)
        << text;
    // What the Diagnostics dialog shows: the toolkit's conversion of text
    // that is not UTF-8 would be empty.
    EXPECT_EQ(wxString::FromUTF8(text).utf8_string(), text);
}

TEST(ReportJson, CardNamesAreValidUtf8WithControlsEscaped)
{
    const std::string json = ReportJson(HostileCardNames());
    EXPECT_EQ(json.find('\x1b'), std::string::npos);
    EXPECT_EQ(json.find('\xff'), std::string::npos);
    EXPECT_EQ(json.find('\xfe'), std::string::npos);
    Tree root(cJSON_Parse(json.c_str()));
    ASSERT_TRUE(root) << json;
    EXPECT_EQ(Text(cJSON_GetArrayItem(Member(root.get(), "interfaces"), 0), "name"),
              "evil\x1b[2J\xEF\xBF\xBD");
    const cJSON* narrow = cJSON_GetArrayItem(Member(root.get(), "no_broadcast_interfaces"), 0);
    // No broadcast, sent or error here: nothing is sent to a subnet broadcast on such a card.
    EXPECT_EQ(Keys(narrow), (std::set<std::string>{"name", "address", "prefix"}));
    EXPECT_EQ(Text(narrow, "name"), "wg\x1b]0;x\x07\xEF\xBF\xBD");
    EXPECT_EQ(Text(narrow, "address"), "10.203.0.1");
    EXPECT_EQ(Number(narrow, "prefix"), 32);
    EXPECT_NE(json.find(R"(evil\u001b[2J)"), std::string::npos) << json;
}

TEST(ReportText, ReadsAsLinesForATicket)
{
    EXPECT_EQ(ReportText(Sample()),
              "Answers must reach UDP port 41234 of this computer.\n"
              "Requests:\n"
              "  255.255.255.255: not sent: Network is unreachable\n"
              "  10.201.0.255 on eth0 (10.201.0.1/24): sent\n"
              "  192.168.255.255 on eth1 (192.168.1.7/16): not sent: Network is unreachable\n"
              "  typed 10.201.0.77 on eth0: sent\n"
              "  typed 10.9.0.1-10.9.0.20: not sent: No route to host\n"
              "Received: 5 datagrams, 2 camera answers\n"
              "  not JSON: 2, latest from 10.1.2.4 (1), 10.1.2.3 (1)\n"
              "  no ip: 1, latest from 10.1.2.3 (1)\n"
              "Cameras listed: 2\n"
              "Hints:\n"
              "  no default route: cards used directly\n"
              "  card eth1 (192.168.1.7/16) could not broadcast to 192.168.255.255: Network is "
              "unreachable\n"
              "  requests to 10.9.0.1-10.9.0.20 failed: No route to host\n"
              "  3 datagrams from 10.1.2.4 and 10.1.2.3 were not camera answers\n");
}

TEST(ReportText, BeforeAnythingWasSent)
{
    // Port 0 is written as not known yet, the limited broadcast as not tried instead of failed,
    // and an empty hint list as "none", so no section is left blank.
    EXPECT_EQ(ReportText(ComposeReport({}, {}, 0, 0)),
              "Answers must reach UDP port (not known yet) of this computer.\n"
              "Requests:\n"
              "  255.255.255.255: not tried yet\n"
              "Received: 0 datagrams, 0 camera answers\n"
              "Cameras listed: 0\n"
              "Hints:\n"
              "  none\n");
}

} // namespace
