#include "net/send_error.h"

#include <winsock2.h>

namespace {

struct Words {
    int error;
    const char* text;
};

// The errors sendto can give on a UDP socket, in the words Linux uses for
// the same failures, so a report reads alike on both systems.
constexpr Words Known[] = {
    {WSAEINTR, "Interrupted system call"},
    {WSAEACCES, "Permission denied"},
    {WSAEFAULT, "Bad address"},
    {WSAEINVAL, "Invalid argument"},
    {WSAEWOULDBLOCK, "Resource temporarily unavailable"},
    {WSAENOTSOCK, "Socket operation on non-socket"},
    {WSAEMSGSIZE, "Message too long"},
    {WSAEADDRNOTAVAIL, "Cannot assign requested address"},
    {WSAENETDOWN, "Network is down"},
    {WSAENETUNREACH, "Network is unreachable"},
    {WSAENETRESET, "Network dropped connection on reset"},
    {WSAECONNRESET, "Connection reset by peer"},
    {WSAENOBUFS, "No buffer space available"},
    {WSAESHUTDOWN, "Cannot send after transport endpoint shutdown"},
    {WSAEHOSTUNREACH, "No route to host"},
    {WSANOTINITIALISED, "Winsock is not started"},
};

} // namespace

std::string SendErrorText(std::int32_t result)
{
    if (result >= 0)
        return {};
    // -1: the endpoint refused the address, or sendto sent nothing.
    if (result == -1)
        return "not sent";
    for (const Words& words : Known) {
        if (words.error == -result)
            return words.text;
    }
    return "Winsock error " + std::to_string(-result);
}

bool SendNetworkUnreachable(std::int32_t result)
{
    return result == -WSAENETUNREACH;
}

bool IsWouldBlock(std::int32_t result)
{
    return result == -WSAEWOULDBLOCK;
}
