#include "ui/drawn_label.h"

#include "ui/text_layout.h"

#include <wx/dc.h>

#include <algorithm>
#include <vector>

namespace {

// Shorter lines are laid out whole: cutting them saves nothing worth it.
constexpr std::size_t LongLine = 256;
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

// The characters of text from `from` on that its first `from` lack, each
// once: a font they bring may make the line taller.
wxString CharactersAfter(const wxString& text, std::size_t from)
{
    std::vector<bool> seen(0x110000);
    const auto first = [&seen](wxUint32 c) {
        if (c >= seen.size() || seen[c])
            return false;
        seen[c] = true;
        return true;
    };
    for (std::size_t i = 0; i < from; ++i)
        first(text[i].GetValue());
    wxString added;
    for (std::size_t i = from; i < text.length(); ++i) {
        if (first(text[i].GetValue()))
            added += text[i];
    }
    return added;
}

wxString VisibleLine(wxDC& dc, const wxString& line, int width)
{
    if (line.length() <= LongLine)
        return line;
    for (const wxUniChar c : line) {
        if (ReordersLine(c.GetValue()) || BreaksLine(c.GetValue()))
            return line;
    }
    std::size_t length = LongLine;
    while (length < line.length()) {
        std::size_t cut = length;
        while (cut < line.length() && JoinsPrevious(line[cut].GetValue()))
            ++cut;
        if (cut >= line.length())
            break;
        wxString prefix = line.substr(0, cut);
        if (TextLayout(dc, prefix).Width() > width + EdgeSlack)
            return prefix + CharactersAfter(line, cut);
        length = cut * 2;
    }
    return line;
}

} // namespace

wxString DrawnLabel(wxDC& dc, const wxString& label, int x)
{
    if (label.length() <= LongLine)
        return label;
    const int width = dc.DeviceToLogicalX(dc.GetSize().x) - x;
    wxString drawn;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(label.find('\n', start), label.length());
        drawn += VisibleLine(dc, label.substr(start, end - start), width);
        if (end >= label.length())
            break;
        drawn += '\n';
        start = end + 1;
    }
    return drawn;
}
