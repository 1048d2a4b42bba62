/*
 * Checks the JSON target list in both directions: monitored cameras formatted into groups of
 * targets and labels, and such text parsed back into cameras. Formatted output is mostly examined
 * through cJSON, so those checks depend on structure and not on spacing. The parsing tests cover a
 * round trip, documents refused as a whole, groups passed over, and repair of bad bytes.
 */
#include "find/prometheus_targets.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The card is no parameter; a test that needs one sets it on the result.
MonitoredCamera Camera(std::string serial, std::string name, std::string location,
                       std::vector<std::string> addresses,
                       TargetState state = TargetState::Present)
{
    MonitoredCamera monitored;
    monitored.camera.serial = std::move(serial);
    monitored.camera.name = std::move(name);
    monitored.camera.location = std::move(location);
    monitored.camera.addresses = std::move(addresses);
    monitored.state = state;
    return monitored;
}

// Well-formed UTF-8 as the standard defines it: no overlong form, no
// surrogate, nothing past U+10FFFF.
bool ValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The leading one bits give the length: 110xxxxx starts two bytes, 1110xxxx three,
        // 11110xxx four. A stray continuation byte such as 0x80, or 0xFF, fits no pattern and
        // gives 0.
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                                 : (lead >> 3) == 30                  ? 4
                                                                      : 0;
        // Length 0 has to end the loop here, since i would not advance. The second test keeps the
        // reads below inside the text: a final E2 82 announces three bytes and has two.
        if (length == 0 || i + length > text.size())
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length, the smallest code point that needs that many bytes. C0 AF decodes to
        // 0x2F, below 0x80, so it is overlong; ED A0 80 decodes to 0xD800, a surrogate.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

TEST(FormatPrometheusTargets, NoCamerasIsAnEmptyList)
{
    EXPECT_EQ(FormatPrometheusTargets({}), "[]\n");
}

TEST(FormatPrometheusTargets, OneGroupEachInOrderWithBothAddressesAndTheState)
{
    std::vector<MonitoredCamera> cameras = {
        Camera("KV-2", "Lobby", "Ground floor", {"10.1.5.20", "10.2.5.20"}),
        Camera("KV-1", "Yard", "", {"10.1.5.21"}, TargetState::Lost),
        Camera("KV-3", "No address", "", {}),
    };
    // The second camera keeps an empty card, which shows that an unknown card is written as an
    // empty label and not left out.
    cameras[0].camera.card = "eth0";
    const std::string text = FormatPrometheusTargets(cameras);
    cJSON* groups = cJSON_Parse(text.c_str());
    ASSERT_TRUE(cJSON_IsArray(groups)) << text;
    ASSERT_EQ(cJSON_GetArraySize(groups), 2) << "a camera without an address has no group";
    // Every lookup also checks that the group has exactly five labels. A missing label reads as
    // "(none)", which keeps it apart from one that is there but empty.
    const auto label = [&](int group, const char* name) {
        const cJSON* labels = cJSON_GetObjectItem(cJSON_GetArrayItem(groups, group), "labels");
        EXPECT_EQ(cJSON_GetArraySize(labels), 5);
        const cJSON* value = cJSON_GetObjectItemCaseSensitive(labels, name);
        return cJSON_IsString(value) ? std::string(value->valuestring) : std::string("(none)");
    };
    // An index past the end gives a null item, which cJSON_IsString turns down, so asking for a
    // second address that does not exist yields "(none)".
    const auto target = [&](int group, int index) {
        const cJSON* targets = cJSON_GetObjectItem(cJSON_GetArrayItem(groups, group), "targets");
        const cJSON* value = cJSON_GetArrayItem(targets, index);
        return cJSON_IsString(value) ? std::string(value->valuestring) : std::string("(none)");
    };
    EXPECT_EQ(target(0, 0), "10.1.5.20");
    EXPECT_EQ(target(0, 1), "10.2.5.20");
    EXPECT_EQ(label(0, "kovil_serial"), "KV-2");
    EXPECT_EQ(label(0, "kovil_name"), "Lobby");
    EXPECT_EQ(label(0, "kovil_location"), "Ground floor");
    EXPECT_EQ(label(0, "kovil_state"), "present");
    EXPECT_EQ(label(0, "kovil_card"), "eth0");
    EXPECT_EQ(target(1, 0), "10.1.5.21");
    EXPECT_EQ(target(1, 1), "(none)");
    EXPECT_EQ(label(1, "kovil_serial"), "KV-1");
    EXPECT_EQ(label(1, "kovil_location"), "");
    EXPECT_EQ(label(1, "kovil_state"), "lost");
    EXPECT_EQ(label(1, "kovil_card"), "") << "the card is not known";
    cJSON_Delete(groups);
}

TEST(FormatPrometheusTargets, HostileTextsGiveValidLabels)
{
    // Stray and cut-off bytes, a surrogate, controls, quotes and braces, a
    // name that looks like a label of Prometheus' own.
    const std::string hostile[] = {
        "\xFF\xFE", "cut \xE2\x82", "\xED\xA0\x80", "esc \x1B[31m red\n\t\x7F",
        "\"},{\"targets\":[\"evil\"]", "__address__", "\xC0\xAF slash",
    };
    // Each text is used as serial, name and location and as the front of the address, so both
    // labels and targets have to cope with it.
    for (const std::string& text : hostile) {
        const std::string document =
            FormatPrometheusTargets({Camera(text, text, text, {text + "10.1.5.20"})});
        EXPECT_TRUE(ValidUtf8(document)) << document;
        cJSON* groups = cJSON_Parse(document.c_str());
        // A quote that was not escaped could end its string early and add a group or break the
        // document. A document that does not parse counts as size 0 and fails here too.
        ASSERT_EQ(cJSON_GetArraySize(groups), 1) << document;
        const cJSON* labels = cJSON_GetObjectItem(cJSON_GetArrayItem(groups, 0), "labels");
        for (const cJSON* label = labels->child; label; label = label->next) {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test. Camera text may reach the label values but not their names.
            EXPECT_EQ(std::string(label->string).rfind("kovil_", 0), 0u) << label->string;
            EXPECT_TRUE(ValidUtf8(label->valuestring));
        }
        cJSON_Delete(groups);
    }
}

TEST(ParsePrometheusTargets, ReadsBackWhatWasWritten)
{
    // The snowman is valid three-byte UTF-8 and must come back unchanged. The state is not
    // compared: the lost camera is read back as a camera like the other.
    std::vector<MonitoredCamera> written = {
        Camera("KV-2", "Lobby \xE2\x98\x83", "Ground floor", {"10.1.5.20", "10.2.5.20"}),
        Camera("KV-1", "Yard", "", {"10.1.5.21"}, TargetState::Lost),
    };
    written[0].camera.card = "eth1";
    const auto cameras = ParsePrometheusTargets(FormatPrometheusTargets(written));
    ASSERT_TRUE(cameras);
    ASSERT_EQ(cameras->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*cameras)[i].serial, written[i].camera.serial);
        EXPECT_EQ((*cameras)[i].name, written[i].camera.name);
        EXPECT_EQ((*cameras)[i].location, written[i].camera.location);
        EXPECT_EQ((*cameras)[i].addresses, written[i].camera.addresses);
        EXPECT_EQ((*cameras)[i].card, written[i].camera.card);
    }
}

TEST(ParsePrometheusTargets, TakesOurGroupsAndRefusesWhatIsNoList)
{
    struct Case {
        const char* text;
        int cameras; // -1: refused
    };
    // An element that is no object, as in [1, 2], refuses the whole list; an object that is not a
    // usable group is passed over and leaves the list valid.
    const Case cases[] = {
        {"", -1},
        {"[{\"targets\":[\"10.0.0.1\"]", -1},
        {"{\"targets\":[]}", -1},
        {"[1, 2]", -1},
        {"[]", 0},
        // Another tool's group, ours without a target, a bad target list.
        {"[{\"targets\":[\"a:9100\"],\"labels\":{\"job\":\"x\"}}]", 0},
        {"[{\"targets\":[],\"labels\":{\"kovil_serial\":\"KV-1\"}}]", 0},
        {"[{\"targets\":{\"a\":\"10.0.0.1\"},\"labels\":{\"kovil_serial\":\"KV-1\"}}]", 0},
        {"[{\"targets\":[\"10.0.0.1\",\"10.0.0.2\",\"10.0.0.3\"],"
         "\"labels\":{\"kovil_serial\":\"KV-1\",\"kovil_name\":7}}]",
         1},
    };
    for (const Case& c : cases) {
        const auto cameras = ParsePrometheusTargets(c.text);
        // Refusal becomes -1 so that it stays distinct from a valid list without cameras, which is
        // 0.
        EXPECT_EQ(cameras ? static_cast<int>(cameras->size()) : -1, c.cameras) << c.text;
    }
    // Index 8 is the last case, with three targets and a number for a name; a case inserted before
    // it shifts this index. The wrong type of name costs the name, not the camera.
    const auto cameras = ParsePrometheusTargets(cases[8].text);
    ASSERT_TRUE(cameras && cameras->size() == 1);
    EXPECT_EQ(cameras->front().addresses.size(), 2u) << "two address slots, no more";
    EXPECT_EQ(cameras->front().name, "");
}

TEST(ParsePrometheusTargets, InvalidUtf8InTheFileIsRepaired)
{
    const auto cameras = ParsePrometheusTargets(
        "[{\"targets\":[\"10.0.0.1\"],\"labels\":{\"kovil_serial\":\"KV-\xFF\"}}]");
    ASSERT_TRUE(cameras && cameras->size() == 1);
    // The single byte FF becomes U+FFFD, which is three bytes, so the serial grows from four bytes
    // to six.
    EXPECT_EQ(cameras->front().serial, "KV-\xEF\xBF\xBD");
}

} // namespace
