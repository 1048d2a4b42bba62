#include "net/datagram_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// SIO_UDP_CONNRESET: mstcpip.h with MSVC, mswsock.h with MinGW.
#include <mstcpip.h>
#include <mswsock.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>

namespace datagram_socket {

namespace {

using Clock = std::chrono::steady_clock;

// Thousands of cameras answer one broadcast within milliseconds, far more
// than the default buffer holds. The system may grant less.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

SOCKET Native(Handle socket)
{
    return static_cast<SOCKET>(socket);
}

// WSARecvMsg, the one receive that tells the arrival card, is no export of
// ws2_32 but the provider's, asked for on a socket; every UDP socket over
// IPv4 has the same one.
std::atomic<LPFN_WSARECVMSG> receiveMessage{nullptr};

std::mutex cardLock;

} // namespace

void Startup()
{
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
}

void Cleanup()
{
    ::WSACleanup();
}

Handle Create()
{
    const SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    return socket == INVALID_SOCKET ? Invalid : static_cast<Handle>(socket);
}

bool Configure(Handle socket)
{
    const BOOL on = TRUE;
    if (::setsockopt(Native(socket), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on),
                     sizeof on) != 0)
        return false;
    // Winsock has no flag for one send that must not wait, so no call on
    // the socket waits, and a receive waits for its datagram in select.
    u_long nonBlocking = 1;
    if (::ioctlsocket(Native(socket), FIONBIO, &nonBlocking) != 0)
        return false;
    ::setsockopt(Native(socket), SOL_SOCKET, SO_RCVBUF,
                 reinterpret_cast<const char*>(&ReceiveBufferBytes), sizeof ReceiveBufferBytes);
    // Winsock fails the next receive with WSAECONNRESET for every ICMP
    // port-unreachable, for instance from a typed-in address where nothing
    // listens; each failure costs a pause while cameras' answers queue up.
    BOOL reportReset = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(Native(socket), SIO_UDP_CONNRESET, &reportReset, sizeof reportReset, nullptr, 0,
               &returned, nullptr, nullptr);
    // Without these the card is unknown, and nothing is claimed of it.
    const DWORD pktinfo = 1;
    ::setsockopt(Native(socket), IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&pktinfo),
                 sizeof pktinfo);
    GUID id = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG found = nullptr;
    if (::WSAIoctl(Native(socket), SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &found,
                   sizeof found, &returned, nullptr, nullptr)
        == 0)
        receiveMessage = found;
    return true;
}

std::int32_t Send(Handle socket, const void* data, std::uint64_t length, std::uint32_t address,
                  std::uint16_t port, std::uint32_t via)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(address);
    // A datagram beyond int's range fails anyway, with WSAEMSGSIZE.
    const int count = length < INT_MAX ? static_cast<int>(length) : INT_MAX;
    const auto send = [&] {
        return ::sendto(Native(socket), static_cast<const char*>(data), count, 0,
                        reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
    };
    int sent = 0;
    int error = 0;
    if (via == 0) {
        sent = send();
        error = ::WSAGetLastError();
    } else {
        // The card to leave by, which the routes alone would not pick when
        // two cards share a subnet: the socket's outgoing card for this one
        // send (IP_UNICAST_IF, in network order; broadcasts follow it too).
        // An IP_PKTINFO on WSASendMsg would say it per send, but wine
        // ignores that one. Under the lock, so that two such sends cannot
        // swap cards; a send that names none may leave by either.
        std::lock_guard<std::mutex> guard(cardLock);
        const DWORD card = htonl(via);
        if (::setsockopt(Native(socket), IPPROTO_IP, IP_UNICAST_IF,
                         reinterpret_cast<const char*>(&card), sizeof card)
            != 0)
            return -::WSAGetLastError();
        sent = send();
        error = ::WSAGetLastError();
        const DWORD any = 0;
        ::setsockopt(Native(socket), IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&any),
                     sizeof any);
    }
    if (sent == SOCKET_ERROR)
        return -error;
    return sent == count && static_cast<std::uint64_t>(count) == length ? 0 : -1;
}

namespace {

Received ReceiveOne(Handle socket, std::uint8_t* buffer, std::size_t size,
                    std::chrono::milliseconds timeout)
{
    Received got;
    const Clock::time_point end = Clock::now() + timeout;
    // Read first and wait only when nothing is queued: in a burst of
    // answers each datagram then costs one call, not a select besides.
    for (bool waited = false;;) {
        sockaddr_in sender{};
        int received = SOCKET_ERROR;
        alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
        WSAMSG message{};
        if (const LPFN_WSARECVMSG receive = receiveMessage) {
            WSABUF bytes{static_cast<ULONG>(size), reinterpret_cast<char*>(buffer)};
            message.name = reinterpret_cast<sockaddr*>(&sender);
            message.namelen = sizeof sender;
            message.lpBuffers = &bytes;
            message.dwBufferCount = 1;
            message.Control = WSABUF{sizeof control, control};
            DWORD count = 0;
            if (receive(Native(socket), &message, &count, nullptr, nullptr) == 0)
                received = static_cast<int>(count);
        } else {
            int senderLength = sizeof sender;
            received = ::recvfrom(Native(socket), reinterpret_cast<char*>(buffer),
                                  static_cast<int>(size), 0, reinterpret_cast<sockaddr*>(&sender),
                                  &senderLength);
        }
        if (received != SOCKET_ERROR) {
            got.outcome = Received::Outcome::Datagram;
            got.count = static_cast<std::size_t>(received);
            got.sender = sender.sin_family == AF_INET ? ntohl(sender.sin_addr.s_addr) : 0;
            if (message.Control.buf != nullptr) {
                for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c != nullptr;
                     c = WSA_CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                        IN_PKTINFO card;
                        std::memcpy(&card, WSA_CMSG_DATA(c), sizeof card);
                        got.arrival = card.ipi_ifindex;
                    }
                }
            }
            return got;
        }
        const int error = ::WSAGetLastError();
        if (error == WSAESHUTDOWN || error == WSAENOTSOCK) {
            got.outcome = Received::Outcome::Closed;
            return got;
        }
        // A failure that the wait did not mend is a failed receive, as a
        // blocking one would have given (before the first send, WSAEINVAL).
        if (waited && error != WSAEWOULDBLOCK)
            return got;
        // Also after a wake that found no datagram, for what is left of the
        // time-out.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now());
        if (left.count() <= 0)
            return got;
        const long micros = static_cast<long>(left.count());
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(Native(socket), &readable);
        timeval wait{micros / 1000000, micros % 1000000};
        if (::select(0, &readable, nullptr, nullptr, &wait) == 0)
            return got;
        waited = true;
    }
}

} // namespace

// Winsock has no call that reads several datagrams.
std::size_t Receive(Handle socket, std::uint8_t* buffers, std::size_t size, Received* got,
                    std::size_t, std::chrono::milliseconds timeout)
{
    got[0] = ReceiveOne(socket, buffers, size, timeout);
    return got[0].outcome == Received::Outcome::Datagram ? 1 : 0;
}

std::uint16_t LocalPort(Handle socket)
{
    // An unbound socket fails with WSAEINVAL: no port yet.
    sockaddr_in local{};
    int length = sizeof local;
    if (::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&local), &length) != 0
        || local.sin_family != AF_INET)
        return 0;
    return ntohs(local.sin_port);
}

// A shutdown does not wake wine's select, so the socket first sends itself
// an empty datagram on loopback, which the endpoint reads as closing once
// the handle is gone. A socket with no port yet cannot be sent to; its
// receiver ends at its time-out.
void Wake(Handle socket)
{
    sockaddr_in self{};
    int length = sizeof self;
    if (::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&self), &length) == 0
        && self.sin_port != 0) {
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(Native(socket), "", 0, 0, reinterpret_cast<const sockaddr*>(&self), sizeof self);
    }
    ::shutdown(Native(socket), SD_BOTH);
}

void Release(Handle socket)
{
    ::closesocket(Native(socket));
}

} // namespace datagram_socket
