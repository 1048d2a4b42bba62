#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Standard output for the listing. A reader that has gone (kovil-find -w |
// head -1) ends the run quietly; any other failure to write is an error.
class ListingOutput {
public:
    explicit ListingOutput(std::FILE* stream) : stream(stream) {}

    // Writes and flushes. False once the output is closed or has failed.
    bool Write(std::string_view text);
    // Whether the reader has gone, asked of the system without writing
    // (POSIX; elsewhere only a write finds out). Sticks once true.
    bool ReaderGone();
    // Not empty after a failure other than a reader that went.
    const std::string& Error() const { return error; }

private:
    std::FILE* stream;
    bool closed = false;
    std::string error;
};
