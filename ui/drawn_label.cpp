#include "ui/drawn_label.h"

#include "ui/text_layout.h"

#include <wx/dc.h>

#include <algorithm>
#include <cstdint>
#include <utility>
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

// A character that keeps its line whole; most text is below the first
// right-to-left script and needs two comparisons.
bool KeepsLineWhole(wxUint32 v)
{
    if (v < 0x0590)
        return (v >= 0x0B && v <= 0x0D) || v == 0x85;
    return ReordersLine(v) || BreaksLine(v);
}

// One pass over a long line: whether it stays whole, and else each
// character at the place it first comes, in order (those after a cut are
// what the start before it lacks: a font they bring may make the line
// taller).
struct LineScan {
    bool whole = false;
    std::vector<std::pair<std::size_t, wxChar>> firsts;
};

LineScan ScanLine(const wxChar* begin, const wxChar* end)
{
    LineScan scan;
    std::vector<std::uint64_t> seen(0x110000 / 64);
    for (const wxChar* c = begin; c != end; ++c) {
        const auto v = static_cast<wxUint32>(*c);
        if (KeepsLineWhole(v)) {
            scan.whole = true;
            return scan;
        }
        if (v >= 0x110000)
            continue;
        std::uint64_t& word = seen[v / 64];
        const std::uint64_t bit = std::uint64_t{1} << (v % 64);
        if ((word & bit) == 0) {
            word |= bit;
            scan.firsts.emplace_back(static_cast<std::size_t>(c - begin), *c);
        }
    }
    return scan;
}

// The line [begin, end) as far as it is drawn, put after drawn.
void AddVisibleLine(wxDC& dc, const wxChar* begin, const wxChar* end, int width, wxString& drawn)
{
    const std::size_t length = static_cast<std::size_t>(end - begin);
    const LineScan scan = length <= LongLine ? LineScan{true, {}} : ScanLine(begin, end);
    if (!scan.whole) {
        for (std::size_t tried = FirstCut; tried < length; tried *= 2) {
            const wxChar* cut = begin + tried;
            while (cut != end && JoinsPrevious(static_cast<wxUint32>(*cut)))
                ++cut;
            if (cut == end)
                break;
            const wxString prefix(begin, cut);
            if (TextLayout(dc, prefix).Width() > width + EdgeSlack) {
                drawn += prefix;
                const auto after = std::lower_bound(
                    scan.firsts.begin(), scan.firsts.end(),
                    std::make_pair(static_cast<std::size_t>(cut - begin), wxChar(0)));
                for (auto first = after; first != scan.firsts.end(); ++first)
                    drawn += first->second;
                return;
            }
            tried = static_cast<std::size_t>(cut - begin);
        }
    }
    drawn.append(begin, length);
}

} // namespace

wxString DrawnLabel(wxDC& dc, const std::vector<const wxString*>& parts, int x)
{
    std::size_t length = parts.empty() ? 0 : parts.size() - 1; // the breaks between
    for (const wxString* part : parts)
        length += part->length();
    const int width = dc.DeviceToLogicalX(dc.GetSize().x) - x;
    wxString drawn;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0)
            drawn += '\n';
        if (length <= LongLine) {
            drawn += *parts[i]; // a short label is laid out whole
            continue;
        }
        const wxChar* const text = parts[i]->wx_str();
        const wxChar* const last = text + parts[i]->length();
        for (const wxChar* start = text;; ++start) {
            const wxChar* const end = std::find(start, last, wxT('\n'));
            AddVisibleLine(dc, start, end, width, drawn);
            if (end == last)
                break;
            drawn += '\n';
            start = end;
        }
    }
    return drawn;
}
