/*
 * Collects the typed targets and later hands them to the request cycle. Each text goes through the
 * TypedEntries first, which tells an address, a range, nothing or a refusal; addresses and ranges
 * are then kept once each, in the order they came. ranges and rangeTexts grow together, so that
 * one index serves both.
 */
#include "find/request_targets.h"

#include "core/request_cycle.h"

#include <algorithm>

namespace {

template <class T>
void AddOnce(std::vector<T>& list, T item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(std::move(item));
}

// The kept entry's text: the reports name a range as the user wrote it.
std::string TypedText(const TypedEntries& taken, const HostRange& range)
{
    for (const KeptEntry& kept : taken.Kept()) {
        // The kind is checked first, so range is compared only for entries that are ranges; the
        // first match gives the text.
        if (kept.entry.kind == EntryKind::Range && kept.entry.range == range)
            return kept.text;
    }
    return std::string();
}

} // namespace

std::string AddRequestTarget(RequestTargets& targets, std::string_view text)
{
    TypedEntry entry = targets.taken.Accept(text);
    switch (entry.kind) {
    case EntryKind::Address:
        AddOnce(targets.addresses, std::move(entry.address));
        break;
    case EntryKind::Range:
        if (std::find(targets.ranges.begin(), targets.ranges.end(), entry.range)
            == targets.ranges.end()) {
            targets.ranges.push_back(entry.range);
            targets.rangeTexts.push_back(TypedText(targets.taken, entry.range));
        }
        break;
    case EntryKind::Refused:
        return entry.refusal;
    case EntryKind::Nothing:
        break;
    }
    return std::string();
}

void AskTargets(RequestCycle& cycle, const RequestTargets& targets)
{
    for (const std::string& address : targets.addresses)
        cycle.AddAddress(address);
    // A range with no text at its index goes out with an empty one instead of a read past the end.
    for (std::size_t i = 0; i < targets.ranges.size(); ++i)
        cycle.AddRange(targets.ranges[i], i < targets.rangeTexts.size() ? targets.rangeTexts[i] : "");
}
