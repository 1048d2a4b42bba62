#include "config/remembered_entries.h"

#include "config/typed_address_file.h"

#include <cstdio>

namespace {

void TellOnStandardError(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::string FileName(const wxString& path)
{
    return std::string(path.utf8_str());
}

} // namespace

RememberedEntries::RememberedEntries(wxString path, Tell tell)
    : path(std::move(path)), tell(tell ? std::move(tell) : Tell(&TellOnStandardError))
{
}

void RememberedEntries::Load()
{
    TypedAddressFileRead read = ReadTypedAddressFile(path);
    std::size_t refused = 0;
    std::size_t unread = 0;
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        if (entries.Count() == MaxTypedEntries) {
            unread = read.entries.size() - i;
            break;
        }
        if (entries.Accept(read.entries[i]).kind == EntryKind::Refused)
            ++refused;
    }
    if (refused > 0)
        read.problems.push_back(std::to_string(refused)
                                + (refused == 1 ? " entry is" : " entries are")
                                + " no address or range to sweep");
    if (unread > 0)
        read.problems.push_back((unread == 1 ? std::string("the entry") :
                                               "the " + std::to_string(unread) + " entries")
                                + " past the " + std::to_string(MaxTypedEntries) + "th "
                                + (unread == 1 ? "was" : "were") + " not read");
    if (read.problems.empty())
        return;
    std::string line = "typed addresses: " + FileName(path) + ":";
    for (std::size_t i = 0; i < read.problems.size(); ++i)
        line += (i == 0 ? " " : "; ") + read.problems[i];
    line += "; going on with " + std::to_string(entries.Count()) + " of them";
    tell(line);
}

TypedEntry RememberedEntries::Accept(std::string_view text)
{
    const std::size_t before = entries.Count();
    TypedEntry entry = entries.Accept(text);
    if (entries.Count() != before)
        Save();
    return entry;
}

std::optional<KeptEntry> RememberedEntries::Remove(std::size_t index)
{
    std::optional<KeptEntry> removed = entries.Remove(index);
    if (removed)
        Save();
    return removed;
}

void RememberedEntries::Save()
{
    if (path.empty())
        return;
    std::vector<std::string> texts;
    for (const KeptEntry& kept : entries.Kept())
        texts.push_back(kept.text);
    const std::string problem = WriteTypedAddressFile(path, texts);
    if (problem.empty() || saveFailureTold)
        return;
    saveFailureTold = true;
    tell("typed addresses: " + FileName(path) + " not saved: " + problem
         + "; the list holds until the program ends");
}
