#pragma once

#include "config/config_text.h"

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The tool's configuration file, which several features keep groups in
// and several windows may change at once. Every change is one
// read-modify-write of one group under an exclusive lock (the file's name
// with ".lock", beside it), applied to the file as it is at that moment,
// so no program loses another's change and every other group, key and
// comment stays as it was found. Nothing here opens a window or a log box.

// No more of a file than this is read.
inline constexpr std::size_t ConfigFileLimit = 64 * 1024;

// kovil-discovery/kovil-discovery.conf under $XDG_CONFIG_HOME when that is
// an absolute path, else under $HOME/.config; on Windows under %APPDATA%.
// Empty when there is no such folder to name.
wxString ConfigFilePath();
wxString ConfigFilePath(const wxString& xdgConfigHome, const wxString& home,
                        const wxString& appData, bool windows);
// Why ConfigFilePath() is empty, in a few words.
std::string NoConfigFolderReason();

struct ConfigRead {
    ConfigText text;
    // What went wrong, each in a few words. A missing file is no problem.
    std::vector<std::string> problems;
    // Not all of it could be read or understood: the first change keeps
    // it aside as it is, under DamagedConfigPath, before it is replaced.
    bool damaged = false;
    bool folder = false; // the path names a folder
};

struct ConfigChange {
    std::string problem; // empty when the change is in the file
    wxString keptAs;     // where a damaged file was kept, when it was
};

// The group a change may edit: one group of the file's current text.
class ConfigGroup {
public:
    ConfigGroup(ConfigText& text, std::string group) : text(text), group(std::move(group)) {}
    std::vector<ConfigText::Entry> Entries() const { return text.Entries(group); }
    void Set(std::string_view key, std::string_view value) { text.Set(group, key, value); }
    void Remove(std::string_view key) { text.Remove(group, key); }

private:
    ConfigText& text;
    const std::string group;
};

class ConfigFile {
public:
    using Change = std::function<void(ConfigGroup& group)>;

    // An empty path keeps nothing.
    explicit ConfigFile(wxString path) : path(std::move(path)) {}
    const wxString& Path() const { return path; }

    ConfigRead Read() const;
    // Locks, reads the file as it is now, lets change edit the group and
    // writes the result when it differs: to a new file beside the one a
    // symbolic link names, renamed over it, so the link stays and a
    // failure leaves the old file whole. The folder is made if need be.
    ConfigChange Apply(const std::string& group, const Change& change) const;

private:
    const wxString path;
};

// Where the file's path finally leads through symbolic links; the path
// itself on Windows and where no link is.
wxString ConfigFileTarget(const wxString& path);
// target.damaged, or with a number after it when that is taken.
wxString DamagedConfigPath(const wxString& target);
