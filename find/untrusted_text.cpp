/*
 * Repairs, escapes and measures text by its bytes alone. RepairUtf8 has to come first for text
 * that may be ill-formed: the other two decode with NextCodePoint, which goes by the lead byte and
 * does not check what follows. A column is measured on the escaped text, since an escape is wider
 * than the character it replaces.
 */
#include "find/untrusted_text.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";

struct Range {
    char32_t first;
    char32_t last;
};

// Stops at the first range that begins past c, which is right only while the table is sorted and
// its ranges do not overlap; a new entry must go in its place.
bool InRanges(char32_t c, const Range* begin, const Range* end)
{
    for (const Range* r = begin; r != end; ++r) {
        if (c < r->first)
            return false;
        if (c <= r->last)
            return true;
    }
    return false;
}

// Sorted. The main blocks, not every mark of every script: terminals do
// not agree on the rest either.
constexpr Range ZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},
    {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A},
    {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x1160, 0x11FF}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2060, 0x2064}, {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0001, 0xE007F},
    {0xE0100, 0xE01EF},
};

// Sorted as well, for the same early stop in InRanges.
constexpr Range Wide[] = {
    {0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Reads one code point of valid UTF-8 at text[at] and moves at past it.
char32_t NextCodePoint(std::string_view text, std::size_t& at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The shifted mask drops the length bits of the lead byte. For E2 82 AC the length is 3 and
    // the mask 0x0F, which leaves 2; the next bytes make it 0x82 and then 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && at + i < text.size(); ++i)
        c = (c << 6) | (byte(at + i) & 0x3F);
    // May pass the end if the last sequence is cut short; the callers' loops test for less than
    // the size, so they still end.
    at += length;
    return c;
}

bool NeedsUnicodeEscape(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string RepairUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t size = bytes.size();
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = byte(at);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++at;
            continue;
        }
        // The second byte's range rules out overlong forms, surrogates and
        // code points past U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only begin overlong forms, and a lead past F4 only code points out of
        // range. They keep length 0, as a stray continuation byte does, and are replaced singly.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        // Counts the bytes that fit so far, at least one so that the loop moves on. E2 82 before
        // an A gives 2: both become one replacement, and the A is read afresh. ED A0 80, a
        // surrogate, fails at its second byte and gives three replacements, one a byte.
        std::size_t valid = 1;
        if (length > 0 && at + 1 < size && byte(at + 1) >= low && byte(at + 1) <= high) {
            valid = 2;
            while (valid < length && at + valid < size && (byte(at + valid) & 0xC0) == 0x80)
                ++valid;
        }
        if (length > 0 && valid == length)
            out.append(bytes.substr(at, length));
        else
            out += Replacement;
        at += valid;
    }
    return out;
}

std::string EscapeForTerminal(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const char32_t c = NextCodePoint(text, at);
        char escape[16];
        // Tested on the code point, not the byte: C2 9B is U+009B and becomes \x9b, while a 9B
        // inside a longer sequence is left alone.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(c));
            out += escape;
        } else if (NeedsUnicodeEscape(c)) {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out.append(text.substr(start, at - start));
        }
    }
    return out;
}

std::size_t DisplayWidth(std::string_view text)
{
    std::size_t width = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = NextCodePoint(text, at);
        // Both tables begin at U+0300 or later, so this shortcut saves the searches and changes no
        // result.
        if (c < 0x300)
            ++width;
        else if (InRanges(c, std::begin(ZeroWidth), std::end(ZeroWidth)))
            continue;
        else if (InRanges(c, std::begin(Wide), std::end(Wide)))
            width += 2;
        else
            ++width;
    }
    return width;
}
