/*
 * Splits web addresses into comparable parts and compares them. ReadPageAddress cuts the text at
 * the scheme, the authority and the rest, drops any user name, and fills in the port through
 * ReadPort and DefaultPort. SamePage compares two such results, after trying the plain texts
 * first.
 */
#include "tiles/page_address.h"

namespace {

// A scheme starts with a letter; digits and the three signs count only after it.
bool IsSchemeChar(wxUniChar c, bool first)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

long DefaultPort(const wxString& scheme)
{
    if (scheme == "http")
        return 80;
    if (scheme == "https")
        return 443;
    return -1;
}

// A port of up to five digits, leading zeros allowed as the engine reads
// them; -1 for none ("host:"), -2 when it is no port.
long ReadPort(const wxString& text)
{
    // Five digits at most also keep the sum below far inside a long.
    if (text.length() > 5)
        return -2;
    if (text.empty())
        return -1;
    long port = 0;
    for (const wxUniChar c : text) {
        if (c < '0' || c > '9')
            return -2;
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : -2;
}

} // namespace

bool PageAddress::operator==(const PageAddress& other) const
{
    return scheme == other.scheme && host == other.host && port == other.port
        && rest == other.rest;
}

std::optional<PageAddress> ReadPageAddress(const wxString& url)
{
    std::size_t colon = 0;
    while (colon < url.length() && IsSchemeChar(url[colon], colon == 0))
        ++colon;
    if (colon == 0 || !url.Mid(colon).StartsWith("://"))
        return std::nullopt;

    PageAddress page;
    page.scheme = url.Left(colon).Lower();
    const std::size_t start = colon + 3;
    std::size_t end = start;
    while (end < url.length() && url[end] != '/' && url[end] != '?' && url[end] != '#')
        ++end;
    wxString authority = url.Mid(start, end - start);
    // The last @ counts, so an @ inside the user name or password stays out of the host.
    const int at = authority.Find('@', true);
    if (at != wxNOT_FOUND)
        authority = authority.Mid(at + 1);

    // An IPv6 literal keeps its colons inside the brackets.
    const int bracket = authority.Find(']', true);
    const int portColon = authority.Find(':', true);
    // In "[::1]" the last colon lies before the bracket, so it is no port; in "[::1]:81" it lies
    // after it. With no bracket, -1 is below any colon's place.
    if (portColon != wxNOT_FOUND && portColon > bracket) {
        page.port = ReadPort(authority.Mid(portColon + 1));
        if (page.port == -2)
            return std::nullopt;
        if (page.port == -1)
            page.port = DefaultPort(page.scheme);
        authority = authority.Left(portColon);
    } else {
        page.port = DefaultPort(page.scheme);
    }
    if (authority.empty())
        return std::nullopt;
    page.host = authority.Lower();
    page.rest = url.Mid(end);
    if (page.rest.empty() || page.rest[0] != '/')
        page.rest.insert(0, "/");
    return page;
}

bool SamePage(const wxString& a, const wxString& b)
{
    if (a == b)
        return true;
    const std::optional<PageAddress> pa = ReadPageAddress(a);
    const std::optional<PageAddress> pb = ReadPageAddress(b);
    return pa && pb && *pa == *pb;
}
