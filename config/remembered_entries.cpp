/*
 * Keeps the list of typed addresses in memory and in step with one group of the configuration
 * file. Load fills the list from the file without writing to it; Accept and Remove change the list
 * first and then pass Save an edit for just that entry, so entries other programs added are left
 * alone. Problems are put into one line of text and handed to tell. The network cards are asked
 * for anew at each check.
 */
#include "config/remembered_entries.h"

#include "config/typed_address_file.h"

#include <wx/filename.h>

#include <cstdio>

namespace {

void TellOnStandardError(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::string Name(const wxString& path)
{
    return std::string(path.utf8_str());
}

std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + (count == 1 ? one : many);
}

} // namespace

// Without a tell function, messages go to standard error. Without a card list, entries are checked
// against an empty set of cards.
RememberedEntries::RememberedEntries(wxString path, Tell tell, CardList cards)
    : file(std::move(path)),
      tell(tell ? std::move(tell) : Tell(&TellOnStandardError)),
      cards(cards)
{
}

void RememberedEntries::Load()
{
    ConfigRead read = file.Read();
    if (read.folder) {
        // Each save would fail for the same reason, so this message stands for those as well.
        saveFailureTold = true;
        tell("typed addresses: " + Name(Path())
             + " is a folder, not a file: nothing typed is kept until it is moved away");
        return;
    }
    const TypedAddressValues stored = ReadTypedAddressValues(read.text.Entries(TypedAddressGroup));
    const std::vector<NetworkCard> own = cards ? cards() : std::vector<NetworkCard>();
    // Starts with what the reader of the group has already set aside, so both kinds are told as
    // one number.
    std::size_t refused = stored.unnumbered;
    std::size_t unread = 0;
    for (const std::string& value : stored.values) {
        // Stored values go through the same parsing and check as typed ones, as the file can be
        // edited by hand. Only addresses and ranges pass; a good value beyond the limit is counted
        // apart, since nothing is wrong with it.
        const TypedEntry entry = CheckedAsCameraAddress(ParseTypedEntry(value), own);
        if (entry.kind != EntryKind::Address && entry.kind != EntryKind::Range)
            ++refused;
        else if (entries.Count() == MaxTypedEntries)
            ++unread;
        else
            entries.Accept(value);
    }
    if (refused > 0)
        read.problems.push_back(Counted(refused, " entry is", " entries are")
                                + " no address or range to sweep");
    if (unread > 0)
        read.problems.push_back((unread == 1 ? std::string("the entry") :
                                               "the " + std::to_string(unread) + " entries")
                                + " past the " + std::to_string(MaxTypedEntries) + "th "
                                + (unread == 1 ? "was" : "were") + " not read");
    if (read.problems.empty())
        return;
    std::string line = "typed addresses: " + Name(Path()) + ":";
    for (std::size_t i = 0; i < read.problems.size(); ++i)
        line += (i == 0 ? " " : "; ") + read.problems[i];
    line += "; going on with " + std::to_string(entries.Count()) + " of them";
    if (refused + unread > 0)
        line += "; the file keeps " + std::string(refused + unread == 1 ? "it" : "them")
                + " as written";
    if (read.damaged)
        line += "; the first change saved keeps the file as it is in "
                + Name(wxFileName(DamagedConfigPath(ConfigFileTarget(Path()))).GetFullName());
    tell(line);
}

TypedEntry RememberedEntries::Accept(std::string_view text)
{
    const std::vector<NetworkCard> own = cards ? cards() : std::vector<NetworkCard>();
    TypedEntry checked = CheckedAsCameraAddress(ParseTypedEntry(text), own);
    if (checked.kind == EntryKind::Refused)
        return checked;
    // The count tells whether the list really grew. When it did not, the file is neither locked
    // nor written.
    const std::size_t before = entries.Count();
    TypedEntry entry = entries.Accept(text);
    if (entries.Count() != before) {
        const std::string taken = entries.Kept().back().text;
        Save([&taken](ConfigGroup& group) { AddTypedAddress(group, taken); });
    }
    if (entry.kind == EntryKind::Range)
        entry.note = CardSubnetNote(text, entry.range, own);
    return entry;
}

std::optional<KeptEntry> RememberedEntries::Remove(std::size_t index)
{
    // An empty result means nothing was taken from the list, and the file is left alone too.
    std::optional<KeptEntry> removed = entries.Remove(index);
    if (removed)
        Save([&removed](ConfigGroup& group) { RemoveTypedAddress(group, removed->entry); });
    return removed;
}

void RememberedEntries::Save(const ConfigFile::Change& change)
{
    const ConfigChange saved = file.Apply(TypedAddressGroup, change);
    if (!saved.keptAs.empty())
        tell("typed addresses: " + Name(Path()) + " could not be read whole; kept as "
             + Name(saved.keptAs) + " before the change was saved");
    // Only the first failure is told, so a file that cannot be written does not bring a message
    // with every change. The list in memory already has the change either way.
    if (saved.problem.empty() || saveFailureTold)
        return;
    saveFailureTold = true;
    const std::string what =
        Path().empty() ? std::string("typed addresses") : "typed addresses: " + Name(Path());
    tell(what + " not saved: " + saved.problem + "; the list holds until the program ends");
}
