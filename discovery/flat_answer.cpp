#include "discovery/flat_answer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

class Cursor {
public:
    Cursor(const char* bytes, std::size_t length) : at(bytes), end(bytes + length) {}

    // The parser skips every byte up to 32; the others fall to it.
    void SkipSpace()
    {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;
    }

    bool Take(char c)
    {
        if (at == end || *at != c)
            return false;
        ++at;
        return true;
    }

    bool At(char c) const { return at != end && *at == c; }

    // A string the parser copies byte for byte: no escape, and no zero byte
    // at which its text would end.
    bool PlainString(std::string_view& text)
    {
        if (!Take('"'))
            return false;
        const char* const begin = at;
        // Most texts are short and take one pass; a long one (a hostile
        // name) goes on in memchr's wide steps.
        const char* const near = begin + std::min<std::size_t>(end - begin, 32);
        const char* quote = begin;
        for (; quote != near && *quote != '"'; ++quote) {
            if (*quote == '\\' || *quote == '\0')
                return false;
        }
        if (quote == near) {
            const std::size_t left = static_cast<std::size_t>(end - near);
            quote = static_cast<const char*>(std::memchr(near, '"', left));
            if (quote == nullptr)
                return false;
            const std::size_t size = static_cast<std::size_t>(quote - near);
            if (std::memchr(near, '\\', size) != nullptr || std::memchr(near, '\0', size) != nullptr)
                return false;
        }
        text = std::string_view(begin, static_cast<std::size_t>(quote - begin));
        at = quote + 1;
        return true;
    }

    // true, false, null, or a whole number: what may follow one (a space,
    // a comma, a brace) also ends the parser's number, which runs on over
    // signs, exponents and points.
    bool PlainScalar()
    {
        for (const std::string_view word : {"true", "false", "null"}) {
            if (static_cast<std::size_t>(end - at) >= word.size()
                && std::memcmp(at, word.data(), word.size()) == 0) {
                at += word.size();
                return true;
            }
        }
        const char* const begin = at;
        Take('-');
        const char* const digits = at;
        while (at != end && *at >= '0' && *at <= '9')
            ++at;
        return at != digits && at - begin <= 20;
    }

private:
    const char* at;
    const char* const end;
};

// The parser's comparison of keys: byte by byte through tolower, of the
// locale in force.
bool SameKey(std::string_view key, std::string_view name)
{
    if (key.size() != name.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Equal bytes are equal in any case; tolower is a call each.
        if (key[i] != name[i]
            && std::tolower(static_cast<unsigned char>(key[i]))
                != std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

} // namespace

bool ReadFlatAnswer(const char* bytes, std::size_t length, AnswerMembers& members)
{
    struct Wanted {
        std::string_view key;
        std::optional<std::string_view>& text;
        bool seen = false;
    };
    Wanted wanted[] = {{"ip", members.ip},
                       {"Name", members.name},
                       {"Location", members.location},
                       {"serial", members.serial}};
    Cursor cursor(bytes, length);
    cursor.SkipSpace();
    if (!cursor.Take('{'))
        return false;
    cursor.SkipSpace();
    if (cursor.Take('}'))
        return true;
    do {
        cursor.SkipSpace();
        std::string_view key;
        if (!cursor.PlainString(key))
            return false;
        cursor.SkipSpace();
        if (!cursor.Take(':'))
            return false;
        cursor.SkipSpace();
        std::string_view value;
        const bool text = cursor.At('"');
        if (text ? !cursor.PlainString(value) : !cursor.PlainScalar())
            return false;
        for (Wanted& member : wanted) {
            if (member.seen || !SameKey(key, member.key))
                continue;
            member.seen = true;
            if (text)
                member.text = value;
        }
        cursor.SkipSpace();
    } while (cursor.Take(','));
    // What follows the object the parser ignores too.
    return cursor.Take('}');
}
