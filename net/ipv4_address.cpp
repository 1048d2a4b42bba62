/*
 * Converts between dotted IPv4 text and numbers in host byte order, and counts the leading ones of
 * a netmask. Both parsers rest on TakeNumber, which eats digits off the front of the caller's
 * view; ParseIpv4 and ParseDecimal then refuse whatever text is left over.
 */
#include "net/ipv4_address.h"

namespace {

// One decimal number without leading zeros, at most max; moves text on.
std::optional<std::uint32_t> TakeNumber(std::string_view& text, std::uint32_t max)
{
    std::size_t digits = 0;
    std::uint32_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
        // Checked at every digit: with max 255 the value never gets past 2559, however long the
        // text.
        if (value > max)
            return std::nullopt;
        ++digits;
    }
    // "0" passes, "01" and "" do not; on failure text stays where it was.
    if (digits == 0 || (digits > 1 && text[0] == '0'))
        return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

} // namespace

std::optional<std::uint32_t> ParseIpv4(std::string_view text)
{
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return std::nullopt;
            text.remove_prefix(1);
        }
        const std::optional<std::uint32_t> octet = TakeNumber(text, 255);
        if (!octet)
            return std::nullopt;
        address = address << 8 | *octet;
    }
    if (!text.empty())
        return std::nullopt;
    return address;
}

std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t max)
{
    const std::optional<std::uint32_t> value = TakeNumber(text, max);
    if (!value || !text.empty())
        return std::nullopt;
    return value;
}

std::string Ipv4Text(std::uint32_t address)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string(address >> shift & 0xFF);
        if (shift > 0)
            text += '.';
    }
    return text;
}

int PrefixOfNetmask(std::uint32_t netmask)
{
    int prefix = 0;
    while (prefix < 32 && (netmask & 0x80000000u >> prefix) != 0)
        ++prefix;
    return prefix;
}
