#include "net/send_error.h"

#include <cerrno>
#include <cstring>

namespace {

// strerror_r comes in two kinds, the GNU one returning the text, the XSI
// one filling the buffer; the overload that compiles says which.
[[maybe_unused]] const char* Chosen(const char* text, const char*)
{
    return text;
}

[[maybe_unused]] const char* Chosen(int failed, const char* buffer)
{
    return failed == 0 ? buffer : nullptr;
}

} // namespace

std::string SendErrorText(std::int32_t result)
{
    if (result >= 0)
        return {};
    // -1 is also what an address that does not parse gives; the thread
    // sends only to addresses parsed already, so here it is EPERM, which a
    // firewall's refusal gives.
    char buffer[128] = {};
    const char* text = Chosen(::strerror_r(-result, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0')
        return "error " + std::to_string(-result);
    return text;
}

bool SendNetworkUnreachable(std::int32_t result)
{
    return result == -ENETUNREACH;
}

bool IsWouldBlock(std::int32_t result)
{
    return result == -EWOULDBLOCK || result == -EAGAIN;
}
