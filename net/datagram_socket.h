#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// The system's calls on the endpoint's UDP socket, the same on every
// system: datagram_socket_posix.cpp makes them of POSIX sockets,
// datagram_socket_win32.cpp of Winsock. A handle is all the state; what
// the endpoint does with it is written once, in UdpEndpoint.
namespace datagram_socket {

// A descriptor or a SOCKET; the invalid value is -1 and INVALID_SOCKET alike.
using Handle = std::uintptr_t;
constexpr Handle Invalid = ~Handle{0};

// What the system needs before the first socket and after the last
// (Winsock's start and clean-up; nothing on POSIX).
void Startup();
void Cleanup();

// A new UDP socket, or Invalid.
Handle Create();
// Lets the socket broadcast, asks for a large receive buffer and for the
// card each datagram arrives on, and makes no send wait for room; false
// when an option the endpoint needs failed.
bool Configure(Handle socket);

// 0 when the whole datagram went out, the negated system error, or -1.
// address in host byte order; via: the interface index to leave by, or 0.
std::int32_t Send(Handle socket, const void* data, std::uint64_t length, std::uint32_t address,
                  std::uint16_t port, std::uint32_t via);

struct Received {
    enum class Outcome {
        Datagram, // count bytes, perhaps none, from sender
        Nothing,  // the wait ended without one, or the receive failed
        Closed,   // woken by Wake, or the handle is no socket any more
    };
    Outcome outcome = Outcome::Nothing;
    std::size_t count = 0;
    // In host byte order, 0 when the system gave none.
    std::uint32_t sender = 0;
    // The interface index of the card it came in on, 0 when unknown.
    std::uint32_t arrival = 0;
};

// The most datagrams one Receive reads.
constexpr std::size_t MostReceived = 64;

// Waits up to timeout for a datagram, then reads the datagrams queued, up
// to count (1 to MostReceived), in the order they came: datagram i into
// buffers + i * size, what came of it in got[i]. How many were read; none
// when got[0] tells Nothing or Closed. A Wake from another thread ends the
// wait where the system lets it (POSIX; not wine's select). Where the
// system has no call for several, one is read.
std::size_t Receive(Handle socket, std::uint8_t* buffers, std::size_t size, Received* got,
                    std::size_t count, std::chrono::milliseconds timeout);

// The socket's own port, 0 while it has none.
std::uint16_t LocalPort(Handle socket);

// Wakes a receiver waiting on the socket, where the system can.
void Wake(Handle socket);
void Release(Handle socket);

} // namespace datagram_socket
