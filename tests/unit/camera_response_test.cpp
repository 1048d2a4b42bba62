/*
 * Feeds hand-written and mutated datagrams to the code that turns a camera's answer into a
 * CameraResponse or a Verdict. One table of cases runs through both forms of ReadCameraResponse,
 * with and without a fault argument, and a second table pins the verdict for refused input. The
 * last part compares ReadCameraResponse with ReadCameraResponseByParser on thousands of damaged
 * answers and checks which shapes ReadFlatAnswer accepts. Datagrams are held as strings with a
 * length, because some contain zero bytes.
 */
#include "discovery/camera_response.h"
#include "discovery/discovery_request.h"
#include "discovery/flat_answer.h"

#include <gtest/gtest.h>

#include <cstring>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One datagram and what reading it must give; an empty expected means the datagram is refused.
struct ResponseCase {
    const char* what;
    std::string datagram;
    std::optional<CameraResponse> expected;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's words and not
// the raw datagram.
std::ostream& operator<<(std::ostream& out, const ResponseCase& c)
{
    return out << c.what;
}

CameraResponse Camera(std::string ip, std::string name, std::string location, std::string serial)
{
    return {std::move(ip), std::move(name), std::move(location), std::move(serial)};
}

// Must stay above Cases: both are built at start-up in the order they are written, and Cases
// copies this value.
const CameraResponse Full = Camera("1.2.3.4", "Cam", "Hall", "S1");

class ReadCameraResponseTest : public testing::TestWithParam<ResponseCase> {};

TEST_P(ReadCameraResponseTest, ReadsTheDatagram)
{
    const ResponseCase& c = GetParam();
    // An exact-size copy with no terminator, so an over-read leaves the
    // allocation (AddressSanitizer builds report it).
    const std::vector<char> bytes(c.datagram.begin(), c.datagram.end());
    const std::optional<CameraResponse> got = ReadCameraResponse(bytes.data(), bytes.size());

    // Has to be an ASSERT: when only one of the two holds a value, the comparisons below would
    // read an empty optional.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got)
        return;
    EXPECT_EQ(got->ip, c.expected->ip);
    EXPECT_EQ(got->name, c.expected->name);
    EXPECT_EQ(got->location, c.expected->location);
    EXPECT_EQ(got->serial, c.expected->serial);
}

using namespace std::string_literals;

const ResponseCase Cases[] = {
    {"all four members", R"({"ip":"1.2.3.4","Name":"Cam","Location":"Hall","serial":"S1"})", Full},
    {"keys in capitals", R"({"IP":"1.2.3.4","NAME":"Cam","LOCATION":"Hall","SERIAL":"S1"})", Full},
    {"keys in mixed case", R"({"iP":"1.2.3.4","nAmE":"Cam","location":"Hall","Serial":"S1"})", Full},
    {"other members ignored", R"({"x":1,"ip":"1.2.3.4","Name":"Cam","Location":"Hall","serial":"S1","y":[]})", Full},
    {"first ip not a string", R"({"IP":5,"ip":"1.2.3.4"})", std::nullopt},
    {"first Name not a string", R"({"ip":"1.2.3.4","NAME":5,"Name":"Cam"})",
     Camera("1.2.3.4", "kv200", "", "1.2.3.4")},
    {"first of two string ips", R"({"ip":"1.2.3.4","IP":"5.6.7.8"})",
     Camera("1.2.3.4", "kv200", "", "1.2.3.4")},
    {"defaults", R"({"ip":"1.2.3.4"})", Camera("1.2.3.4", "kv200", "", "1.2.3.4")},
    {"empty Name and serial", R"({"ip":"1.2.3.4","Name":"","serial":""})",
     Camera("1.2.3.4", "", "", "")},
    {"empty ip", R"({"ip":""})", Camera("", "kv200", "", "")},
    {"ip not validated", R"({"ip":"camera.local"})",
     Camera("camera.local", "kv200", "", "camera.local")},
    {"trailing zero byte", R"({"ip":"1.2.3.4","Name":"Cam","Location":"Hall","serial":"S1"})"s + '\0', Full},
    {"trailing filler", R"({"ip":"1.2.3.4","Name":"Cam","Location":"Hall","serial":"S1"}  xx#)", Full},
    {"second JSON value", R"({"ip":"1.2.3.4","Name":"Cam","Location":"Hall","serial":"S1"}{"ip":"9.9.9.9"})", Full},
    {"escapes resolved", R"({"ip":"1.2.3.4","Name":"K\u00fcche \"1\""})",
     Camera("1.2.3.4", "K\xc3\xbc" "che \"1\"", "", "1.2.3.4")},
    {"text ends at a zero", R"({"ip":"1.2.3.4","Name":"ab\u0000cd"})",
     Camera("1.2.3.4", "ab", "", "1.2.3.4")},
    {"ip nested under kovil", R"({"kovil":{"ip":"1.2.3.4"}})", std::nullopt},
    {"array at the top", R"(["ip","1.2.3.4"])", std::nullopt},
    {"string at the top", R"("1.2.3.4")", std::nullopt},
    {"the request itself", std::string(DiscoveryRequest, DiscoveryRequestLength), std::nullopt},
    {"not JSON", "ip=1.2.3.4", std::nullopt},
    {"object cut short", R"({"ip":"1.2.3.4")", std::nullopt},
    {"string cut short", R"({"ip":"1.2.3)", std::nullopt},
    {"ip as number", R"({"ip":1234})", std::nullopt},
    {"ip as null", R"({"ip":null,"serial":"S1"})", std::nullopt},
    {"Name as number", R"({"ip":"1.2.3.4","Name":7,"Location":"Hall","serial":"S1"})",
     Camera("1.2.3.4", "kv200", "Hall", "S1")},
    {"Location as object", R"({"ip":"1.2.3.4","Location":{"a":"b"}})",
     Camera("1.2.3.4", "kv200", "", "1.2.3.4")},
    {"serial null", R"({"ip":"1.2.3.4","serial":null})", Camera("1.2.3.4", "kv200", "", "1.2.3.4")},
};

// Runs the cases through every TEST_P of the suite, including the one written below this line.
INSTANTIATE_TEST_SUITE_P(Datagrams, ReadCameraResponseTest, testing::ValuesIn(Cases));

// Saying why takes nothing that was refused and refuses nothing taken.
TEST_P(ReadCameraResponseTest, TheFaultIsNoneExactlyWhenAResponseIsRead)
{
    const ResponseCase& c = GetParam();
    const std::vector<char> bytes(c.datagram.begin(), c.datagram.end());
    // Starts as a refusal, so an accepted datagram passes only if the call itself sets Taken.
    Verdict fault = Verdict::NotJson;
    const std::optional<CameraResponse> got = ReadCameraResponse(bytes.data(), bytes.size(), fault);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    // Checks both directions at once: Taken without a response fails, and so does a response with
    // another verdict.
    EXPECT_EQ(fault == Verdict::Taken, got.has_value());
    if (got) {
        EXPECT_EQ(got->serial, c.expected->serial);
    }
}

// Needs no stream operator, as the test loops over the rows itself and adds what to the failure
// message.
struct FaultCase {
    const char* what;
    std::string datagram;
    Verdict fault;
};

// The verdicts form a ladder: text that does not parse is NotJson, a complete value of another
// kind is NotAnObject, and an object without a usable top-level ip is NoIp. Thus "4000" is
// NotAnObject, not NotJson.
TEST(ReadCameraVerdict, SaysWhyADatagramIsNoAnswer)
{
    const FaultCase cases[] = {
        {"nothing at all", "", Verdict::NotJson},
        {"text", "ip=1.2.3.4", Verdict::NotJson},
        {"object cut short", R"({"ip":"1.2.3.4")", Verdict::NotJson},
        {"array", R"(["ip","1.2.3.4"])", Verdict::NotAnObject},
        {"string", R"("1.2.3.4")", Verdict::NotAnObject},
        {"number", "4000", Verdict::NotAnObject},
        {"null", "null", Verdict::NotAnObject},
        {"the request itself", std::string(DiscoveryRequest, DiscoveryRequestLength),
         Verdict::NoIp},
        {"ip nested", R"({"kovil":{"ip":"1.2.3.4"}})", Verdict::NoIp},
        {"ip a number", R"({"ip":1234})", Verdict::NoIp},
        {"first ip of any case no string", R"({"IP":5,"ip":"1.2.3.4"})", Verdict::NoIp},
        {"empty object", "{}", Verdict::NoIp},
        {"an answer", R"({"ip":"1.2.3.4"})", Verdict::Taken},
    };
    for (const FaultCase& c : cases) {
        const std::vector<char> bytes(c.datagram.begin(), c.datagram.end());
        // Starts as Taken, the opposite of what the rows expect except for the last, so a refusal
        // that leaves fault unset is caught.
        Verdict fault = Verdict::Taken;
        ReadCameraResponse(bytes.data(), bytes.size(), fault);
        EXPECT_EQ(fault, c.fault) << c.what;
    }
}

} // namespace

namespace {

// Reads the same bytes in both ways and requires the same verdict and the same four texts. An
// ASSERT that fails here leaves only this helper, so the caller has to ask for fatal failures
// itself.
void ExpectSameAsParser(const std::string& datagram, const std::string& what)
{
    // No terminator after the bytes, as on the wire.
    const std::vector<char> bytes(datagram.begin(), datagram.end());
    // Both start from one value that no table above expects; if just one reader forgets to set its
    // verdict, the two differ.
    Verdict read = Verdict::Empty;
    Verdict parsed = Verdict::Empty;
    const std::optional<CameraResponse> got = ReadCameraResponse(bytes.data(), bytes.size(), read);
    const std::optional<CameraResponse> expected =
        ReadCameraResponseByParser(bytes.data(), bytes.size(), parsed);
    ASSERT_EQ(read, parsed) << what;
    ASSERT_EQ(got.has_value(), expected.has_value()) << what;
    if (got) {
        EXPECT_EQ(got->ip, expected->ip) << what;
        EXPECT_EQ(got->name, expected->name) << what;
        EXPECT_EQ(got->location, expected->location) << what;
        EXPECT_EQ(got->serial, expected->serial) << what;
    }
}

// Seeds for the mutations below. Between them they hold extra members, blanks around tokens, a
// wrong type before the right one, escapes, nesting, an exponent, an empty object and long texts,
// so that one changed byte lands next to many different rules.
const std::string Answers[] = {
    R"({"ip":"10.201.0.7","Name":"Gate","Location":"Yard","serial":"KV-0AC90007","model":"kv200","firmware":"2.4.17","http":80,"dhcp":true,"gw":null,"t":-3})",
    " \t\r\n{ \"IP\" : \"1.2.3.4\" , \"name\" : 5 , \"Name\" : \"late\" , \"SERIAL\":false }\n",
    R"({"ip":7,"iP":"1.2.3.4","Location":"Hall","serial":"S1","n":12e3})",
    R"({"x":"a\"b","ip":"1.2.3.4","Name":"K\u00fcche"})",
    R"({"ip":"1.2.3.4","Name":"\xc3\xbc","Loc":[1,{"a":2}],"serial":"S"})",
    "{}",
    // Texts past the reader's first steps.
    R"({"ip":"10.201.0.7","Name":"A name of forty bytes, give or take one","serial":"S","Location":"A location that runs on and on, well past the first thirty-two bytes of it, to the end"})",
};

} // namespace

// The flat objects that make up a flood skip the parser: they must read
// exactly as the parser reads them, and so must every near miss.
TEST(ReadCameraResponseFast, ReadsAsTheParserDoesNearEveryAnswer)
{
    // Bytes that mean something to a JSON reader, plus a control byte and pieces of UTF-8 and of a
    // byte order mark. The array contains a zero byte, so its length comes from sizeof, less the
    // terminator; strlen would stop after two bytes.
    static const char oddBytes[] = "\"\\\0 \x01,:{}[].eE-+0nItP\xc3\xef\xbb\xbf";
    const std::string odd(oddBytes, sizeof oddBytes - 1);
    std::size_t checked = 0;
    for (const std::string& answer : Answers) {
        ExpectSameAsParser(answer, answer);
        // Runs one past the last byte so that the uncut text is the final prefix; the break then
        // skips the edits, which need a byte at that position.
        for (std::size_t at = 0; at <= answer.size(); ++at) {
            ExpectSameAsParser(answer.substr(0, at), "cut at " + std::to_string(at));
            if (at == answer.size())
                break;
            std::string without = answer;
            without.erase(at, 1);
            ExpectSameAsParser(without, "without byte " + std::to_string(at));
            for (const char c : odd) {
                std::string changed = answer;
                changed[at] = c;
                ExpectSameAsParser(changed, "byte " + std::to_string(at) + " made "
                                                + std::to_string(static_cast<unsigned char>(c)));
                // The byte was already replaced, so this puts the odd byte there twice: "{}" with
                // '[' at 0 becomes "[}" and then "[[}".
                changed.insert(at, 1, c);
                ExpectSameAsParser(changed, "and one more");
                checked += 2;
            }
        }
        // Stops after the first seed with a fatal mismatch, since one fault tends to repeat at
        // many positions.
        if (testing::Test::HasFatalFailure())
            return;
    }
    // Guards against loops that silently check little. The 25 odd bytes give 50 checks per
    // position, so 201 positions are enough to pass.
    EXPECT_GT(checked, 10'000u);
}

// Only the shapes it vouches for: the rest is the parser's to decide.
TEST(ReadCameraResponseFast, LeavesEscapesNestingAndOddNumbersToTheParser)
{
    struct Case {
        const char* datagram;
        bool flat;
    };
    // False means "not handled here", not "refused": the escaped Name and the 1.5 are valid JSON.
    // Whole numbers such as -12 count as flat, but a fraction, an exponent or 21 digits do not.
    const Case cases[] = {
        {R"({"ip":"1.2.3.4","Name":"Cam","n":-12,"b":true,"f":false,"z":null})", true},
        {R"(  {}  trailing)", true},
        {R"({"ip":"1.2.3.4","Name":"a\"b"})", false},
        {R"({"ip":"1.2.3.4","o":{"ip":"5.6.7.8"}})", false},
        {R"({"ip":"1.2.3.4","a":[]})", false},
        {R"({"ip":"1.2.3.4","n":1.5})", false},
        {R"({"ip":"1.2.3.4","n":1e5})", false},
        {R"({"ip":"1.2.3.4","n":123456789012345678901})", false},
        {"\xef\xbb\xbf{\"ip\":\"1.2.3.4\"}", false},
        {R"(["ip"])", false},
        {R"({"ip":"1.2.3.4",})", false},
    };
    for (const Case& c : cases) {
        AnswerMembers members;
        EXPECT_EQ(ReadFlatAnswer(c.datagram, std::strlen(c.datagram), members), c.flat)
            << c.datagram;
    }
    AnswerMembers members;
    // Built as a std::string and passed with its size, because strlen in the loop above would end
    // the text at the zero byte.
    const std::string zero = std::string(R"({"ip":"1.2)") + '\0' + R"("})";
    EXPECT_FALSE(ReadFlatAnswer(zero.data(), zero.size(), members)) << "a zero byte in a text";
}
