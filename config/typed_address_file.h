#pragma once

#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

// The file that keeps the typed addresses and ranges between runs,
// INI-style as the toolkit's file configuration writes it:
//     [TypedAddresses]
//     1=10.1.5.20
//     2=10.1.6.0/24
// Read and written through wxFileConfig with the toolkit's log off, so no
// fault of the file ever opens a log box.

// No more of a file than this is read.
inline constexpr std::size_t TypedAddressFileLimit = 64 * 1024;

// kovil-discovery/kovil-discovery.conf under $XDG_CONFIG_HOME when that is
// an absolute path, else under $HOME/.config; on Windows under %APPDATA%.
// Empty when there is no such folder to name.
wxString TypedAddressFilePath();
wxString TypedAddressFilePath(const wxString& xdgConfigHome, const wxString& home,
                              const wxString& appData, bool windows);

struct TypedAddressFileRead {
    std::vector<std::string> entries; // the values in the order of their numbers, as stored
    std::vector<std::string> problems; // what went wrong, each in a few words
};

// A missing file is no problem: it holds nothing yet. Of a longer file the
// whole lines within TypedAddressFileLimit are read.
TypedAddressFileRead ReadTypedAddressFile(const wxString& path);

// Writes the entries in order, making the folder if need be: to a new file
// beside the old one, then renamed over it, so that a failure leaves the
// old file whole. Empty when it worked, else what went wrong.
std::string WriteTypedAddressFile(const wxString& path, const std::vector<std::string>& entries);
