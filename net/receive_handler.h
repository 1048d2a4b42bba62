#pragma once

#include <cstddef>
#include <cstdint>

// Called on the receive thread for each datagram that holds bytes, with
// its sender's IPv4 address in host byte order (0 when the system gave
// none) and the interface index of the card it arrived on (NetworkCard's
// index; 0 when the system cannot say). The bytes live in the receive
// buffer and are valid only during the call.
using ReceiveHandler = void (*)(void* context, const std::uint8_t* bytes, std::size_t count,
                                std::uint32_t sender, std::uint32_t arrival);

// Called on the receive thread, with the handler's context, for each empty
// datagram, which the handler never sees.
using EmptyDatagramNotice = void (*)(void* context, std::uint32_t sender);
