#include "config/typed_address_file.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#endif

namespace {

const wxString Group = "/TypedAddresses";

wxString Joined(wxString folder, const wxString& rest)
{
    while (folder.length() > 1 && (folder.Last() == '/' || folder.Last() == '\\'))
        folder.RemoveLast();
    return folder + rest;
}

// Lines that say something: neither blank nor a comment.
std::size_t SayingLines(const std::string& text)
{
    std::size_t lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::size_t first = text.find_first_not_of(" \t\r", start);
        if (first < end && text[first] != ';' && text[first] != '#')
            ++lines;
        start = end + 1;
    }
    return lines;
}

std::string Because(const char* what)
{
    return std::string(what) + " (" + std::string(wxSysErrorMsgStr().utf8_str()) + ")";
}

// Over the old file in one step, where the system allows it.
bool Replace(const wxString& from, const wxString& to)
{
#ifdef _WIN32
    return ::MoveFileExW(from.wc_str(), to.wc_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.fn_str(), to.fn_str()) == 0;
#endif
}

} // namespace

wxString TypedAddressFilePath(const wxString& xdgConfigHome, const wxString& home,
                              const wxString& appData, bool windows)
{
    if (windows)
        return appData.empty() ? wxString() : Joined(appData, "\\kovil-discovery\\kovil-discovery.conf");
    // A relative XDG_CONFIG_HOME is to be ignored, as the XDG rules say.
    if (xdgConfigHome.StartsWith("/"))
        return Joined(xdgConfigHome, "/kovil-discovery/kovil-discovery.conf");
    if (!home.empty())
        return Joined(home, "/.config/kovil-discovery/kovil-discovery.conf");
    return wxString();
}

wxString TypedAddressFilePath()
{
    wxString xdgConfigHome, home, appData;
    wxGetEnv("XDG_CONFIG_HOME", &xdgConfigHome);
    wxGetEnv("HOME", &home);
    wxGetEnv("APPDATA", &appData);
#ifdef _WIN32
    return TypedAddressFilePath(xdgConfigHome, home, appData, true);
#else
    return TypedAddressFilePath(xdgConfigHome, home, appData, false);
#endif
}

TypedAddressFileRead ReadTypedAddressFile(const wxString& path)
{
    TypedAddressFileRead read;
    wxLogNull quiet;
    if (path.empty() || !wxFileName::FileExists(path))
        return read;

    wxFile file;
    if (!file.Open(path, wxFile::read)) {
        read.problems.push_back(Because("it cannot be opened"));
        return read;
    }
    std::string bytes(TypedAddressFileLimit + 1, '\0');
    const ssize_t got = file.Read(bytes.data(), bytes.size());
    if (got == wxInvalidOffset) {
        read.problems.push_back(Because("it cannot be read"));
        return read;
    }
    bytes.resize(static_cast<std::size_t>(got));
    if (bytes.size() > TypedAddressFileLimit) {
        bytes.resize(TypedAddressFileLimit);
        const std::size_t lastBreak = bytes.rfind('\n');
        bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
        read.problems.push_back("no more than its first 64 KiB were read");
    }

    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxFileConfig config(stream, wxConvAuto());
    std::size_t understood = config.GetNumberOfGroups(true) + config.GetNumberOfEntries(true);

    std::vector<std::pair<unsigned long, std::string>> numbered;
    if (config.HasGroup(Group)) {
        config.SetPath(Group);
        wxString name;
        long cookie = 0;
        for (bool more = config.GetFirstEntry(name, cookie); more;
             more = config.GetNextEntry(name, cookie)) {
            unsigned long number = 0;
            if (!name.ToULong(&number) || number == 0) {
                --understood;
                continue;
            }
            const wxString value = config.Read(name, wxString());
            numbered.emplace_back(number, std::string(value.utf8_str()));
        }
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : numbered)
        read.entries.push_back(std::move(entry.second));

    const std::size_t lines = SayingLines(bytes);
    if (lines > understood) {
        const std::size_t senseless = lines - understood;
        read.problems.push_back(std::to_string(senseless)
                                + (senseless == 1 ? " line of it makes" : " lines of it make")
                                + " no sense");
    }
    return read;
}

std::string WriteTypedAddressFile(const wxString& path, const std::vector<std::string>& entries)
{
    wxLogNull quiet;
    if (path.empty())
        return "there is no folder to keep it in";
    const wxString folder = wxFileName(path).GetPath();
    if (!wxFileName::DirExists(folder)
        && !wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL))
        return Because("its folder cannot be made");

    wxMemoryInputStream nothing("", 0);
    wxFileConfig config(nothing, wxConvUTF8);
    for (std::size_t i = 0; i < entries.size(); ++i)
        config.Write(Group + "/" + std::to_string(i + 1), wxString::FromUTF8(entries[i]));

    wxFile file;
    const wxString fresh = wxFileName::CreateTempFileName(path, &file);
    if (fresh.empty())
        return Because("no new file can be made beside it");
    bool written;
    {
        wxFileOutputStream out(file);
        written = config.Save(out, wxConvUTF8) && out.IsOk();
    }
    written = written && file.Flush();
    file.Close();
    if (!written) {
        const std::string why = Because("it cannot be written");
        wxRemoveFile(fresh);
        return why;
    }
    if (!Replace(fresh, path)) {
        const std::string why = Because("the new file cannot take the old one's place");
        wxRemoveFile(fresh);
        return why;
    }
    return std::string();
}
