#pragma once

#include "config/remembered_entries.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

class RequestCycle;

// The entries typed into Detect Camera: kept between runs and asked by the
// request cycle, from the file's first read and from each entry taken
// until it is removed. Interface thread.
class TypedRequests {
public:
    // entries is read by Load; both must outlive this.
    TypedRequests(RememberedEntries& entries, RequestCycle& cycle);

    // Reads the file and asks its entries. Once, before any Accept.
    void Load();
    // Saved and asked when taken.
    TypedEntry Accept(std::string_view text);
    // Saved and no longer asked from the cycle's next tick on.
    std::optional<KeptEntry> Remove(std::size_t index);
    const std::vector<KeptEntry>& Kept() const { return entries.Kept(); }

private:
    // text: the entry as kept, which names a range in the report.
    void Ask(const TypedEntry& entry, const std::string& text);

    RememberedEntries& entries;
    RequestCycle& cycle;
};
