#pragma once

#include "discovery/send_report.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What became of one request.
struct RequestResult {
    bool tried = false;
    bool sent = false;
    bool unreachable = false; // failed for want of a route to the network
    bool wouldBlock = false;  // not made: the socket's buffer was full
    std::string error;        // the failure in words; empty unless it failed
    std::string askedBy;      // a card whose subnet broadcast asks it instead
};

// From an endpoint's result: 0, or a negated socket error.
RequestResult ResultOf(std::int32_t sendResult);

// A card's subnet broadcast; addresses in host byte order.
struct CardRequest {
    std::string name;
    std::uint32_t address = 0;
    int prefix = 0;
    std::uint32_t broadcast = 0;
    RequestResult result;
};

// An address or range the user typed. host is the address, or a range's
// first host, which says what card the requests leave by.
struct TypedRequest {
    std::string entry;
    std::uint32_t host = 0;
    RequestResult result;
};

struct SendRecord {
    RequestResult limited; // 255.255.255.255
    std::vector<CardRequest> cards;
    std::vector<TypedRequest> typed;
    std::uint64_t wouldBlock = 0; // requests not made since the start: buffer full
};

// The requests of the latest discovery cycle, told by the thread that sends
// them and read by any thread. Bounded: cards and typed entries past their
// limits are left out.
class SendRecorder final : public SendReport {
public:
    static constexpr std::size_t MaxCards = 64;
    static constexpr std::size_t MaxTyped = 64;

    // It replaces the last broadcast's record, so a card that went away is
    // gone from it. A new cycle begins for the typed entries.
    void Broadcast(std::int32_t limited, const std::vector<CardSend>& cards) override;
    // Keeps the record of these entries, in this order, and only these.
    void TypedEntries(const std::vector<std::string>& entries) override;
    // A failure stands until the next broadcast, though later requests of
    // the cycle (a range's other hosts, say) go out.
    void Typed(const std::string& entry, std::uint32_t host, std::int32_t result) override;
    // Stands until the next broadcast says otherwise.
    void AskedByCard(const std::string& entry, const std::string& card,
                     std::int32_t result) override;

    SendRecord Record() const;

private:
    struct TypedState {
        TypedRequest latest;
        bool failedThisCycle = false;
        RequestResult failure;
    };

    mutable std::mutex lock;
    RequestResult limited;
    std::vector<CardRequest> cards;
    std::vector<TypedState> typed;
    std::uint64_t wouldBlock = 0;
};
