#include "discovery/discovery_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(DiscoveryRequest, IsTheSeventySevenCharactersAndTheZeroByte)
{
    // Written out apart from the header: cameras match these bytes exactly,
    // the identifier with its non-hex letters included.
    const std::string text =
        "{    \"kovil\": {        \"action\": \"Z400OZ22-209E-43V9-OV3O-758D479ARU60\"    }}";
    ASSERT_EQ(text.size(), 77u);
    ASSERT_EQ(DiscoveryRequestLength, 78u);
    EXPECT_EQ(std::string(DiscoveryRequest, 77), text);
    EXPECT_EQ(DiscoveryRequest[77], '\0');
    EXPECT_EQ(std::strlen(DiscoveryRequest), 77u);
}
