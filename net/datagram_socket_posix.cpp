#include "net/datagram_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace datagram_socket {

namespace {

using Clock = std::chrono::steady_clock;

// Thousands of cameras answer one broadcast within milliseconds; the
// default buffer holds a few hundred answers. The kernel caps the request
// at its own maximum.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

int Descriptor(Handle socket)
{
    return static_cast<int>(socket);
}

} // namespace

void Startup() {}

void Cleanup() {}

Handle Create()
{
    const int descriptor = ::socket(AF_INET, SOCK_DGRAM, 0);
    return descriptor < 0 ? Invalid : static_cast<Handle>(descriptor);
}

bool Configure(Handle socket)
{
    const int on = 1;
    if (::setsockopt(Descriptor(socket), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return false;
    ::setsockopt(Descriptor(socket), SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes,
                 sizeof ReceiveBufferBytes);
    // Without it the card is unknown, and nothing is claimed of it.
    ::setsockopt(Descriptor(socket), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    return true;
}

std::int32_t Send(Handle socket, const void* data, std::uint64_t length, std::uint32_t address,
                  std::uint16_t port, std::uint32_t via)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(port);
    destination.sin_addr.s_addr = htonl(address);
    iovec bytes{const_cast<void*>(data), static_cast<std::size_t>(length)};
    msghdr message{};
    message.msg_name = &destination;
    message.msg_namelen = sizeof destination;
    message.msg_iov = &bytes;
    message.msg_iovlen = 1;
    // The card to leave by, which the routes alone would not pick when two
    // cards share a subnet.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    if (via != 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo card{};
        card.ipi_ifindex = static_cast<int>(via);
        std::memcpy(CMSG_DATA(header), &card, sizeof card);
    }
    // A buffer full of datagrams for on-link hosts that never answer ARP
    // would hold the sending thread for seconds: such a send fails instead.
    const ssize_t sent = ::sendmsg(Descriptor(socket), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0)
        return -errno;
    return static_cast<std::uint64_t>(sent) == length ? 0 : -1;
}

std::size_t Receive(Handle socket, std::uint8_t* buffers, std::size_t size, Received* got,
                    std::size_t count, std::chrono::milliseconds timeout)
{
    count = std::clamp<std::size_t>(count, 1, MostReceived);
    mmsghdr messages[MostReceived];
    iovec bytes[MostReceived];
    sockaddr_in senders[MostReceived];
    struct Control {
        alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(in_pktinfo))];
    } controls[MostReceived];
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = {buffers + i * size, size};
        msghdr& message = messages[i].msg_hdr;
        message = {};
        message.msg_name = &senders[i];
        message.msg_iov = &bytes[i];
        message.msg_iovlen = 1;
        message.msg_control = controls[i].bytes;
    }
    got[0] = {};
    const Clock::time_point end = Clock::now() + timeout;
    // Read first and wait only when nothing is queued: in a burst of
    // answers one call then takes in many, with no poll besides.
    for (short seen = 0;;) {
        // Written back by every call, also for the slots it did not fill.
        for (std::size_t i = 0; i < count; ++i) {
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_controllen = sizeof controls[i].bytes;
        }
        const int received = ::recvmmsg(Descriptor(socket), messages,
                                        static_cast<unsigned int>(count), MSG_DONTWAIT, nullptr);
        if (received > 0) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(received); ++i) {
                msghdr& message = messages[i].msg_hdr;
                Received& one = got[i];
                one = {};
                one.outcome = Received::Outcome::Datagram;
                one.count = messages[i].msg_len;
                // The wake's empty read names no sender.
                if (message.msg_namelen >= sizeof senders[i] && senders[i].sin_family == AF_INET)
                    one.sender = ntohl(senders[i].sin_addr.s_addr);
                for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr;
                     c = CMSG_NXTHDR(&message, c)) {
                    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                        in_pktinfo card;
                        std::memcpy(&card, CMSG_DATA(c), sizeof card);
                        one.arrival = static_cast<std::uint32_t>(card.ipi_ifindex);
                    }
                }
            }
            return static_cast<std::size_t>(received);
        }
        // Shut down both ways by Wake, and every queued datagram read.
        if (errno == EBADF || errno == ENOTSOCK || (seen & POLLHUP) != 0) {
            got[0].outcome = Received::Outcome::Closed;
            return 0;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return 0;
        // Also after a wake that found no datagram (one with a bad
        // checksum), for what is left of the time-out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd ready{Descriptor(socket), POLLIN, 0};
        const int waited = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (waited == 0)
            return 0;
        if (waited > 0 && (ready.revents & POLLNVAL) != 0) {
            got[0].outcome = Received::Outcome::Closed;
            return 0;
        }
        seen = waited > 0 ? ready.revents : 0;
    }
}

std::uint16_t LocalPort(Handle socket)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(Descriptor(socket), reinterpret_cast<sockaddr*>(&local), &length) != 0
        || local.sin_family != AF_INET)
        return 0;
    return ntohs(local.sin_port);
}

// On an unconnected UDP socket shutdown fails with ENOTCONN, yet wakes
// the receiver's poll with POLLHUP.
void Wake(Handle socket)
{
    ::shutdown(Descriptor(socket), SHUT_RDWR);
}

void Release(Handle socket)
{
    ::close(Descriptor(socket));
}

} // namespace datagram_socket
