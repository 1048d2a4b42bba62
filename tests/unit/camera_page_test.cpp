/*
 * Checks which camera address texts become a web page URL and which may be copied as they stand. A
 * table of addresses runs through one parameterised test that asks both the plain-address check
 * and CameraPage, so the two verdicts are compared for the same text. Further tests cover the
 * choice between a camera's two addresses, digits outside ASCII, and copying, which depends on
 * plainness and not on whether a page opens.
 */
#include "tiles/camera_page.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct AddressCase {
    const char* what;
    const char* address;
    bool plain;
    bool opens; // a page is opened for it
};

std::ostream& operator<<(std::ostream& out, const AddressCase& c)
{
    return out << c.what;
}

class PlainAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(PlainAddressTest, OpensOnlyStrictDottedDecimal)
{
    const AddressCase& c = GetParam();
    EXPECT_EQ(IsPlainIpv4Address(c.address), c.plain);
    // The second address stays empty, so the result rests on the first alone.
    const std::optional<wxString> page = CameraPage({wxString(c.address), wxString()});
    EXPECT_EQ(page.has_value(), c.opens);
    // The address must follow the scheme unchanged, port included. The guard keeps an empty
    // optional from being dereferenced in the refused cases.
    if (page) {
        EXPECT_EQ(*page, wxString("http://") + c.address);
    }
}

const AddressCase Addresses[] = {
    {"plain", "1.2.3.4", true, true},
    {"all 255", "255.255.255.255", true, true},
    {"all zero", "0.0.0.0", true, false},
    {"all zero with port", "0.0.0.0:80", true, false},
    {"zero network, not all zero", "0.0.0.1", true, true},
    {"with port", "1.2.3.4:8080", true, true},
    {"highest port", "1.2.3.4:65535", true, true},
    {"lowest port", "1.2.3.4:1", true, true},
    {"leading zero", "010.1.1.1", false, false},
    {"leading zero last", "1.1.1.01", false, false},
    {"hex", "0x7f.0.0.1", false, false},
    {"three octets", "1.2.3", false, false},
    {"five octets", "1.2.3.4.5", false, false},
    {"empty octet", "1..2.3", false, false},
    {"octet 256", "256.1.1.1", false, false},
    {"long octet", "1.2.3.99999999999999999999", false, false},
    {"port 0", "1.2.3.4:0", false, false},
    {"port 65536", "1.2.3.4:65536", false, false},
    {"empty port", "1.2.3.4:", false, false},
    {"long port", "1.2.3.4:99999999999999999999", false, false},
    {"host name", "host", false, false},
    {"leading space", " 1.2.3.4", false, false},
    {"trailing space", "1.2.3.4 ", false, false},
    {"path", "1.2.3.4/x", false, false},
    {"user part", "a@1.2.3.4", false, false},
    {"empty", "", false, false},
};

INSTANTIATE_TEST_SUITE_P(Addresses, PlainAddressTest, testing::ValuesIn(Addresses));

TEST(CameraPage, UsesTheFirstNonEmptyAddress)
{
    EXPECT_EQ(CameraPage({wxString(), wxString("5.6.7.8")}), wxString("http://5.6.7.8"));
    EXPECT_EQ(CameraPage({wxString("1.2.3.4"), wxString("5.6.7.8")}),
              wxString("http://1.2.3.4"));
    EXPECT_EQ(CameraPage({wxString(), wxString()}), std::nullopt);
    // A refused first address is not passed over for the second.
    EXPECT_EQ(CameraPage({wxString("host"), wxString("5.6.7.8")}), std::nullopt);
    // A well-formed address that opens no page also ends the search, just as malformed text does.
    EXPECT_EQ(CameraPage({wxString("0.0.0.0"), wxString("5.6.7.8")}), std::nullopt);
}

TEST(CameraPage, NonAsciiDigitsAreRefused)
{
    // The other octets are ASCII, so the one foreign digit must cause the refusal.
    EXPECT_FALSE(IsPlainIpv4Address(wxString(L"\uff11.2.3.4"))); // full-width 1
    EXPECT_FALSE(IsPlainIpv4Address(wxString(L"1.2.3.\u0664"))); // Arabic-Indic 4
}

TEST(CopiedAddressTest, CopiesOnlyAPlainAddress)
{
    struct {
        const char* what;
        std::array<wxString, 2> addresses;
        const char* copied; // nullptr: nothing, the command greyed
    } const cases[] = {
        {"the first address", {"10.0.0.1", "10.0.0.2"}, "10.0.0.1"},
        {"the second when the first is empty", {"", "10.0.0.2:8080"}, "10.0.0.2:8080"},
        {"a shell line after the address", {"10.231.0.11\ntouch ~/pwned\n", ""}, nullptr},
        {"a hostile first, not the second instead", {"10.0.0.1;id", "10.0.0.2"}, nullptr},
        {"a host name", {"camera.example", ""}, nullptr},
        {"no address", {"", ""}, nullptr},
        {"0.0.0.0 is no page, but an address", {"0.0.0.0", ""}, "0.0.0.0"},
    };
    // The first non-empty address is copied whole or not at all: a line break or semicolon after a
    // valid address gives nothing, not a shortened text.
    for (const auto& c : cases) {
        const std::optional<wxString> copied = CopiedAddress(c.addresses);
        if (c.copied) {
            EXPECT_EQ(copied, std::optional<wxString>(c.copied)) << c.what;
        } else {
            EXPECT_FALSE(copied.has_value()) << c.what;
        }
    }
}

} // namespace
