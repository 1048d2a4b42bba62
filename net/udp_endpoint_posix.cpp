#include "net/udp_endpoint_posix.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t ReceiveBufferSize = 65536;
constexpr int ReceiveTimeoutMs = 500;
// Thousands of cameras answer one broadcast within milliseconds; the
// default buffer holds a few hundred answers. The kernel caps the request
// at its own maximum.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;
constexpr auto RetryPause = std::chrono::milliseconds(100);

// Open and Close of every endpoint run one at a time. POSIX sockets need
// no library start-up, but the count still says how many endpoints are
// open, as it does where one is needed.
std::mutex endpointLock;
int startupCount = 0;

} // namespace

UdpEndpointPosix::~UdpEndpointPosix()
{
    Close();
}

std::int32_t UdpEndpointPosix::Open(std::int32_t port, ReceiveHandler handler, void* context,
                                   EmptyDatagramNotice empty)
{
    std::lock_guard<std::mutex> guard(endpointLock);
    if (open)
        return 0;
    open = true;
    ++startupCount;

    socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        return -1;
    const timeval timeout{0, ReceiveTimeoutMs * 1000};
    if (::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0)
        return -1;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &ReceiveBufferBytes, sizeof ReceiveBufferBytes);

    this->port = port;
    this->handler = handler;
    this->context = context;
    this->empty = empty;
    try {
        receiveThread = std::thread(&UdpEndpointPosix::ReceiveLoop, this);
    } catch (const std::system_error&) {
        return -1;
    }
    return 0;
}

void UdpEndpointPosix::Close()
{
    std::lock_guard<std::mutex> guard(endpointLock);
    if (!open)
        return;
    // The invalid value goes in before the shutdown wakes the receiver, so
    // the 0 that recvfrom then returns reads as "closing", not as an empty
    // datagram, and every later attempt fails on the invalid handle.
    const int kept = socket.exchange(InvalidSocket);
    ::shutdown(kept, SHUT_RDWR);
    if (receiveThread.joinable())
        receiveThread.join();
    if (kept != InvalidSocket)
        ::close(kept);
    --startupCount;
    open = false;
}

std::int32_t UdpEndpointPosix::Send(const void* data, std::uint64_t length, const char* address)
{
    if (address == nullptr)
        return SendTo(data, length, INADDR_BROADCAST);
    in_addr parsed{};
    if (::inet_pton(AF_INET, address, &parsed) != 1)
        return -1;
    return SendTo(data, length, ntohl(parsed.s_addr));
}

std::int32_t UdpEndpointPosix::SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                                     std::uint32_t via)
{
    if (length == 0)
        return 0;
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<std::uint16_t>(port));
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
    const ssize_t sent = ::sendmsg(socket, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0)
        return -errno;
    return static_cast<std::uint64_t>(sent) == length ? 0 : -1;
}

std::uint16_t UdpEndpointPosix::LocalPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0
        || local.sin_family != AF_INET)
        return 0;
    return ntohs(local.sin_port);
}

void UdpEndpointPosix::ReceiveLoop()
{
    std::vector<std::uint8_t> buffer(ReceiveBufferSize);
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const int handle = socket;
        const ssize_t received = ::recvfrom(handle, buffer.data(), buffer.size(), 0,
                                            reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (received < 0) {
            if (errno == EBADF || errno == ENOTSOCK)
                return;
            std::this_thread::sleep_for(RetryPause);
            if (trace)
                trace(-1);
            continue;
        }
        if (received == 0 && socket == InvalidSocket)
            return;
        if (trace)
            trace(static_cast<std::int32_t>(received));
        const std::uint32_t from = sender.sin_family == AF_INET ? ntohl(sender.sin_addr.s_addr) : 0;
        // An empty datagram is no answer, and must not end discovery either.
        if (received > 0)
            handler(context, buffer.data(), static_cast<std::size_t>(received), from);
        else if (empty)
            empty(context, from);
    }
}
