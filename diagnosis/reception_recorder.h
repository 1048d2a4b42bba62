#pragma once

#include "discovery/camera_response.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

// "empty", "not JSON", "not an object", "no ip", "registry full"; empty
// for the two answers.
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

// The spells in which the camera list was full, from the registry's
// crossings: the one under way, if any, and those that ended.
struct FullSpells {
    bool now = false;
    std::uint64_t ignoredNow = 0;   // answers refused in the spell under way
    std::uint64_t ended = 0;
    double endedSeconds = 0;        // their lengths added up
    std::uint64_t ignoredEnded = 0; // answers refused before they ended
};

struct ReceptionCounts {
    std::uint64_t answers = 0;
    std::uint64_t ownAnswers = 0; // of them, from 127.0.0.0/8: this computer
    RejectionCounts noAddress;    // of them, with an empty "ip"
    std::array<RejectionCounts, RejectionCount> rejected{};
    FullSpells full;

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

    using Clock = std::chrono::steady_clock;

    // The receive path's common case: atomic increments, no lock.
    void Answer(std::uint32_t source = 0)
    {
        answers.fetch_add(1, std::memory_order_relaxed);
        if ((source >> 24) == 127)
            ownAnswers.fetch_add(1, std::memory_order_relaxed);
    }
    // An answer whose "ip" was empty: filed, but no way to reach it.
    void AnswerWithoutAddress(std::uint32_t source);
    // reason: a verdict before Taken; the answers are left alone.
    void Reject(Verdict reason, std::uint32_t source);
    // An answer for the two Taken verdicts, else a rejection.
    void Note(Verdict verdict, std::uint32_t source)
    {
        if (verdict == Verdict::Taken)
            Answer(source);
        else if (verdict == Verdict::TakenWithoutIp)
            AnswerWithoutAddress(source);
        else
            Reject(verdict, source);
    }
    // The camera list's crossings, as the registry's notice tells them:
    // full (an answer refused for want of room) or with room again.
    void ListFull(bool full, Clock::time_point at = Clock::now());

    ReceptionCounts Counts() const;

private:
    std::atomic<std::uint64_t> answers{0};
    std::atomic<std::uint64_t> ownAnswers{0};
    mutable std::mutex lock; // guards the rest
    RejectionCounts noAddress;
    std::array<RejectionCounts, RejectionCount> rejected{};
    std::optional<Clock::time_point> fullSince;
    std::uint64_t refusedBeforeSpell = 0; // the full count when the spell began
    FullSpells spells;
};
