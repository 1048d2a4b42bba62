#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// IPv4 addresses as numbers in host byte order, and their dotted text.

// Four decimal parts of 0 to 255, nothing else: no leading zeros, no sign,
// no space, no shortened forms that inet_aton would take.
std::optional<std::uint32_t> ParseIpv4(std::string_view text);

// A whole decimal number of 0 to max with no leading zeros, as in ParseIpv4.
std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t max);

std::string Ipv4Text(std::uint32_t address);

// The mask of a prefix length 0 to 32.
constexpr std::uint32_t NetmaskOfPrefix(int prefix)
{
    return prefix <= 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
}

// The leading ones of a mask; the mask a kernel reports has no others.
int PrefixOfNetmask(std::uint32_t netmask);
