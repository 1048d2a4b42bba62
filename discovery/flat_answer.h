#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The members an answer is read by: for each key, the first member of that
// key in any case, and its text when that member is a string.
struct AnswerMembers {
    std::optional<std::string_view> ip;
    std::optional<std::string_view> name;
    std::optional<std::string_view> location;
    std::optional<std::string_view> serial;
};

// Reads the common answer without building a JSON tree: an object of
// members whose values are strings without escapes or zero bytes, true,
// false, null or whole numbers. False when the datagram is anything else
// or anything this reader cannot vouch for; the JSON parser then decides.
// Where it is true, the parser would have read the same members (its
// keys compared with tolower, as the parser does); the views point into
// bytes.
bool ReadFlatAnswer(const char* bytes, std::size_t length, AnswerMembers& members);
