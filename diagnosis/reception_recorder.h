#pragma once

#include "discovery/camera_response.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// "empty", "not JSON", "not an object", "no ip", "registry full"; empty
// for Taken.
const char* RejectionName(Verdict reason);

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
    // reason: a verdict before Taken.
    const RejectionCounts& Of(Verdict reason) const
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
    // reason: a verdict before Taken; Taken is left alone.
    void Reject(Verdict reason, std::uint32_t source);
    // An answer for Taken, else a rejection.
    void Note(Verdict verdict, std::uint32_t source)
    {
        if (verdict == Verdict::Taken)
            Answer();
        else
            Reject(verdict, source);
    }

    ReceptionCounts Counts() const;

private:
    std::atomic<std::uint64_t> answers{0};
    mutable std::mutex lock; // guards rejected
    std::array<RejectionCounts, RejectionCount> rejected{};
};
