#include "tiles/camera_filter.h"

namespace {

// Lower case of the scripts camera names are written in, the same on
// every system: the C library's towlower follows the locale, and in the
// "C" locale it folds ASCII alone.
wxUniChar::value_type Folded(wxUniChar::value_type c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c == 0x178)
        return 0xFF;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 37;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 63;
    // Latin Extended-A and Cyrillic's later letters come in upper-lower pairs.
    const bool evenPairs = (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137)
                           || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x4BF)
                           || (c >= 0x4D0 && c <= 0x52F);
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)
                          || (c >= 0x4C1 && c <= 0x4CE);
    if ((evenPairs && c % 2 == 0) || (oddPairs && c % 2 == 1))
        return c + 1;
    return c;
}

wxString Folded(const wxString& text)
{
    wxString folded;
    folded.reserve(text.length());
    for (const wxUniChar c : text)
        folded += wxUniChar(Folded(c.GetValue()));
    return folded;
}

} // namespace

CameraFilter::CameraFilter(const wxString& text) : text(text), folded(Folded(text)) {}

bool CameraFilter::In(const wxString& field) const
{
    return Folded(field).find(folded) != wxString::npos;
}

bool CameraFilter::Matches(const wxString& name, const wxString& location,
                           const std::array<wxString, 2>& addresses,
                           const wxString& serial) const
{
    return Empty() || In(name) || In(location) || In(addresses[0]) || In(addresses[1])
           || In(serial);
}

bool CameraFilter::Within(const CameraFilter& wider) const
{
    return folded.find(wider.folded) != wxString::npos;
}
