#pragma once

#include "net/network_cards.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct AddressSlot {
    std::string address; // empty: the slot is free
    std::int64_t lastSeen = -1;
    // The card the address's latest answer arrived on; none when the
    // system could not say.
    std::optional<NetworkCard> card;
    // The registry's count of answers when the address came to the slot,
    // and at its latest answer there; 0 while none: an order of answers
    // that no clock can blur.
    std::uint64_t heldSince = 0;
    std::uint64_t answered = 0;
};

using AddressSlots = std::array<AddressSlot, 2>;

// One camera as the registry knows it. No lock of its own: every caller
// holds the registry lock.
struct CameraRecord {
    std::string name;
    AddressSlots slots;
    std::string location;
    std::int32_t tileId = -1;
    std::uint64_t firstSeen = 0; // the registry's count of cameras when this one came

    // True when the address is held already (its time is not refreshed) or
    // was stored in a free slot; false when both slots hold other addresses.
    bool HasAddress(const std::string& address) const;
    bool AddAddress(const std::string& address);
    bool RemoveAddress(const std::string& address);
    void TouchAddress(const std::string& address);
    // The card the address's latest answer came in on; true when that
    // changed which card it is.
    bool SetCard(const std::string& address, const NetworkCard* card);
    // The address answered as the registry's answer number order.
    void Answered(const std::string& address, std::uint64_t order);
};
