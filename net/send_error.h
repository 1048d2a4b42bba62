#pragma once

#include <cstdint>
#include <string>

// The result of a send as the endpoints give it (0, or a negated socket
// error), in words a user can read: empty for 0, else the system's words,
// such as "Network is unreachable", the same on every system.
std::string SendErrorText(std::int32_t result);

// The send failed because no route leads to the destination's network.
bool SendNetworkUnreachable(std::int32_t result);

// The send was not made because the socket's buffer is full, for instance
// of datagrams waiting for on-link hosts that do not answer ARP; the thread
// does not wait for room.
bool IsWouldBlock(std::int32_t result);
