/*
 * Parses configuration text into lines, each holding its original text beside the kind, name and
 * value read from it. Bytes joins the original texts again, so lines nobody edited come back
 * unchanged. Lookups and edits walk the lines in order and track the group by the last header
 * passed, so an entry belongs to a group by its position alone. Set and Remove change the list of
 * lines directly, which makes indexes found earlier stale. Quoting and unquoting of values must
 * stay each other's inverse, or a saved value would come back different.
 */
#include "config/config_text.h"

#include <algorithm>

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Carriage returns count as blanks, so files with CR LF line ends parse the same; the kept text
// still holds them.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Undoes QuotedConfigValue, as the toolkit reads a value.
std::string Unquoted(std::string_view text)
{
    std::string value;
    // Only an opening quote gives the closing one a meaning: "a b" in quotes loses both, while
    // a"b" keeps its quotes. An escaped quote at the end is taken by the backslash branch and
    // stays, as does a lone backslash at the end.
    const bool quoted = !text.empty() && text.front() == '"';
    for (std::size_t i = quoted ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            value += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
        } else if (!(quoted && c == '"' && i + 1 == text.size())) {
            value += c;
        }
    }
    return value;
}

// A key's backslashes only escape the character after them.
std::string UnescapedKey(std::string_view text)
{
    std::string key;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        key += text[i];
    }
    return key;
}

} // namespace

std::string QuotedConfigValue(std::string_view value)
{
    // Also guards front() and back() below, which need at least one character.
    if (value.empty())
        return std::string();
    // Reading trims outer blanks and takes a leading quote as an opening one, so only these values
    // need quotes. Inside them a quote is escaped: a space followed by a"b is written as " a\"b".
    const bool quote = value.front() == ' ' || value.front() == '\t' || value.front() == '"'
                    || value.back() == ' ' || value.back() == '\t';
    std::string text = quote ? "\"" : "";
    for (const char c : value) {
        switch (c) {
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        case '\t': text += "\\t"; break;
        case '\\': text += "\\\\"; break;
        case '"': text += quote ? "\\\"" : "\""; break;
        default: text += c;
        }
    }
    return quote ? text + "\"" : text;
}

// Text a person could have written: UTF-8 without control characters
// other than tabs (a line's carriage return is trimmed before).
bool Readable(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        // The first byte gives the length: C2 to DF two bytes, E0 to EF three, F0 to F4 four.
        // Bytes from 80 to C1 cannot start a character and give 0. The length test comes before
        // the loop, so it never reads past the end.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

ConfigText::Line ConfigText::Read(std::string text)
{
    Line line;
    std::string_view said = Trimmed(text);
    // The mark is skipped only for judging the line, so that a first line such as [TypedAddresses]
    // is still seen as a group; line.text keeps it.
    if (said.substr(0, ByteOrderMark.size()) == ByteOrderMark)
        said = Trimmed(said.substr(ByteOrderMark.size()));
    if (!Readable(said)) {
        line.kind = Line::Kind::Senseless;
    } else if (said.empty() || said.front() == ';' || said.front() == '#') {
        line.kind = Line::Kind::Other;
    } else if (said.front() == '[') {
        // After the bracket only a comment may follow: "[a] ; note" is group a, while "[a] b",
        // "[]" and "[a" are senseless.
        const std::size_t close = said.find(']');
        const std::string_view name = close == std::string_view::npos ?
                                          std::string_view() :
                                          Trimmed(said.substr(1, close - 1));
        const std::string_view after = close == std::string_view::npos ?
                                           std::string_view() :
                                           Trimmed(said.substr(close + 1));
        if (name.empty() || !(after.empty() || after.front() == ';' || after.front() == '#')) {
            line.kind = Line::Kind::Senseless;
        } else {
            line.kind = Line::Kind::Group;
            line.name = std::string(name);
        }
    } else {
        // A backslash takes the next character with it, so an escaped equals sign does not end the
        // key: a\=b=c gives key a=b and value c. A backslash at the very end steps past the size,
        // hence the comparisons with < below.
        std::size_t equals = 0;
        while (equals < said.size() && said[equals] != '=')
            equals += said[equals] == '\\' ? 2 : 1;
        const std::string_view key = equals < said.size() ? Trimmed(said.substr(0, equals)) :
                                                            std::string_view();
        if (key.empty()) {
            line.kind = Line::Kind::Senseless;
        } else {
            line.kind = Line::Kind::Entry;
            line.name = UnescapedKey(key);
            line.value = Unquoted(Trimmed(said.substr(equals + 1)));
        }
    }
    // Moved last, because said and the views cut from it point into text.
    line.text = std::move(text);
    return line;
}

ConfigText ConfigText::Parse(std::string_view bytes)
{
    ConfigText config;
    std::size_t start = 0;
    // A final line break ends the last line and does not start an empty one: "a\nb" gives two
    // lines with lastLineEnds false, "a\n" gives one with it true. Bytes needs that flag to give
    // the same text back.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool ends = end != std::string_view::npos;
        if (!ends)
            end = bytes.size();
        config.lines.push_back(Read(std::string(bytes.substr(start, end - start))));
        if (config.lines.back().kind == Line::Kind::Senseless)
            ++config.senseless;
        config.lastLineEnds = ends;
        start = end + 1;
    }
    return config;
}

std::string ConfigText::Bytes() const
{
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bytes += lines[i].text;
        if (i + 1 < lines.size() || lastLineEnds)
            bytes += '\n';
    }
    return bytes;
}

std::vector<std::size_t> ConfigText::EntriesOf(std::string_view group) const
{
    std::vector<std::size_t> found;
    std::string_view current;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Kind::Group)
            current = lines[i].name;
        else if (current == group && lines[i].kind == Line::Kind::Entry)
            found.push_back(i);
    }
    return found;
}

std::vector<ConfigText::Entry> ConfigText::Entries(std::string_view group) const
{
    std::vector<Entry> entries;
    for (const std::size_t i : EntriesOf(group))
        entries.emplace_back(lines[i].name, lines[i].value);
    return entries;
}

void ConfigText::DropSenseless()
{
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const Line& line) { return line.kind == Line::Kind::Senseless; }),
                lines.end());
    senseless = 0;
}

void ConfigText::Set(std::string_view group, std::string_view key, std::string_view value)
{
    Line line;
    line.kind = Line::Kind::Entry;
    line.name = std::string(key);
    line.value = std::string(value);
    // The key is written without escapes, which is why callers must pass plain keys.
    line.text = line.name + "=" + QuotedConfigValue(value);

    // For both places lines.size() stands for not found.
    std::size_t same = lines.size();
    std::size_t last = lines.size(); // the group's last entry, or its header
    std::string_view current;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Kind::Group) {
            current = lines[i].name;
            // A header counts only while nothing of the group has been found. When the group
            // appears again with no entries, the new entry therefore still goes after the last
            // existing one.
            if (current == group && last == lines.size())
                last = i;
        } else if (current == group && lines[i].kind == Line::Kind::Entry) {
            if (lines[i].name == key && same == lines.size())
                same = i;
            last = i;
        }
    }
    // Only the first match is replaced; further lines with the same key stay as they are.
    if (same < lines.size()) {
        lines[same] = std::move(line);
        return;
    }
    if (last < lines.size()) {
        // With [g], a=1, a comment and [h], last is 1, so the new entry goes in at index 2, ahead
        // of the comment.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(line));
        return;
    }
    Line header;
    header.kind = Line::Kind::Group;
    header.name = std::string(group);
    header.text = "[" + header.name + "]";
    lines.push_back(std::move(header));
    lines.push_back(std::move(line));
    // The new last line gets a line break even if the old text ended without one; Bytes puts the
    // break between the old end and the header by itself.
    lastLineEnds = true;
}

void ConfigText::Remove(std::string_view group, std::string_view key)
{
    const std::vector<std::size_t> found = EntriesOf(group);
    // From back to front, since erasing shifts only later lines: with entries at 2 and 5, erasing
    // 5 first leaves 2 valid.
    for (auto at = found.rbegin(); at != found.rend(); ++at) {
        if (lines[*at].name == key)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
    }
}
