/*
 * Checks the conversions between byte strings and wxString: network bytes are tried as UTF-8 first
 * and then through the C library, and text that cannot be converted comes back empty.
 */
#include "base/network_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The C locale reads nothing but ASCII, so only the UTF-8 path can keep
// the umlaut here.
class NetworkTextTest : public testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(NetworkTextTest, ValidUtf8IsDecodedWhateverTheLocale)
{
    // The literal is split because `c` is a hex digit and would otherwise be read as part of the
    // \xbc escape.
    const wxString text = FromNetworkText("K\xc3\xbc" "che");
    EXPECT_EQ(text, wxString(L"K\u00fcche"));
    EXPECT_EQ(text.length(), 5u);
}

TEST_F(NetworkTextTest, InvalidUtf8GoesThroughTheCLibrary)
{
    const std::string latin1 = "K\xfc" "che";
    EXPECT_EQ(FromNetworkText(latin1), FromNarrowText(latin1));
    EXPECT_TRUE(FromNetworkText(latin1).empty()); // the C locale cannot read it either
    EXPECT_TRUE(FromNetworkText("").empty());
}

TEST_F(NetworkTextTest, NarrowTextOfNonAsciiIsEmptyInTheCLocale)
{
    EXPECT_EQ(ToNarrowText(wxString(L"K\u00fcche")), "");
}

TEST_F(NetworkTextTest, AsciiRoundTrips)
{
    const std::string ascii = "10.0.0.7:8080 Hall";
    EXPECT_EQ(ToNarrowText(FromNarrowText(ascii)), ascii);
    EXPECT_EQ(FromNetworkText(ascii), wxString(ascii));
}

TEST_F(NetworkTextTest, OneLineTextTurnsBreaksIntoSpaces)
{
    // One space replaces one character, so \r\n leaves two spaces and the length is kept.
    EXPECT_EQ(OneLineText(wxString(L"a\tb\nc\r\nd\u2028e")), "a b c  d e");
    EXPECT_EQ(OneLineText(wxString(L"K\u00fcche")), wxString(L"K\u00fcche"));
    EXPECT_EQ(OneLineText(wxString()), "");
}

} // namespace
