#pragma once

#include "net/datagram_socket.h"
#include "net/receive_handler.h"
#include "net/receive_trace.h"

#include <atomic>
#include <cstdint>
#include <thread>

// The discovery socket: one unbound UDP socket that sends requests and a
// receive thread that hands each answer to the handler. The same on every
// system; datagram_socket holds the system's calls.
class UdpEndpoint {
public:
    // trace, when given, hears of every receive attempt.
    explicit UdpEndpoint(ReceiveTrace trace = nullptr) : trace(trace) {}
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;
    ~UdpEndpoint();

    // 0 when open afterwards (a second Open keeps the first port, handler,
    // context and notice), -1 when the socket, an option or the thread
    // failed; Close then still releases what was taken.
    std::int32_t Open(std::int32_t port, ReceiveHandler handler, void* context,
                      EmptyDatagramNotice empty = nullptr);
    // Returns once the receive thread has ended, within about 600 ms.
    void Close();
    // address: nullptr broadcasts to 255.255.255.255; anything else must be
    // dotted-decimal IPv4, or nothing is sent and the result is -1.
    // 0 when all bytes went out (or there were none), the negated system
    // error (errno, WSAGetLastError()) when the send failed.
    std::int32_t Send(const void* data, std::uint64_t length, const char* address);
    // The same to a numeric IPv4 address in host byte order, leaving by the
    // card of interface index via (0: the routes choose). Never waits: a
    // full send buffer gives the negated EWOULDBLOCK (IsWouldBlock).
    std::int32_t SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                        std::uint32_t via = 0);
    // The socket's own port, where answers must come back: 0 until the
    // first send has made the system choose one, and once closed.
    std::uint16_t LocalPort() const;

private:
    void ReceiveLoop();

    bool open = false;
    std::atomic<datagram_socket::Handle> socket{datagram_socket::Invalid};
    std::thread receiveThread;
    std::int32_t port = 0;
    ReceiveHandler handler = nullptr;
    void* context = nullptr;
    EmptyDatagramNotice empty = nullptr;
    const ReceiveTrace trace;
};
