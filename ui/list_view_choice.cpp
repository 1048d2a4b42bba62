/*
 * Reads and writes the list view choice as one configuration entry, through a group and key name
 * that both functions share.
 */
#include "ui/list_view_choice.h"

namespace {
constexpr char Group[] = "View";
constexpr char Key[] = "List";
} // namespace

ListView KeptListView(const ConfigFile& file)
{
    ListView view = ListView::Tiles;
    // The loop runs to the end, so of repeated List entries the last wins.
    for (const auto& [key, value] : file.Read().text.Entries(Group)) {
        if (key == Key)
            view = value == "Table" ? ListView::Table : ListView::Tiles;
    }
    return view;
}

std::string KeepListView(const ConfigFile& file, ListView view)
{
    return file
        .Apply(Group,
               [view](ConfigGroup& group) {
                   group.Set(Key, view == ListView::Table ? "Table" : "Tiles");
               })
        .problem;
}
