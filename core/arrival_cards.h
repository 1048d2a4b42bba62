#pragma once

#include "net/network_cards.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

// The cards as the request cycle last read them, so that the receive
// thread names the card an answer came in on from the system's interface
// index without asking the system for every datagram.
class ArrivalCards {
public:
    // Each time the cycle reads the cards; the version grows only when
    // they differ from the last.
    void Set(const std::vector<NetworkCard>& read);
    // Receive thread: of the addresses of the card with that index, the
    // one whose subnet holds the sender, else its first; none for index 0
    // (the system could not say) or a card not in the list.
    std::optional<NetworkCard> Find(std::uint32_t index, std::uint32_t sender) const;
    std::vector<NetworkCard> Cards() const;
    std::uint64_t Version() const;

private:
    mutable std::mutex lock;
    std::vector<NetworkCard> cards;
    std::uint64_t version = 0;
};
