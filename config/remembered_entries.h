#pragma once

#include "config/config_file.h"
#include "discovery/typed_entry.h"
#include "net/network_cards.h"

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The addresses and ranges typed into Detect Camera, this run's and the
// earlier runs' ones, kept in the configuration file: each entry taken is
// added to the file at once, and each removal taken out of it, as one
// change to the file as it is then, so that other windows' entries and
// whatever this program did not take stay in it. Whatever goes wrong with
// the file is told once, as one line, and the running list goes on.
class RememberedEntries {
public:
    using Tell = std::function<void(const std::string& line)>;
    using CardList = std::vector<NetworkCard> (*)();

    // An empty path keeps nothing. Tell defaults to standard error; cards
    // (whose subnet broadcasts no single address may be) to the system's.
    explicit RememberedEntries(wxString path, Tell tell = {}, CardList cards = &BroadcastCards);

    // Takes the entries of the file, each checked as typed text is, until
    // the limit of entries. Call once, before any Accept.
    void Load();
    // A range taken that a card's subnet asks has a note saying so.
    TypedEntry Accept(std::string_view text);
    std::optional<KeptEntry> Remove(std::size_t index);
    const std::vector<KeptEntry>& Kept() const { return entries.Kept(); }
    const wxString& Path() const { return file.Path(); }

private:
    void Save(const ConfigFile::Change& change);

    const ConfigFile file;
    const Tell tell;
    const CardList cards;
    TypedEntries entries;
    bool saveFailureTold = false;
};
