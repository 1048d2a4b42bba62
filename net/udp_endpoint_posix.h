#pragma once

#include "net/receive_handler.h"
#include "net/receive_trace.h"

#include <atomic>
#include <cstdint>
#include <thread>

// The discovery socket on POSIX sockets: one unbound UDP socket that sends
// requests and a receive thread that hands each answer to the handler.
class UdpEndpointPosix {
public:
    // trace, when given, hears of every receive attempt.
    explicit UdpEndpointPosix(ReceiveTrace trace = nullptr) : trace(trace) {}
    UdpEndpointPosix(const UdpEndpointPosix&) = delete;
    UdpEndpointPosix& operator=(const UdpEndpointPosix&) = delete;
    ~UdpEndpointPosix();

    // 0 when open afterwards (a second Open keeps the first port, handler,
    // context and notice), -1 when an option or the thread failed; Close then
    // still releases the socket.
    std::int32_t Open(std::int32_t port, ReceiveHandler handler, void* context,
                      EmptyDatagramNotice empty = nullptr);
    // Returns once the receive thread has ended, within about 600 ms.
    void Close();
    // address: nullptr broadcasts to 255.255.255.255; anything else must be
    // dotted-decimal IPv4, or nothing is sent and the result is -1.
    // 0 when all bytes went out, -errno when a send failed.
    std::int32_t Send(const void* data, std::uint64_t length, const char* address);
    // The same to a numeric IPv4 address in host byte order, leaving by the
    // card of interface index via (0: the routes choose). Never waits: a
    // full send buffer gives -EWOULDBLOCK.
    std::int32_t SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                        std::uint32_t via = 0);
    // The socket's own port, where answers must come back: 0 until the
    // first send has made the system choose one, and once closed.
    std::uint16_t LocalPort() const;

private:
    static constexpr int InvalidSocket = -1;

    void ReceiveLoop();

    bool open = false;
    std::atomic<int> socket{InvalidSocket};
    std::thread receiveThread;
    std::int32_t port = 0;
    ReceiveHandler handler = nullptr;
    void* context = nullptr;
    EmptyDatagramNotice empty = nullptr;
    const ReceiveTrace trace;
};
