#include "core/typed_requests.h"

#include "core/request_cycle.h"

TypedRequests::TypedRequests(RememberedEntries& entries, RequestCycle& cycle)
    : entries(entries), cycle(cycle)
{
}

void TypedRequests::Load()
{
    entries.Load();
    for (const KeptEntry& kept : entries.Kept())
        Ask(kept.entry);
}

TypedEntry TypedRequests::Accept(std::string_view text)
{
    TypedEntry entry = entries.Accept(text);
    Ask(entry);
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

void TypedRequests::Ask(const TypedEntry& entry)
{
    if (entry.kind == EntryKind::Address)
        cycle.AddAddress(entry.address);
    else if (entry.kind == EntryKind::Range)
        cycle.AddRange(entry.range);
}
