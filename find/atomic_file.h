#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// A file that a reader sees whole or not at all: the text goes into a new
// file beside it, which is renamed over it once complete. The new file's
// mode follows the umask, as any file the program creates.
class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    // Removes the new file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the new file in the path's folder; false with Error() set
    // when the folder does not take it.
    bool Open();
    // Where the text goes between Open and Commit.
    std::FILE* Stream() const { return stream; }
    // Flushes the text to the disk and renames the new file over the path.
    bool Commit();
    // "cannot write PATH: reason" after a failure.
    const std::string& Error() const { return error; }

private:
    bool Fail(const std::string& what, int code);

    std::string path;
    std::string temporary;
    std::FILE* stream = nullptr;
    std::string error;
};

// The whole text through an AtomicFile; empty, or the error.
std::string WriteFileAtomically(const std::string& path, std::string_view text);

// Up to maxBytes of the file; false when it cannot be opened (error says
// why, or is empty when there is no such file) or is longer.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& text,
                   std::string& error);
