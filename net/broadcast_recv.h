#pragma once

#include "net/receive_handler.h"

#include <wx/string.h>

#include <cstdint>

// The discovery socket: sends requests and hands every answer to a handler
// on a receive thread of its own.
class BroadcastRecv {
public:
    virtual ~BroadcastRecv() = default;

    // port is the destination of every send, not a local port. 0 when open
    // afterwards (also when open already), -1 on failure. empty, when
    // given, hears of the empty datagrams, with the handler's context.
    virtual std::int32_t Open(std::int32_t port, ReceiveHandler handler, void* context,
                              EmptyDatagramNotice empty = nullptr) = 0;
    // Joins the receive thread.
    virtual void Close() = 0;
    // An empty address broadcasts to 255.255.255.255. 0 when all bytes went
    // out, the negated socket error, or -1 when nothing could be sent.
    virtual std::int32_t Send(const void* data, std::uint64_t length, wxString address) = 0;
    // The same to a numeric IPv4 address in host byte order, for the cards'
    // broadcasts and the hosts of typed ranges, which need no text. via is
    // the interface index of the card to leave by (NetworkCard::index), 0
    // to let the system choose by its routes. A send that would block is
    // not waited for: it fails at once (IsWouldBlock).
    // Overriders take no default of their own.
    virtual std::int32_t SendTo(const void* data, std::uint64_t length, std::uint32_t address,
                                std::uint32_t via = 0) = 0;
    // The socket's own port, where answers come back; 0 until the first
    // send, and once closed.
    virtual std::uint16_t LocalPort() const = 0;
};
