#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Why a datagram that arrived was not taken as a camera's answer.
enum class Rejection { Empty, NotJson, NotAnObject, NoIp, RegistryFull };
inline constexpr std::size_t RejectionCount = 5;

// "empty", "not JSON", "not an object", "no ip", "registry full".
const char* RejectionName(Rejection reason);

// One sender among the latest of a reason, with the datagrams it sent for
// that reason since it last came into the kept few.
struct SourceCount {
    std::uint32_t address = 0; // IPv4, host byte order
    std::uint64_t count = 0;
};

struct RejectionCounts {
    std::uint64_t count = 0;
    // Latest first, each address once, at most ReceptionRecorder::KeptSources.
    std::size_t kept = 0;
    std::array<SourceCount, 8> sources{};
};

struct ReceptionCounts {
    std::uint64_t answers = 0;
    std::array<RejectionCounts, RejectionCount> rejected{};

    std::uint64_t Datagrams() const;
    const RejectionCounts& Of(Rejection reason) const
    {
        return rejected[static_cast<std::size_t>(reason)];
    }
};

// What arrived at the discovery socket: every datagram ends here once, as
// an answer or a rejection. Fixed memory whatever arrives: exact counts,
// and for each reason only its latest few senders. Any thread.
class ReceptionRecorder {
public:
    static constexpr std::size_t KeptSources = 8;

    // The receive path's common case: one atomic increment, no lock.
    void Answer() { answers.fetch_add(1, std::memory_order_relaxed); }
    void Reject(Rejection reason, std::uint32_t source);

    ReceptionCounts Counts() const;

private:
    std::atomic<std::uint64_t> answers{0};
    mutable std::mutex lock; // guards rejected
    std::array<RejectionCounts, RejectionCount> rejected{};
};
