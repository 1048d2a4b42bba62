#pragma once

#include <cstdint>

// Where every camera listens for the request, in every program.
inline constexpr std::int32_t DiscoveryPort = 4000;
