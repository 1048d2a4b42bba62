/*
 * Checks the text of a camera's tooltip: a serial line, a line for each address that is set, and a
 * location line. The age of an address is the second argument of CameraTipText minus the time the
 * slot was last seen, in seconds, and -1 stands for a time that is not known.
 */
#include "tiles/camera_tip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CameraSnapshot Camera(const char* first, std::int64_t firstSeen, const char* second,
                      std::int64_t secondSeen)
{
    CameraSnapshot camera;
    camera.serial = "KV-1";
    camera.name = "Door";
    camera.location = "Hall";
    camera.slots[0] = {first, firstSeen, {}};
    camera.slots[1] = {second, secondSeen, {}};
    return camera;
}

TEST(CameraTip, SerialEachAddressWithItsAgeAndTheLocation)
{
    EXPECT_EQ(CameraTipText(Camera("10.1.2.3", 997, "", -1), 1000),
              "Serial: KV-1\n10.1.2.3, 3 s ago\nLocation: Hall");
    // Ages are taken per slot: 1000 - 1000 gives 0 s and 1000 - 979 gives 21 s.
    EXPECT_EQ(CameraTipText(Camera("10.1.2.3", 1000, "10.9.0.3", 979), 1000),
              "Serial: KV-1\n10.1.2.3, 0 s ago\n10.9.0.3, 21 s ago\nLocation: Hall");
    // An empty first slot leaves no blank line behind.
    EXPECT_EQ(CameraTipText(Camera("", -1, "10.9.0.3", 990), 1000),
              "Serial: KV-1\n10.9.0.3, 10 s ago\nLocation: Hall");
}

TEST(CameraTip, AClockThatFailsOrRunsBackGivesNoFalseAge)
{
    // Without a current time or a last-seen time the address stands alone. A time seen ahead of
    // now, 1005 against 1000, shows 0 s and not -5 s.
    EXPECT_EQ(CameraTipText(Camera("10.1.2.3", 997, "", -1), -1),
              "Serial: KV-1\n10.1.2.3\nLocation: Hall");
    EXPECT_EQ(CameraTipText(Camera("10.1.2.3", -1, "", -1), 1000),
              "Serial: KV-1\n10.1.2.3\nLocation: Hall");
    EXPECT_EQ(CameraTipText(Camera("10.1.2.3", 1005, "", -1), 1000),
              "Serial: KV-1\n10.1.2.3, 0 s ago\nLocation: Hall");
}

TEST(CameraTip, NetworkTextStaysOnOneShortLine)
{
    CameraSnapshot camera = Camera("10.1.2.3", 1000, "", -1);
    camera.serial = "KV\n-1";
    camera.location = std::string(300, 'x') + "\xc3\xa4";
    camera.slots[0].address = "10.1.2.3\r\nforged line";
    const wxString tip = CameraTipText(camera, 1000);
    const wxString ellipsis = wxString::FromUTF8("\xe2\x80\xa6");
    // CR and LF each become a space, so a forged line stays on the address line. The location is
    // cut to TipFieldLength characters before the ellipsis is added.
    EXPECT_EQ(tip, "Serial: KV -1\n10.1.2.3  forged line, 0 s ago\nLocation: "
                       + wxString(TipFieldLength, 'x') + ellipsis);

    // Exactly at the limit nothing is cut and no ellipsis appears.
    camera.location = std::string(TipFieldLength, 'y');
    EXPECT_TRUE(CameraTipText(camera, 1000).EndsWith(wxString(TipFieldLength, 'y')));
}

TEST(CameraTip, EmptyTextsKeepTheirLines)
{
    CameraSnapshot camera;
    EXPECT_EQ(CameraTipText(camera, 1000), "Serial: \nLocation: ");
}

} // namespace
