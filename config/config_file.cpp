/*
 * Finds, reads and changes the configuration file. Reading follows symbolic links to the real file
 * and parses it into lines, together with a list of what went wrong. A change follows the same
 * links, makes the folder, takes the lock, reads the file afresh, runs the caller's edit on one
 * group and puts a newly written file in the old one's place. A damaged file is kept aside first,
 * and when that fails nothing is written. Failures go back to the caller as short texts.
 */
#include "config/config_file.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Trailing separators go first because rest brings its own: "/home/a/" with "/.config" gives
// "/home/a/.config". The first character is never removed, so a root folder stays.
wxString Joined(wxString folder, const wxString& rest)
{
    while (folder.length() > 1 && (folder.Last() == '/' || folder.Last() == '\\'))
        folder.RemoveLast();
    return folder + rest;
}

// Appends the text of the last system error, so it must be called right after the step that
// failed, before another system call can replace that error.
std::string Because(const std::string& what)
{
    return what + " (" + std::string(wxSysErrorMsgStr().utf8_str()) + ")";
}

std::string Name(const wxString& path)
{
    return std::string(path.utf8_str());
}

// Held from construction to destruction; other programs that ask for it
// wait until then.
class FileLock {
public:
    explicit FileLock(const wxString& path)
    {
#ifdef _WIN32
        handle = ::CreateFileW(path.wc_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return;
        OVERLAPPED whole{};
        // A failed lock also resets the handle, so Held() answers for both steps and the
        // destructor has nothing left to release.
        if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
            ::CloseHandle(handle);
            handle = INVALID_HANDLE_VALUE;
        }
#else
        fd = ::open(path.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        int locked;
        // A signal can interrupt the wait for the lock; that is no failure, so the call is made
        // again.
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(fd);
            fd = -1;
        }
#endif
    }
    // Closing the descriptor also drops the flock. The lock file itself stays on disk: if it were
    // deleted, one program could hold the old file while another locks a new one of the same name.
    ~FileLock()
    {
#ifdef _WIN32
        if (handle != INVALID_HANDLE_VALUE) {
            OVERLAPPED whole{};
            ::UnlockFileEx(handle, 0, 1, 0, &whole);
            ::CloseHandle(handle);
        }
#else
        if (fd >= 0)
            ::close(fd);
#endif
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const
    {
#ifdef _WIN32
        return handle != INVALID_HANDLE_VALUE;
#else
        return fd >= 0;
#endif
    }

private:
#ifdef _WIN32
    HANDLE handle = INVALID_HANDLE_VALUE;
#else
    int fd = -1;
#endif
};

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

// A missing file gives empty text and no problem. Whatever could be understood is returned even
// when damaged is set, so the caller can go on with the good lines.
ConfigRead ReadTarget(const wxString& target)
{
    ConfigRead read;
    if (wxFileName::DirExists(target)) {
        read.folder = true;
        read.problems.push_back("it is a folder, not a file");
        return read;
    }
    if (!wxFileName::FileExists(target))
        return read;

    wxFile file;
    if (!file.Open(target, wxFile::read)) {
        read.problems.push_back(Because("it cannot be opened"));
        read.damaged = true;
        return read;
    }
    // One byte more than the limit, so that a longer file shows itself: 65536 bytes read is a
    // whole file, 65537 means there is more.
    std::string bytes(ConfigFileLimit + 1, '\0');
    const ssize_t got = file.Read(bytes.data(), bytes.size());
    if (got == wxInvalidOffset) {
        read.problems.push_back(Because("it cannot be read"));
        read.damaged = true;
        return read;
    }
    bytes.resize(static_cast<std::size_t>(got));
    if (bytes.size() > ConfigFileLimit) {
        bytes.resize(ConfigFileLimit);
        // Cuts back to the last whole line, since a line cut in the middle could pass for an entry
        // with a shortened value. Without any line break nothing is kept.
        const std::size_t lastBreak = bytes.rfind('\n');
        bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
        read.problems.push_back("no more than its first 64 KiB were read");
        read.damaged = true;
    }
    read.text = ConfigText::Parse(bytes);
    if (const std::size_t senseless = read.text.SenselessLines(); senseless > 0) {
        read.problems.push_back(std::to_string(senseless)
                                + (senseless == 1 ? " line of it makes" : " lines of it make")
                                + " no sense");
        read.damaged = true;
    }
    return read;
}

// The whole file, under a name of its own beside it; a file that cannot
// be read is moved there instead.
std::string KeepAside(const wxString& target, const wxString& aside)
{
    // No file means nothing to keep, which counts as success.
    if (!wxFileName::FileExists(target))
        return std::string();
    // The false forbids overwriting, so an earlier kept file survives. After a copy the target is
    // still there; after a rename it is gone until the new file is written.
    if (wxCopyFile(target, aside, false) || wxRenameFile(target, aside, false))
        return std::string();
    return Because("it cannot be kept as " + Name(aside));
}

// Returns an empty string on success, else the reason. The old file is untouched until Replace,
// and each failure after the new file is made removes that file again.
std::string Write(const wxString& target, const std::string& bytes)
{
    wxFile file;
    // With the target's path as prefix the new file lands in the same folder, and so on the same
    // file system, which rename needs.
    const wxString fresh = wxFileName::CreateTempFileName(target, &file);
    if (fresh.empty())
        return Because("no new file can be made beside it");
#ifndef _WIN32
    // The new file takes the old one's permissions, not the private ones
    // a temporary file is made with.
    struct stat old;
    // The mask leaves out the file type bits of st_mode. With no old file the private permissions
    // stay.
    if (::stat(target.fn_str(), &old) == 0)
        ::fchmod(file.fd(), old.st_mode & 07777);
#endif
    bool written = file.Write(bytes.data(), bytes.size()) == bytes.size();
    written = written && file.Flush();
    file.Close();
    if (!written) {
        // The reason is taken before the removal, whose own system calls could replace the error.
        const std::string why = Because("it cannot be written");
        wxRemoveFile(fresh);
        return why;
    }
    if (!Replace(fresh, target)) {
        const std::string why = Because("the new file cannot take the old one's place");
        wxRemoveFile(fresh);
        return why;
    }
    return std::string();
}

} // namespace

wxString ConfigFilePath(const wxString& xdgConfigHome, const wxString& home,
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

wxString ConfigFilePath()
{
    wxString xdgConfigHome, home, appData;
    wxGetEnv("XDG_CONFIG_HOME", &xdgConfigHome);
    wxGetEnv("HOME", &home);
    wxGetEnv("APPDATA", &appData);
#ifdef _WIN32
    return ConfigFilePath(xdgConfigHome, home, appData, true);
#else
    return ConfigFilePath(xdgConfigHome, home, appData, false);
#endif
}

std::string NoConfigFolderReason()
{
#ifdef _WIN32
    return "APPDATA is not set, so there is no folder to keep it in";
#else
    return "neither HOME nor XDG_CONFIG_HOME is set, so there is no folder to keep it in";
#endif
}

wxString ConfigFileTarget(const wxString& path)
{
#ifdef _WIN32
    return path;
#else
    std::string at(path.fn_str());
    // As many links as the kernel itself follows.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link;
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            break;
        // A result that fills the whole buffer may have been cut short, so it is treated like a
        // failed read and the path reached so far is used.
        std::string to(4096, '\0');
        const ssize_t length = ::readlink(at.c_str(), to.data(), to.size());
        if (length <= 0 || static_cast<std::size_t>(length) == to.size())
            break;
        to.resize(static_cast<std::size_t>(length));
        // A relative link counts from the folder that holds the link: "/home/a/x.conf" pointing to
        // "dots/x.conf" leads to "/home/a/dots/x.conf".
        if (to.front() != '/') {
            const std::size_t slash = at.rfind('/');
            to = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + to;
        }
        at = to;
    }
    return wxString(at.c_str(), *wxConvFileName);
#endif
}

// Tries .damaged, .damaged.2 and so on up to .damaged.999. If even that is taken it is returned
// all the same; KeepAside then fails because it does not overwrite, and the change is not saved.
wxString DamagedConfigPath(const wxString& target)
{
    wxString aside = target + ".damaged";
    for (int number = 2; wxFileName::Exists(aside) && number < 1000; ++number)
        aside = target + ".damaged." + std::to_string(number);
    return aside;
}

// Takes no lock: Write fills a separate file before moving it into place, so no half-written text
// appears under this name.
ConfigRead ConfigFile::Read() const
{
    // The toolkit's file calls log their own failures; this silences them while it lives, as the
    // problems are returned as text instead.
    wxLogNull quiet;
    if (path.empty())
        return ConfigRead{};
    return ReadTarget(ConfigFileTarget(path));
}

ConfigChange ConfigFile::Apply(const std::string& group, const Change& change) const
{
    wxLogNull quiet;
    ConfigChange result;
    if (path.empty()) {
        result.problem = NoConfigFolderReason();
        return result;
    }
    const wxString target = ConfigFileTarget(path);
    const wxString folder = wxFileName(target).GetPath();
    // Another program making the same folders at the same moment makes a
    // step fail that is then there; the next try goes on from it.
    for (int attempt = 0; attempt < 4 && !folder.empty() && !wxFileName::DirExists(folder); ++attempt)
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    if (!folder.empty() && !wxFileName::DirExists(folder)) {
        result.problem = Because("its folder cannot be made");
        return result;
    }
    // The lock is on a separate file because the target is replaced by each write, and a lock on
    // the old file would not hold back programs that open the new one. It is named after the
    // resolved target, so programs arriving through different links share it. It must be held
    // before the read below and until the write is done.
    const FileLock lock(target + ".lock");
    if (!lock.Held()) {
        result.problem = Because("its lock file cannot be made");
        return result;
    }

    ConfigRead read = ReadTarget(target);
    if (read.folder) {
        result.problem = read.problems.front();
        return result;
    }
    // Taken before the senseless lines are dropped, so it is the text as read.
    const std::string before = read.text.Bytes();
    read.text.DropSenseless();
    ConfigGroup edited(read.text, group);
    change(edited);
    const std::string after = read.text.Bytes();
    // An edit that changes nothing leaves an undamaged file alone. A damaged one is written even
    // then, after being kept aside.
    if (!read.damaged && after == before)
        return result;

    if (read.damaged) {
        const wxString aside = DamagedConfigPath(target);
        result.problem = KeepAside(target, aside);
        if (!result.problem.empty())
            return result;
        // KeepAside also succeeds when the target has vanished meanwhile, so the name is reported
        // only if a file is really there.
        if (wxFileName::FileExists(aside))
            result.keptAs = aside;
    }
    result.problem = Write(target, after);
    return result;
}
