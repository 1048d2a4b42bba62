/*
 * Table-driven checks of four text functions that make untrusted bytes fit to print in a terminal:
 * repairing UTF-8, escaping controls, counting columns and cutting to a width. Each suite pairs a
 * case struct with a parameterised fixture, so a new case is one more row and needs no new test
 * body. The functions are mostly checked one at a time against literal bytes. The cutting test
 * also ties three of them together, comparing its result with the escaped text and with the
 * measured width.
 */
#include "base/untrusted_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

// Shared by the repair and the escape suites, since both map one string to another.
struct TextCase {
    // Only labels the case in test output; no check reads it.
    const char* what;
    std::string in;
    std::string out;
};

// GoogleTest prints a parameter through this operator when it finds one beside the type; without
// it a failing case would show as a dump of raw bytes.
std::ostream& operator<<(std::ostream& out, const TextCase& c)
{
    return out << c.what;
}

class RepairUtf8Test : public testing::TestWithParam<TextCase> {};

// One replacement stands for the longest prefix that could still have begun a valid character. E2
// 82 before "A" is such a prefix, so two bytes give one replacement. In ED A0 80 the A0 may not
// follow ED, so none of the three bytes joins another and three replacements come out.
TEST_P(RepairUtf8Test, ReplacesEachMaximalIllFormedPart)
{
    EXPECT_EQ(RepairUtf8(GetParam().in), GetParam().out);
}

// Each ill-formed case as Python's decode(errors="replace") reads it, which
// follows the Unicode standard's advice too.
INSTANTIATE_TEST_SUITE_P(Cases, RepairUtf8Test, testing::Values(
    TextCase{"ASCII", "Lobby 1", "Lobby 1"},
    TextCase{"two, three and four bytes", "\xC3\xA9 \xE7\x9B\xA3 \xF0\x9F\x98\x80",
             "\xC3\xA9 \xE7\x9B\xA3 \xF0\x9F\x98\x80"},
    TextCase{"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    TextCase{"Latin-1 byte between letters", "Caf\xE9 au", "Caf" + R + " au"},
    TextCase{"stray continuation bytes", "a\x80\xBF" "b", "a" + R + R + "b"},
    TextCase{"lead byte at the end", "ab\xC3", "ab" + R},
    TextCase{"cut-off three-byte sequence, then ASCII", "\xE2\x82" "A", R + "A"},
    TextCase{"cut-off four-byte sequence at the end", "\xF0\x9F\x98", R},
    TextCase{"overlong two-byte form", "\xC0\xAF", R + R},
    TextCase{"overlong three-byte form", "\xE0\x80\xAF", R + R + R},
    TextCase{"overlong four-byte form", "\xF0\x8F\xBF\xBF", R + R + R + R},
    TextCase{"UTF-16 surrogate", "\xED\xA0\x80", R + R + R},
    TextCase{"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
    TextCase{"bytes never in UTF-8", "\xFE\xFF\xF5\x80", R + R + R + R},
    TextCase{"a lead byte cuts the one before", "\xE2\x82\xC3\xA9", R + "\xC3\xA9"}));

class EscapeTest : public testing::TestWithParam<TextCase> {};

TEST_P(EscapeTest, ShowsControlsAsEscapes)
{
    EXPECT_EQ(EscapeForTerminal(GetParam().in), GetParam().out);
}

// Literals are split where a hex digit follows a \x escape, as the compiler would otherwise read
// "\x9B31" as one escape. The NUL case passes its length, 4, because a plain literal would end at
// the NUL.
INSTANTIATE_TEST_SUITE_P(Cases, EscapeTest, testing::Values(
    TextCase{"plain text stays", "Hall A, \xC3\xA9t\xC3\xA9 \xE7\x9B\xA3", "Hall A, \xC3\xA9t\xC3\xA9 \xE7\x9B\xA3"},
    TextCase{"title change and screen clear",
             "\x1B]0;pwned\x07\x1B[2J", "\\x1b]0;pwned\\x07\\x1b[2J"},
    TextCase{"line breaks and tab", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
    TextCase{"NUL and the last C0", std::string("a\0b\x1F", 4), "a\\x00b\\x1f"},
    TextCase{"DEL", "a\x7F", "a\\x7f"},
    TextCase{"C1 controls: the first, CSI and the last", "\xC2\x80\xC2\x9B" "31m\xC2\x9F",
             "\\x80\\x9b31m\\x9f"},
    TextCase{"first character after C1 stays", "\xC2\xA0", "\xC2\xA0"},
    TextCase{"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "a\\u2028b\\u2029"},
    TextCase{"right-to-left override and isolate", "\xE2\x80\xAE" "gpj.exe\xE2\x81\xA6",
             "\\u202egpj.exe\\u2066"},
    TextCase{"a backslash cannot fake an escape", "\\x1b", "\\\\x1b"}));

struct WidthCase {
    const char* what;
    std::string text;
    std::size_t width;
};

std::ostream& operator<<(std::ostream& out, const WidthCase& c)
{
    return out << c.what;
}

class DisplayWidthTest : public testing::TestWithParam<WidthCase> {};

// Columns are neither bytes nor code points: "e", U+0301, "t", "e", U+0301 is seven bytes and five
// code points but three columns.
TEST_P(DisplayWidthTest, CountsTerminalColumns)
{
    EXPECT_EQ(DisplayWidth(GetParam().text), GetParam().width);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayWidthTest, testing::Values(
    WidthCase{"empty", "", 0},
    WidthCase{"ASCII", "Lobby", 5},
    WidthCase{"precomposed accent", "\xC3\xA9t\xC3\xA9", 3},
    WidthCase{"combining accent", "e\xCC\x81te\xCC\x81", 3},
    WidthCase{"Cyrillic", "\xD0\x96\xD0\x96", 2},
    WidthCase{"CJK", "\xE7\x9B\xA3\xE8\xA6\x96", 4},
    WidthCase{"katakana", "\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9", 6},
    WidthCase{"Hangul", "\xEA\xB0\x80", 2},
    WidthCase{"full-width letter", "\xEF\xBC\xA1", 2},
    WidthCase{"emoji", "\xF0\x9F\x98\x80", 2},
    WidthCase{"zero-width space and joiner", "a\xE2\x80\x8B\xE2\x80\x8D" "b", 2},
    WidthCase{"replacement character", R, 1},
    // What the width table holds, block by block.
    WidthCase{"rocket, transport and map symbols", "\xF0\x9F\x9A\x80", 2},
    WidthCase{"watch and hourglass, emoji before the emoji blocks", "\xE2\x8C\x9A\xE2\x8C\x9B", 4},
    WidthCase{"check mark button and high voltage", "\xE2\x9C\x85\xE2\x9A\xA1", 4},
    WidthCase{"supplemental symbols: pinched fingers", "\xF0\x9F\xA4\x8C", 2},
    WidthCase{"symbols and pictographs extended-A", "\xF0\x9F\xAA\x80", 2},
    WidthCase{"a regional indicator alone", "\xF0\x9F\x87\xA6", 1},
    WidthCase{"text-style heart, then with emoji presentation", "\xE2\x9D\xA4\xEF\xB8\x8F", 1},
    WidthCase{"ideographic space and full-width !", "\xE3\x80\x80\xEF\xBC\x81", 4},
    WidthCase{"CJK extension B", "\xF0\xA0\x80\x80", 2},
    WidthCase{"Hangul jamo: lead wide, vowel and tail none", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 2},
    WidthCase{"enclosing keycap mark", "1\xE2\x83\xA3", 1},
    WidthCase{"Devanagari sign and vowel mark", "\xE0\xA4\x95\xE0\xA4\x82\xE0\xA5\x8D", 1},
    WidthCase{"tag characters of a flag", "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xBF", 2},
    WidthCase{"soft hyphen shows", "a\xC2\xAD" "b", 3},
    WidthCase{"half-width katakana", "\xEF\xBD\xB6", 1}));

struct CutCase {
    const char* what;
    std::string text;
    // The most columns the cell may take, ellipsis included.
    std::size_t columns;
    std::string cell;
    // Can be below the limit, when the next piece is too wide to fit whole.
    std::size_t width;
};

std::ostream& operator<<(std::ostream& out, const CutCase& c)
{
    return out << c.what;
}

class CutForTerminalTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutForTerminalTest, CutsWhatIsWiderWithAnEllipsis)
{
    const TerminalCell cell = CutForTerminal(GetParam().text, GetParam().columns);
    EXPECT_EQ(cell.text, GetParam().cell);
    EXPECT_EQ(cell.width, GetParam().width);
    // The reported width must agree with a fresh measurement of the returned text, cut or not.
    EXPECT_EQ(cell.width, DisplayWidth(cell.text));
    // The flag is compared with the escaped input, not the raw one, so escaping alone does not
    // count as a cut.
    EXPECT_EQ(cell.cut, cell.text != EscapeForTerminal(GetParam().text));
}

const std::string E = "\xE2\x80\xA6"; // the ellipsis

// The ellipsis takes one column of the limit. With "ab", 0x01, "cd" and 5 columns, the escaped
// text needs 8, so 4 are left for text; "ab" uses 2 and the four-column escape no longer fits,
// which gives "ab" and the ellipsis, width 3.
INSTANTIATE_TEST_SUITE_P(Cases, CutForTerminalTest, testing::Values(
    CutCase{"fits", "Lobby", 5, "Lobby", 5},
    CutCase{"one too many", "Lobby!", 5, "Lobb" + E, 5},
    CutCase{"escapes count their columns", "a\x01" "b", 6, "a\\x01b", 6},
    CutCase{"an escape is not split", "ab\x01" "cd", 5, "ab" + E, 3},
    CutCase{"a wide character is not split", "a\xE7\x9B\xA3\xE8\xA6\x96", 4, "a\xE7\x9B\xA3" + E, 4},
    CutCase{"marks stay with their letter", "e\xCC\x81" "e\xCC\x81" "e", 3, "e\xCC\x81" "e\xCC\x81" "e", 3},
    CutCase{"marks of the last letter kept go too",
            "ab\xCC\x81" "cd", 3, "ab\xCC\x81" + E, 3},
    CutCase{"one column", "ab", 1, E, 1},
    CutCase{"empty", "", 64, "", 0}));

} // namespace
