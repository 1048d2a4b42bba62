/*
 * Writes a file under a temporary name and renames it into place, so that a failed step leaves the
 * old file as it was. Open creates the temporary file, the caller writes to Stream, and Commit
 * flushes, closes and renames, in that order. The member temporary holds the name the destructor
 * still has to remove, and is empty when there is none. Errors travel in errno as far as Fail,
 * which turns them into text.
 */
#include "find/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

int ProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(::getpid());
#endif
}

// A name no other writer uses: this process's id and a count. It ends in
// .tmp so that a Prometheus pattern such as *.json never takes it.
std::string TemporaryName(const std::string& path)
{
    static std::atomic<unsigned> count{0};
    return path + "." + std::to_string(ProcessId()) + "-" + std::to_string(count++) + ".tmp";
}

int CreateNew(const std::string& name)
{
#ifdef _WIN32
    return ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
#else
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

bool SyncToDisk(std::FILE* stream)
{
#ifdef _WIN32
    return ::_commit(::_fileno(stream)) == 0;
#else
    return ::fsync(::fileno(stream)) == 0;
#endif
}

bool RenameOver(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // MoveFileExA reports through GetLastError, but Commit reads errno, as it does after rename.
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

} // namespace

AtomicFile::AtomicFile(std::string path) : path(std::move(path)) {}

AtomicFile::~AtomicFile()
{
    if (stream)
        std::fclose(stream);
    if (!temporary.empty())
        std::remove(temporary.c_str());
}

bool AtomicFile::Fail(const std::string& what, int code)
{
    error = "cannot " + what + " " + path + ": " + std::strerror(code != 0 ? code : EIO);
    return false;
}

bool AtomicFile::Open()
{
    int descriptor = -1;
    // Only a name already taken is worth another try, with the next count; any other error would
    // meet each name alike.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = TemporaryName(path);
        descriptor = CreateNew(temporary);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0) {
        // errno is saved before other calls can change it. The name is cleared because the
        // destructor would otherwise remove a file this object did not create.
        const int code = errno;
        temporary.clear();
        return Fail("write", code);
    }
    stream = ::fdopen(descriptor, "wb");
    if (!stream) {
        const int code = errno;
        ::close(descriptor);
        return Fail("write", code);
    }
    return true;
}

bool AtomicFile::Commit()
{
    if (!stream)
        return Fail("write", EBADF);
    // A value left from an earlier call would be taken for a failed write below. When only ferror
    // tells of a failure, the code stays 0 and Fail reports EIO.
    errno = 0;
    const bool written = std::fflush(stream) == 0 && !std::ferror(stream) && SyncToDisk(stream);
    int code = errno;
    // The stream is closed even after a failure, but its error counts only if the steps before it
    // succeeded, so the first reason is kept.
    if (std::fclose(stream) != 0 && written)
        code = errno;
    stream = nullptr;
    if (!written || code != 0)
        return Fail("write", code);
    if (!RenameOver(temporary, path))
        return Fail("replace", errno);
    temporary.clear();
    return true;
}

std::string WriteFileAtomically(const std::string& path, std::string_view text)
{
    AtomicFile file(path);
    if (!file.Open())
        return file.Error();
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size())
        return "cannot write " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
    return file.Commit() ? std::string() : file.Error();
}

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& text,
                   std::string& error)
{
    text.clear();
    error.clear();
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    if (!stream) {
        if (errno != ENOENT)
            error = std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        // Tested before appending, so text never exceeds maxBytes: with 100000, a first block of
        // 65536 fits and a second full one is refused.
        if (text.size() + count > maxBytes) {
            error = "longer than " + std::to_string(maxBytes) + " bytes";
            break;
        }
        text.append(buffer, count);
    }
    if (error.empty() && std::ferror(stream))
        error = std::strerror(errno != 0 ? errno : EIO);
    std::fclose(stream);
    return error.empty();
}
