#pragma once

#include "discovery/card_broadcasts.h"

#include <cstdint>
#include <string>
#include <vector>

// What a sender of requests tells of them, on its own thread, between its
// sends: it must be quick.
class SendReport {
public:
    // One broadcast: 255.255.255.255 and then every card's subnet, as
    // CardBroadcasts::Send gives them.
    virtual void Broadcast(std::int32_t limited, const std::vector<CardSend>& cards) = 0;
    // A request to an entry the user typed: an address, or one host of a
    // range, under the range's text.
    virtual void Typed(const std::string& entry, std::uint32_t host, std::int32_t result) = 0;

protected:
    ~SendReport() = default;
};
