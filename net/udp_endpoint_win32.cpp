#include "net/udp_endpoint_win32.h"

#include <ws2tcpip.h>
// SIO_UDP_CONNRESET: mstcpip.h with MSVC, mswsock.h with MinGW.
#include <mstcpip.h>
#include <mswsock.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t ReceiveBufferSize = 65536;
constexpr DWORD ReceiveTimeoutMs = 500;
constexpr DWORD RetryPauseMs = 100;
// Thousands of cameras answer one broadcast within milliseconds, far more
// than the default buffer holds. The system may grant less.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

// Open and Close of every endpoint run one at a time. The count says how
// many endpoints are open: Winsock is started for the first and cleaned up
// after the last.
std::mutex endpointLock;
int startupCount = 0;

} // namespace

UdpEndpointWin32::~UdpEndpointWin32()
{
    Close();
}

std::int32_t UdpEndpointWin32::Open(std::int32_t port, ReceiveHandler handler, void* context,
                                   EmptyDatagramNotice empty)
{
    std::lock_guard<std::mutex> guard(endpointLock);
    if (open)
        return 0;
    open = true;
    if (startupCount == 0) {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ++startupCount;

    socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    const BOOL on = TRUE;
    if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                     sizeof on) != 0)
        return -1;
    // Winsock has no flag for one send that must not wait, so no call on
    // the socket waits, and the receive waits for an answer in select,
    // with the time-out the receive option would have given.
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket, FIONBIO, &nonBlocking) != 0)
        return -1;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&ReceiveBufferBytes),
                 sizeof ReceiveBufferBytes);
    // Winsock fails the next recvfrom with WSAECONNRESET for every ICMP
    // port-unreachable, for instance from a typed-in address where nothing
    // listens; each failure costs a pause while cameras' answers queue up.
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(socket, SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0,
               &returned, nullptr, nullptr);

    this->port = port;
    this->handler = handler;
    this->context = context;
    this->empty = empty;
    receiveThread = ::CreateThread(nullptr, 0, &UdpEndpointWin32::ReceiveThread, this, 0, nullptr);
    if (receiveThread == nullptr)
        return -1;
    return 0;
}

void UdpEndpointWin32::Close()
{
    std::lock_guard<std::mutex> guard(endpointLock);
    if (!open)
        return;
    // The invalid value goes in before the shutdown wakes the receiver, so
    // a 0 that recvfrom then returns reads as "closing", not as an empty
    // datagram, and every later attempt fails with WSAENOTSOCK.
    const SOCKET kept = socket.exchange(INVALID_SOCKET);
    ::shutdown(kept, SD_BOTH);
    if (receiveThread != nullptr) {
        ::WaitForSingleObject(receiveThread, INFINITE);
        ::CloseHandle(receiveThread);
        receiveThread = nullptr;
    }
    if (kept != INVALID_SOCKET)
        ::closesocket(kept);
    if (--startupCount == 0)
        ::WSACleanup();
    open = false;
}

std::int32_t UdpEndpointWin32::Send(const void* data, std::uint64_t length, const char* address)
{
    if (address == nullptr)
        return SendTo(data, length, INADDR_BROADCAST);
    in_addr parsed{};
    if (::inet_pton(AF_INET, address, &parsed) != 1)
        return -1;
    return SendTo(data, length, ntohl(parsed.s_addr));
}

std::int32_t UdpEndpointWin32::SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                                     std::uint32_t via)
{
    if (length == 0)
        return 0;
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<u_short>(port));
    destination.sin_addr.s_addr = htonl(address);
    // A datagram beyond int's range fails anyway, with WSAEMSGSIZE.
    WSABUF bytes{length < INT_MAX ? static_cast<ULONG>(length) : static_cast<ULONG>(INT_MAX),
                 const_cast<char*>(static_cast<const char*>(data))};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&destination);
    message.namelen = sizeof destination;
    message.lpBuffers = &bytes;
    message.dwBufferCount = 1;
    // The card to leave by, which the routes alone would not pick when two
    // cards share a subnet.
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    if (via != 0) {
        message.Control = WSABUF{sizeof control, control};
        WSACMSGHDR* header = WSA_CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = WSA_CMSG_LEN(sizeof(IN_PKTINFO));
        IN_PKTINFO card{};
        card.ipi_ifindex = via;
        std::memcpy(WSA_CMSG_DATA(header), &card, sizeof card);
    }
    DWORD sent = 0;
    if (::WSASendMsg(socket, &message, 0, &sent, nullptr, nullptr) == SOCKET_ERROR)
        return -::WSAGetLastError();
    return sent == length ? 0 : -1;
}

std::uint16_t UdpEndpointWin32::LocalPort() const
{
    // An unbound socket fails with WSAEINVAL: no port yet.
    sockaddr_in local{};
    int length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0
        || local.sin_family != AF_INET)
        return 0;
    return ntohs(local.sin_port);
}

DWORD WINAPI UdpEndpointWin32::ReceiveThread(LPVOID endpoint)
{
    static_cast<UdpEndpointWin32*>(endpoint)->ReceiveLoop();
    return 0;
}

void UdpEndpointWin32::ReceiveLoop()
{
    std::vector<std::uint8_t> buffer(ReceiveBufferSize);
    for (;;) {
        sockaddr_in sender{};
        int senderLength = sizeof sender;
        const SOCKET handle = socket;
        // On a time-out nothing arrived; on an error recvfrom says which.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(handle, &readable);
        timeval wait{0, static_cast<long>(ReceiveTimeoutMs * 1000)};
        const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
        const int received = ready == 0 ? SOCKET_ERROR
                                        : ::recvfrom(handle, reinterpret_cast<char*>(buffer.data()),
                                                     static_cast<int>(buffer.size()), 0,
                                                     reinterpret_cast<sockaddr*>(&sender),
                                                     &senderLength);
        if (received == SOCKET_ERROR) {
            const int error = ready == 0 ? WSAETIMEDOUT : ::WSAGetLastError();
            if (error == WSAESHUTDOWN || error == WSAENOTSOCK)
                return;
            ::Sleep(RetryPauseMs);
            if (trace)
                trace(-1);
            continue;
        }
        if (received == 0 && socket == INVALID_SOCKET)
            return;
        if (trace)
            trace(received);
        const std::uint32_t from = sender.sin_family == AF_INET ? ntohl(sender.sin_addr.s_addr) : 0;
        // An empty datagram is no answer, and must not end discovery either.
        if (received > 0)
            handler(context, buffer.data(), static_cast<std::size_t>(received), from);
        else if (empty)
            empty(context, from);
    }
}
