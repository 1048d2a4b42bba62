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

} // namespace

std::string AddRequestTarget(RequestTargets& targets, std::string_view text)
{
    TypedEntry entry = targets.taken.Accept(text);
    switch (entry.kind) {
    case EntryKind::Address:
        AddOnce(targets.addresses, std::move(entry.address));
        break;
    case EntryKind::Range:
        AddOnce(targets.ranges, entry.range);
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
    for (const HostRange& range : targets.ranges)
        cycle.AddRange(range);
}
