/*
 * Keeps how the latest requests went, for a report read by another thread. The sending thread
 * first names its typed entries, then tells each broadcast round and each typed request; Record
 * hands out a copy of the whole under the same lock. A typed entry has its latest result and,
 * apart from it, a failure of the current cycle, which Record prefers. Broadcast ends that
 * preference.
 */
#include "diagnosis/send_recorder.h"

#include "net/send_error.h"

#include <algorithm>

RequestResult ResultOf(std::int32_t sendResult)
{
    RequestResult result;
    result.tried = true;
    result.sent = sendResult == 0;
    if (!result.sent) {
        result.unreachable = SendNetworkUnreachable(sendResult);
        result.wouldBlock = IsWouldBlock(sendResult);
        // A full buffer gets fixed words; other failures take theirs from the error code.
        result.error = result.wouldBlock ? "would block" : SendErrorText(sendResult);
    }
    return result;
}

void SendRecorder::Broadcast(std::int32_t limited, const std::vector<CardSend>& cards)
{
    // The words are looked up before the lock.
    std::vector<CardRequest> requests;
    // The smaller of the two, so a long list of cards does not reserve more than will be kept.
    requests.reserve(std::min(cards.size(), MaxCards));
    for (const CardSend& sent : cards) {
        if (requests.size() == MaxCards)
            break;
        requests.push_back({sent.card.name, sent.card.address, sent.card.prefix,
                            sent.card.broadcast, ResultOf(sent.result)});
    }
    const RequestResult limitedResult = ResultOf(limited);
    // Counted from the results just made: a blocked limited broadcast and two blocked cards add 3
    // to the running total.
    std::uint64_t blocked = limitedResult.wouldBlock ? 1 : 0;
    for (const CardRequest& request : requests)
        blocked += request.result.wouldBlock ? 1 : 0;
    std::lock_guard<std::mutex> guard(lock);
    wouldBlock += blocked;
    // Named through this, as the parameters hide the members.
    this->limited = limitedResult;
    this->cards = std::move(requests);
    // Only the flag is cleared. The old failure stays stored but is not read until a new one
    // overwrites it.
    for (TypedState& state : typed)
        state.failedThisCycle = false;
}

// Builds the new list in the order given, moving over the state of entries already known so that
// their results survive a change to the others. A new entry starts untried, and one no longer
// named is dropped.
void SendRecorder::TypedEntries(const std::vector<std::string>& entries)
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<TypedState> kept;
    for (const std::string& entry : entries) {
        if (kept.size() == MaxTyped)
            break;
        auto found = std::find_if(typed.begin(), typed.end(), [&](const TypedState& state) {
            return state.latest.entry == entry;
        });
        if (found != typed.end())
            kept.push_back(std::move(*found));
        else
            kept.push_back(TypedState{{entry, 0, {}}, false, {}});
    }
    typed = std::move(kept);
}

void SendRecorder::Typed(const std::string& entry, std::uint32_t host, std::int32_t sendResult)
{
    const RequestResult result = ResultOf(sendResult);
    std::lock_guard<std::mutex> guard(lock);
    // Counted before the entry is looked up, so a blocked request adds to the total even when the
    // entry finds no room below.
    if (result.wouldBlock)
        ++wouldBlock;
    auto found = std::find_if(typed.begin(), typed.end(),
                              [&](const TypedState& state) { return state.latest.entry == entry; });
    if (found == typed.end()) {
        if (typed.size() >= MaxTyped)
            return;
        found = typed.insert(typed.end(), TypedState{{entry, host, {}}, false, {}});
    }
    // The first request says where the entry leads: a range's first host.
    if (!found->latest.result.tried)
        found->latest.host = host;
    // Say a range's third host fails and its fourth goes out: latest then says sent, while failure
    // keeps the third's error for Record to show.
    found->latest.result = result;
    if (!result.sent) {
        found->failedThisCycle = true;
        found->failure = result;
    }
}

// Overwrites the entry's latest result, but a failure noted earlier in the cycle still wins in
// Record. An entry not in the list is ignored, not added.
void SendRecorder::AskedByCard(const std::string& entry, const std::string& card,
                               std::int32_t sendResult)
{
    RequestResult result = ResultOf(sendResult);
    result.askedBy = card;
    std::lock_guard<std::mutex> guard(lock);
    auto found = std::find_if(typed.begin(), typed.end(),
                              [&](const TypedState& state) { return state.latest.entry == entry; });
    if (found != typed.end())
        found->latest.result = std::move(result);
}

SendRecord SendRecorder::Record() const
{
    // Held for the whole copy, so the broadcast results and the typed ones belong to the same
    // moment.
    std::lock_guard<std::mutex> guard(lock);
    SendRecord record{limited, cards, {}, wouldBlock};
    record.typed.reserve(typed.size());
    for (const TypedState& state : typed) {
        TypedRequest request = state.latest;
        // The result alone is replaced; entry and host stay as they are.
        if (state.failedThisCycle)
            request.result = state.failure;
        record.typed.push_back(std::move(request));
    }
    return record;
}
