/*
 * Keeps two collaborators in step: what the remembered entries take or drop is passed on to the
 * request cycle. Load replays the kept entries into the cycle, Accept adds one and Remove
 * withdraws one, with Ask choosing the cycle's call by the entry's kind.
 */
#include "core/typed_requests.h"

#include "core/request_cycle.h"

namespace {

// A range's text as it was kept, the first time it was typed: what the
// report calls it.
std::string KeptRangeText(const std::vector<KeptEntry>& kept, const TypedEntry& entry)
{
    // The first equal range wins, so a range typed again in another spelling gets the text already
    // kept. An address matches nothing here and gives an empty string.
    for (const KeptEntry& k : kept) {
        if (entry.kind == EntryKind::Range && k.entry.kind == EntryKind::Range
            && k.entry.range == entry.range)
            return k.text;
    }
    return std::string();
}

} // namespace

TypedRequests::TypedRequests(RememberedEntries& entries, RequestCycle& cycle)
    : entries(entries), cycle(cycle)
{
}

void TypedRequests::Load()
{
    entries.Load();
    for (const KeptEntry& kept : entries.Kept())
        Ask(kept.entry, kept.text);
}

TypedEntry TypedRequests::Accept(std::string_view text)
{
    TypedEntry entry = entries.Accept(text);
    // The kept list is searched after entries.Accept, so it already reflects the entry just taken.
    Ask(entry, KeptRangeText(entries.Kept(), entry));
    return entry;
}

std::optional<KeptEntry> TypedRequests::Remove(std::size_t index)
{
    std::optional<KeptEntry> removed = entries.Remove(index);
    if (!removed)
        return removed;
    if (removed->entry.kind == EntryKind::Address)
        cycle.RemoveAddress(removed->entry.address);
    else if (removed->entry.kind == EntryKind::Range)
        cycle.RemoveRange(removed->entry.range);
    return removed;
}

void TypedRequests::Ask(const TypedEntry& entry, const std::string& text)
{
    // An entry of another kind asks nothing of the cycle.
    if (entry.kind == EntryKind::Address)
        cycle.AddAddress(entry.address);
    else if (entry.kind == EntryKind::Range)
        cycle.AddRange(entry.range, text);
}
