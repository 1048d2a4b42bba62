#include "find/request_targets.h"

#include <algorithm>

namespace {

// Four decimal parts of 0 to 255, no leading zeros, nothing else.
bool IsDottedIpv4(std::string_view text)
{
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        const std::string_view digits = text.substr(at, end - at);
        if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')
            || std::stoi(std::string(digits)) > 255)
            return false;
        ++parts;
        if (parts < 4) {
            if (end >= text.size() || text[end] != '.')
                return false;
            ++end;
        }
        at = end;
    }
    return at == text.size();
}

} // namespace

std::string AddRequestTarget(RequestTargets& targets, std::string_view text)
{
    if (!IsDottedIpv4(text))
        return "\"" + std::string(text) + "\" is no IPv4 address; give one like 10.1.5.20";
    std::string address(text);
    if (std::find(targets.addresses.begin(), targets.addresses.end(), address)
        == targets.addresses.end())
        targets.addresses.push_back(std::move(address));
    return std::string();
}
