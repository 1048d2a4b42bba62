#include "ui/drawn_label.h"

#include "ui/text_layout.h"

#include <wx/dc.h>

#include <algorithm>
#include <vector>

namespace {

// Shorter lines are laid out whole: cutting them saves nothing worth it.
constexpr std::size_t LongLine = 256;
// A longer line is measured from this many characters on, and twice as
// many each time until it passes the edge: the text engine's time goes
// with the characters it lays out.
constexpr std::size_t FirstCut = 64;
// How far past the edge a cut line still reaches, so that the glyphs
// shaped together with the last visible one are all kept.
constexpr int EdgeSlack = 64;

// A character that makes a line lay out from the right, or reorders it.
bool ReordersLine(wxUint32 v)
{
    return (v >= 0x0590 && v <= 0x08FF) || (v >= 0xFB1D && v <= 0xFDFF)
        || (v >= 0xFE70 && v <= 0xFEFF) || (v >= 0x10800 && v <= 0x10FFF)
        || (v >= 0x1E800 && v <= 0x1EFFF) || v == 0x200F || (v >= 0x202A && v <= 0x202E)
        || (v >= 0x2066 && v <= 0x2069) || v == 0x061C;
}

// A character the text engine starts a new line at, within one line of
// the label: what follows is drawn below, at the left, and must stay.
bool BreaksLine(wxUint32 v)
{
    return v == 0x0B || v == 0x0C || v == 0x0D || v == 0x85 || v == 0x2028 || v == 0x2029;
}

// A character drawn together with the one before it.
bool JoinsPrevious(wxUint32 v)
{
    return (v >= 0x0300 && v <= 0x036F) || (v >= 0x1AB0 && v <= 0x1AFF)
        || (v >= 0x1DC0 && v <= 0x1DFF) || (v >= 0x20D0 && v <= 0x20FF)
        || (v >= 0xFE00 && v <= 0xFE0F) || (v >= 0xFE20 && v <= 0xFE2F) || v == 0x200D
        || (v >= 0xDC00 && v <= 0xDFFF) || (v >= 0xE0100 && v <= 0xE01EF);
}

// The characters of [cut, end) that [begin, cut) lacks, each once: a font
// they bring may make the line taller.
wxString CharactersAfter(const wxChar* begin, const wxChar* cut, const wxChar* end)
{
    std::vector<bool> seen(0x110000);
    const auto first = [&seen](wxChar c) {
        const auto v = static_cast<wxUint32>(c);
        if (v >= seen.size() || seen[v])
            return false;
        seen[v] = true;
        return true;
    };
    for (const wxChar* c = begin; c != cut; ++c)
        first(*c);
    wxString added;
    for (const wxChar* c = cut; c != end; ++c) {
        if (first(*c))
            added += *c;
    }
    return added;
}

// The line [begin, end) as far as it is drawn, put after drawn.
void AddVisibleLine(wxDC& dc, const wxChar* begin, const wxChar* end, int width, wxString& drawn)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const bool whole = length <= LongLine || std::any_of(begin, end, [](wxChar c) {
        return ReordersLine(static_cast<wxUint32>(c)) || BreaksLine(static_cast<wxUint32>(c));
    });
    if (!whole) {
        for (std::size_t tried = FirstCut; tried < length; tried *= 2) {
            const wxChar* cut = begin + tried;
            while (cut != end && JoinsPrevious(static_cast<wxUint32>(*cut)))
                ++cut;
            if (cut == end)
                break;
            const wxString prefix(begin, cut);
            if (TextLayout(dc, prefix).Width() > width + EdgeSlack) {
                drawn += prefix;
                drawn += CharactersAfter(begin, cut, end);
                return;
            }
            tried = static_cast<std::size_t>(cut - begin);
        }
    }
    drawn.append(begin, length);
}

} // namespace

wxString DrawnLabel(wxDC& dc, const wxString& label, int x)
{
    if (label.length() <= LongLine)
        return label;
    const int width = dc.DeviceToLogicalX(dc.GetSize().x) - x;
    wxString drawn;
    const wxChar* const text = label.wx_str();
    const wxChar* const last = text + label.length();
    for (const wxChar* start = text;; ++start) {
        const wxChar* const end = std::find(start, last, wxT('\n'));
        AddVisibleLine(dc, start, end, width, drawn);
        if (end == last)
            break;
        drawn += '\n';
        start = end;
    }
    return drawn;
}
