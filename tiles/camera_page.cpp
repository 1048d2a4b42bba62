/*
 * Lets an address through only as four plain decimal octets with an optional port, before it is
 * copied or turned into an http page. CopiedAddress and CameraPage both take the second slot only
 * when the first is empty; a malformed first slot gives none and does not fall back.
 */
#include "tiles/camera_page.h"

namespace {

// A decimal number without leading zeros, read from text[pos...]; pos moves
// past it. -1 when there are no digits, a leading zero or more than max.
long ReadNumber(const wxString& text, std::size_t& pos, long max)
{
    const std::size_t start = pos;
    long value = 0;
    while (pos < text.length() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        // Tested at each digit, so a long run of digits cannot overflow value.
        if (value > max)
            return -1;
        ++pos;
    }
    const std::size_t digits = pos - start;
    // "0" passes but "010" does not: some parsers read a leading zero as octal.
    if (digits == 0 || (digits > 1 && text[start] == '0'))
        return -1;
    return value;
}

} // namespace

bool IsPlainIpv4Address(const wxString& address)
{
    std::size_t pos = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (pos >= address.length() || address[pos] != '.')
                return false;
            ++pos;
        }
        if (ReadNumber(address, pos, 255) < 0)
            return false;
    }
    if (pos == address.length())
        return true;
    if (address[pos] != ':')
        return false;
    ++pos;
    const long port = ReadNumber(address, pos, 65535);
    return port >= 1 && pos == address.length();
}

std::optional<wxString> CopiedAddress(const std::array<wxString, 2>& addresses)
{
    const wxString& address = addresses[0].empty() ? addresses[1] : addresses[0];
    if (!IsPlainIpv4Address(address))
        return std::nullopt;
    return address;
}

std::optional<wxString> CameraPage(const std::array<wxString, 2>& addresses)
{
    const wxString& address = addresses[0].empty() ? addresses[1] : addresses[0];
    if (address.empty() || !IsPlainIpv4Address(address))
        return std::nullopt;
    // The unspecified address names no host to open; CopiedAddress still returns it.
    if (address == "0.0.0.0" || address.StartsWith("0.0.0.0:"))
        return std::nullopt;
    return "http://" + address;
}
