/*
 * The program counts an entry as its own only when the key passes Number, a test that all three
 * functions share. Reading returns the values in number order. Adding and removing compare entries
 * by the hosts they parse to, not by their text, and leave unnumbered keys alone.
 */
#include "config/typed_address_file.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

std::optional<unsigned long> Number(const std::string& key)
{
    // Nine digits at most keep std::stoul in range even where unsigned long has 32 bits, and
    // refusing a leading zero leaves each number one spelling.
    if (key.empty() || key.size() > 9 || key.front() == '0'
        || key.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoul(key);
}

} // namespace

TypedAddressValues ReadTypedAddressValues(const std::vector<ConfigText::Entry>& group)
{
    TypedAddressValues read;
    std::vector<std::pair<unsigned long, std::string>> numbered;
    for (const auto& [key, value] : group) {
        if (const std::optional<unsigned long> number = Number(key))
            numbered.emplace_back(*number, value);
        else
            ++read.unnumbered;
    }
    // A number written twice counts once, as the toolkit read it: the last.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < numbered.size(); ++i) {
        // The stable sort keeps equal numbers in file order, so 2=a, 1=b, 2=c gives b, c.
        if (i + 1 < numbered.size() && numbered[i + 1].first == numbered[i].first)
            continue;
        read.values.push_back(std::move(numbered[i].second));
    }
    return read;
}

void AddTypedAddress(ConfigGroup& group, const std::string& text)
{
    const TypedEntry entry = ParseTypedEntry(text);
    // Stays 0 without numbered entries, so the first key is 1; keys 1 and 5 lead to 6, leaving the
    // gap.
    unsigned long last = 0;
    for (const auto& [key, value] : group.Entries()) {
        const std::optional<unsigned long> number = Number(key);
        if (!number)
            continue;
        if (SameHosts(ParseTypedEntry(value), entry))
            return;
        last = std::max(last, *number);
    }
    group.Set(std::to_string(last + 1), text);
}

void RemoveTypedAddress(ConfigGroup& group, const TypedEntry& entry)
{
    for (const auto& [key, value] : group.Entries()) {
        if (Number(key) && SameHosts(ParseTypedEntry(value), entry))
            group.Remove(key);
    }
}
