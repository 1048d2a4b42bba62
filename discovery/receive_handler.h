#pragma once

#include <cstddef>
#include <cstdint>

// Called on the receive thread for each datagram. The bytes live in the
// receive buffer and are valid only during the call.
using ReceiveHandler = void (*)(void* context, const std::uint8_t* bytes, std::size_t count);
