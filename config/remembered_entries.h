#pragma once

#include "discovery/typed_entry.h"

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The addresses and ranges typed into Detect Camera, this run's and the
// earlier runs' ones, kept in the typed-address file: each entry taken is
// saved at once, and so is each removal. Whatever goes wrong with the file
// is told once, as one line, and the running list goes on as it is.
class RememberedEntries {
public:
    using Tell = std::function<void(const std::string& line)>;

    // An empty path keeps nothing. Tell defaults to standard error.
    explicit RememberedEntries(wxString path, Tell tell = {});

    // Takes the entries of the file, each checked as typed text is, until
    // the limit of entries. Call once, before any Accept.
    void Load();
    TypedEntry Accept(std::string_view text);
    std::optional<KeptEntry> Remove(std::size_t index);
    const std::vector<KeptEntry>& Kept() const { return entries.Kept(); }
    const wxString& Path() const { return path; }

private:
    void Save();

    const wxString path;
    const Tell tell;
    TypedEntries entries;
    bool saveFailureTold = false;
};
