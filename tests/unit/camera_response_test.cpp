#include "discovery/camera_response.h"
#include "discovery/discovery_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct ResponseCase {
    const char* what;
    std::string datagram;
    std::optional<CameraResponse> expected;
};

std::ostream& operator<<(std::ostream& out, const ResponseCase& c)
{
    return out << c.what;
}

CameraResponse Camera(std::string ip, std::string name, std::string location, std::string serial)
{
    return {std::move(ip), std::move(name), std::move(location), std::move(serial)};
}

const CameraResponse Full = Camera("1.2.3.4", "Cam", "Hall", "S1");

class ReadCameraResponseTest : public testing::TestWithParam<ResponseCase> {};

TEST_P(ReadCameraResponseTest, ReadsTheDatagram)
{
    const ResponseCase& c = GetParam();
    // An exact-size copy with no terminator, so an over-read leaves the
    // allocation (AddressSanitizer builds report it).
    const std::vector<char> bytes(c.datagram.begin(), c.datagram.end());
    const std::optional<CameraResponse> got = ReadCameraResponse(bytes.data(), bytes.size());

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

INSTANTIATE_TEST_SUITE_P(Datagrams, ReadCameraResponseTest, testing::ValuesIn(Cases));

// Saying why takes nothing that was refused and refuses nothing taken.
TEST_P(ReadCameraResponseTest, TheFaultIsNoneExactlyWhenAResponseIsRead)
{
    const ResponseCase& c = GetParam();
    const std::vector<char> bytes(c.datagram.begin(), c.datagram.end());
    Verdict fault = Verdict::NotJson;
    const std::optional<CameraResponse> got = ReadCameraResponse(bytes.data(), bytes.size(), fault);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    EXPECT_EQ(fault == Verdict::Taken, got.has_value());
    if (got) {
        EXPECT_EQ(got->serial, c.expected->serial);
    }
}

struct FaultCase {
    const char* what;
    std::string datagram;
    Verdict fault;
};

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
        Verdict fault = Verdict::Taken;
        ReadCameraResponse(bytes.data(), bytes.size(), fault);
        EXPECT_EQ(fault, c.fault) << c.what;
    }
}

} // namespace
