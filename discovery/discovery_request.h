#pragma once

#include <cstddef>

// The one request every camera answers, the same bytes every time. The
// identifier is not real hexadecimal and must stay as it is. The
// terminating zero byte goes on the wire too, so the datagram is 78 bytes.
inline constexpr char DiscoveryRequest[] =
    "{    \"kovil\": {        \"action\": \"Z400OZ22-209E-43V9-OV3O-758D479ARU60\"    }}";
inline constexpr std::size_t DiscoveryRequestLength = sizeof DiscoveryRequest;
static_assert(DiscoveryRequestLength == 78, "77 characters and the zero byte");
