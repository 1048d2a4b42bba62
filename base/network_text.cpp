/*
 * Converts between bytes and wxString: network bytes are tried as UTF-8 first, then go through the
 * same platform-chosen narrow converter that typed text uses in both directions.
 */
#include "base/network_text.h"

#include <wx/strconv.h>

namespace {

wxMBConv& NarrowConverter()
{
#ifdef _WIN32
    return wxConvLocal;
#else
    return wxConvLibc;
#endif
}

} // namespace

wxString FromNetworkText(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    // FromUTF8 gives an empty string for invalid input; as empty input has already returned, an
    // empty result here means the bytes are not UTF-8.
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    if (!utf8.empty())
        return utf8;
    return FromNarrowText(bytes);
}

wxString OneLineText(const wxString& text)
{
    wxString line;
    line.reserve(text.length());
    for (const wxUniChar c : text) {
        // Each character is replaced singly, so CR LF becomes two spaces and the length stays the
        // same.
        const bool breaks = c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'
            || c == 0x85 || c == 0x2028 || c == 0x2029;
        line += breaks ? wxUniChar(' ') : c;
    }
    return line;
}

std::string ToNarrowText(const wxString& text)
{
    if (text.empty())
        return std::string();
    const wxCharBuffer narrow = text.mb_str(NarrowConverter());
    if (narrow.data() == nullptr || narrow.length() == 0)
        return std::string();
    return std::string(narrow.data(), narrow.length());
}

wxString FromNarrowText(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    return wxString(bytes.data(), NarrowConverter(), bytes.size());
}
