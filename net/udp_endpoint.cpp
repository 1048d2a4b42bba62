#include "net/udp_endpoint.h"

#include "net/ipv4_address.h"

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

namespace {

using datagram_socket::Received;

constexpr std::size_t ReceiveBufferSize = 65536;
// A flood of answers is taken in a few dozen to a call.
constexpr std::size_t ReceivedAtOnce = 32;
constexpr std::chrono::milliseconds ReceiveTimeout(500);
constexpr std::chrono::milliseconds RetryPause(100);
constexpr std::uint32_t LimitedBroadcast = 0xFFFFFFFFu;

// Open and Close of every endpoint run one at a time. The count says how
// many endpoints are open: the system's socket library is started for the
// first and cleaned up after the last.
std::mutex endpointLock;
int openCount = 0;

} // namespace

UdpEndpoint::~UdpEndpoint()
{
    Close();
}

std::int32_t UdpEndpoint::Open(std::int32_t port, ReceiveHandler handler, void* context,
                               EmptyDatagramNotice empty)
{
    std::lock_guard<std::mutex> guard(endpointLock);
    if (open)
        return 0;
    open = true;
    if (openCount++ == 0)
        datagram_socket::Startup();

    socket = datagram_socket::Create();
    if (socket == datagram_socket::Invalid || !datagram_socket::Configure(socket))
        return -1;
    this->port = port;
    this->handler = handler;
    this->context = context;
    this->empty = empty;
    try {
        receiveThread = std::thread(&UdpEndpoint::ReceiveLoop, this);
    } catch (const std::system_error&) {
        return -1;
    }
    return 0;
}

void UdpEndpoint::Close()
{
    std::lock_guard<std::mutex> guard(endpointLock);
    if (!open)
        return;
    // The invalid value goes in before the wake, so the empty receive that
    // the wake may give reads as "closing", not as an empty datagram, and
    // every later attempt ends the loop.
    const datagram_socket::Handle kept = socket.exchange(datagram_socket::Invalid);
    if (kept != datagram_socket::Invalid)
        datagram_socket::Wake(kept);
    if (receiveThread.joinable())
        receiveThread.join();
    if (kept != datagram_socket::Invalid)
        datagram_socket::Release(kept);
    if (--openCount == 0)
        datagram_socket::Cleanup();
    open = false;
}

std::int32_t UdpEndpoint::Send(const void* data, std::uint64_t length, const char* address)
{
    if (address == nullptr)
        return SendTo(data, length, LimitedBroadcast);
    const std::optional<std::uint32_t> parsed = ParseIpv4(address);
    if (!parsed)
        return -1;
    return SendTo(data, length, *parsed);
}

std::int32_t UdpEndpoint::SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                                 std::uint32_t via)
{
    if (length == 0)
        return 0;
    return datagram_socket::Send(socket, data, length, address, static_cast<std::uint16_t>(port),
                                 via);
}

std::uint16_t UdpEndpoint::LocalPort() const
{
    return datagram_socket::LocalPort(socket);
}

void UdpEndpoint::ReceiveLoop()
{
    // Left untouched until the system writes a datagram there, so a slot
    // costs memory only once a datagram of its size came.
    const std::unique_ptr<std::uint8_t[]> buffers(
        new std::uint8_t[ReceiveBufferSize * ReceivedAtOnce]);
    std::array<Received, ReceivedAtOnce> got;
    for (;;) {
        const datagram_socket::Handle handle = socket;
        if (handle == datagram_socket::Invalid)
            return;
        const std::size_t read = datagram_socket::Receive(handle, buffers.get(), ReceiveBufferSize,
                                                          got.data(), got.size(), ReceiveTimeout);
        if (read == 0) {
            if (got[0].outcome == Received::Outcome::Closed)
                return;
            std::this_thread::sleep_for(RetryPause);
            if (trace)
                trace(-1, false);
            continue;
        }
        for (std::size_t i = 0; i < read;) {
            if (got[i].count == 0) {
                // Maybe the wake that ends the loop, which has no line.
                if (socket == datagram_socket::Invalid)
                    return;
                if (trace)
                    trace(0, false);
                // An empty datagram is no answer, and must not end discovery either.
                if (empty)
                    empty(context, got[i].sender);
                ++i;
                continue;
            }
            // A run of answers: each line still comes before its call, and
            // the lines go out together.
            std::size_t end = i;
            while (end < read && got[end].count > 0)
                ++end;
            if (trace) {
                for (std::size_t j = i; j < end; ++j)
                    trace(static_cast<std::int32_t>(got[j].count), j + 1 < end);
            }
            for (; i < end; ++i)
                handler(context, buffers.get() + i * ReceiveBufferSize, got[i].count,
                        got[i].sender, got[i].arrival);
        }
    }
}
