#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text of the configuration file, INI-style as the toolkit's file
// configuration writes it, kept line by line as it was read: an edit
// rewrites only the lines it names, so every other group, key, comment
// and blank line comes back byte for byte. Plain C++, no file access.
//     ; a comment
//     [TypedAddresses]
//     1=10.1.5.20
class ConfigText {
public:
    using Entry = std::pair<std::string, std::string>; // key, value

    // Bytes as read (UTF-8; a leading byte order mark is kept).
    static ConfigText Parse(std::string_view bytes);
    std::string Bytes() const;

    // The entries of a group in the file's order, with their values
    // unquoted; a group written twice is one group.
    std::vector<Entry> Entries(std::string_view group) const;
    // Lines that are neither blank, a comment, a [group] nor a key=value.
    std::size_t SenselessLines() const { return senseless; }
    void DropSenseless();

    // Keys are plain: no '=', brackets, backslashes or spaces.
    // The first line of key in group takes the new value in its place;
    // without one the entry goes after the group's last line, and a
    // group not there yet goes at the end.
    void Set(std::string_view group, std::string_view key, std::string_view value);
    // Every line of key in group.
    void Remove(std::string_view group, std::string_view key);

private:
    struct Line {
        enum class Kind { Other, Group, Entry, Senseless };
        Kind kind = Kind::Other;
        std::string text; // as read, without the line break
        std::string name; // Group: its name; Entry: its key
        std::string value; // Entry: unquoted
    };
    static Line Read(std::string text);
    // The places of a group's entries; "" is the part before any [group].
    std::vector<std::size_t> EntriesOf(std::string_view group) const;

    std::vector<Line> lines;
    std::size_t senseless = 0;
    bool lastLineEnds = true;
};

// A value as the file writes it: quoted, with backslash escapes, only when
// it needs to be to come back the same.
std::string QuotedConfigValue(std::string_view value);
