#pragma once

#include <cstdint>

// Called on the receive thread after every receive attempt with its result:
// the byte count (0 for an empty datagram), or -1 when nothing arrived.
using ReceiveTrace = void (*)(std::int32_t result);

// The window's trace: "recvfrom returned N" on standard output, a line an
// attempt, shown at once.
void PrintReceiveTrace(std::int32_t result);
