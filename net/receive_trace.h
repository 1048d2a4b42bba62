#pragma once

#include <cstdint>

// Called on the receive thread after every receive attempt with its result:
// the byte count (0 for an empty datagram), or -1 when nothing arrived.
// more: the line of another datagram of the same read follows at once,
// before either datagram's call.
using ReceiveTrace = void (*)(std::int32_t result, bool more);

// The window's trace: "recvfrom returned N" on standard output, a line an
// attempt, shown at once; the lines of one read go out together.
void PrintReceiveTrace(std::int32_t result, bool more = false);
