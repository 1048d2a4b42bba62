#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text from the network or the system (camera answers, card names, error
// words) as the programs print it. Everything here works on the bytes and
// knows nothing of the toolkit or the locale.

// Valid UTF-8: each maximal ill-formed part (a stray byte, a cut-off or
// overlong sequence, a surrogate, a code point past U+10FFFF) becomes one
// U+FFFD, as the Unicode standard recommends.
std::string RepairUtf8(std::string_view bytes);

// The code point of valid UTF-8 at text[at]; at moves past it.
char32_t DecodeUtf8(std::string_view text, std::size_t& at);

// For a terminal: C0 controls, DEL and C1 controls as \xHH, line and
// paragraph separators and bidirectional controls (which reorder or break
// what follows them) as \uHHHH, and the backslash doubled, so an escape in
// the output always was one. text must be valid UTF-8.
std::string EscapeForTerminal(std::string_view text);

// Columns a terminal gives a code point: 2 for East Asian Wide and
// Fullwidth (which holds the emoji shown as pictures), 0 for combining and
// enclosing marks, format characters and Hangul medial and final jamo, 1
// for the rest. Control characters count 1; escape them first.
std::size_t CodePointWidth(char32_t c);

// The columns of valid UTF-8 text, code point by code point.
std::size_t DisplayWidth(std::string_view text);

// Valid UTF-8 as EscapeForTerminal gives it, cut to at most columns
// columns (1 or more): when wider, what fits in one column less, then
// "…" (an escape is never split).
struct TerminalCell {
    std::string text;
    std::size_t width = 0;
    bool cut = false;
};
TerminalCell CutForTerminal(std::string_view text, std::size_t columns);

// Whether a spreadsheet reads a cell that begins with this character as a
// formula (=, +, -, @, tab or CR); every copy of the cameras into a table
// guards such a cell with a leading single quote.
constexpr bool FormulaLead(char32_t first)
{
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t'
        || first == '\r';
}
