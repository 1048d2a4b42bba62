/*
 * Counts what became of arriving datagrams and keeps a short list of the latest senders for each
 * reason. Plain answers touch atomics and take no lock; rejections, answers without an address and
 * the full spells share one mutex. Counts copies both kinds into a plain struct that can be read
 * without locking.
 */
#include "diagnosis/reception_recorder.h"

#include <algorithm>

// The array is declared ahead of the recorder with a literal 8. Count fills up to KeptSources
// places, so a larger limit would write past it.
static_assert(std::tuple_size_v<decltype(RejectionCounts::sources)>
                  == ReceptionRecorder::KeptSources,
              "one place for the number of kept sources");

const char* RejectionName(Verdict reason)
{
    switch (reason) {
    case Verdict::Empty:
        return "empty";
    case Verdict::NotJson:
        return "not JSON";
    case Verdict::NotAnObject:
        return "not an object";
    case Verdict::NoIp:
        return "no ip";
    case Verdict::RegistryFull:
        return "registry full";
    case Verdict::Taken:
    case Verdict::TakenWithoutIp:
        break;
    }
    return "";
}

std::uint64_t ReceptionCounts::Datagrams() const
{
    // noAddress is not added, being part of answers already: 5 answers, 2 of them without an
    // address, and 3 rejections make 8.
    std::uint64_t total = answers;
    for (const RejectionCounts& reason : rejected)
        total += reason.count;
    return total;
}

namespace {

// The caller holds the recorder's lock. With A, B, C kept and C sending again, C's count goes up,
// A and B move down, and the list reads C, A, B.
void Count(RejectionCounts& counts, std::uint32_t source)
{
    ++counts.count;

    SourceCount* const begin = counts.sources.data();
    SourceCount* const end = begin + counts.kept;
    SourceCount* found = std::find_if(begin, end,
                               [source](const SourceCount& kept) { return kept.address == source; });
    SourceCount moving{source, 0};
    if (found != end) {
        moving = *found;
    } else if (counts.kept < ReceptionRecorder::KeptSources) {
        ++counts.kept;
        // end was taken before kept grew, so it points at the newly opened place.
        found = end;
    } else {
        found = end - 1; // the oldest goes
    }
    ++moving.count;
    // Latest first: the ones before its place move one down.
    std::move_backward(begin, found, found + 1);
    *begin = moving;
}

} // namespace

void ReceptionRecorder::AnswerWithoutAddress(std::uint32_t source)
{
    // Counted as an answer first: Counts reads answers after copying noAddress, so it never shows
    // more of these than answers.
    Answer(source);
    std::lock_guard<std::mutex> guard(lock);
    Count(noAddress, source);
}

void ReceptionRecorder::Reject(Verdict reason, std::uint32_t source)
{
    // The verdict is used as an array index below, so one past the rejections must stop here.
    if (static_cast<std::size_t>(reason) >= RejectionCount)
        return;
    std::lock_guard<std::mutex> guard(lock);
    Count(rejected[static_cast<std::size_t>(reason)], source);
}

void ReceptionRecorder::ListFull(bool full, Clock::time_point at)
{
    std::lock_guard<std::mutex> guard(lock);
    const std::uint64_t refused = rejected[static_cast<std::size_t>(Verdict::RegistryFull)].count;
    // A repeated notice of the same state changes nothing, so a spell keeps its first start time.
    if (full && !fullSince) {
        fullSince = at;
        refusedBeforeSpell = refused;
    } else if (!full && fullSince) {
        ++spells.ended;
        spells.endedSeconds += std::chrono::duration<double>(at - *fullSince).count();
        fullSince.reset();
    }
}

ReceptionCounts ReceptionRecorder::Counts() const
{
    ReceptionCounts counts;
    {
        std::lock_guard<std::mutex> guard(lock);
        counts.rejected = rejected;
        counts.noAddress = noAddress;
        counts.full = spells;
        const std::uint64_t refused = counts.Of(Verdict::RegistryFull).count;
        // Refusals told of before a crossing (or with none) are the past's.
        counts.full.now = fullSince.has_value();
        // With 10 refused in all and 7 when this spell began, 3 belong to it and 7 to the past.
        counts.full.ignoredNow = fullSince ? refused - refusedBeforeSpell : 0;
        counts.full.ignoredEnded = refused - counts.full.ignoredNow;
    }
    counts.answers = answers.load(std::memory_order_relaxed);
    counts.ownAnswers = ownAnswers.load(std::memory_order_relaxed);
    return counts;
}
