#include "find/listing_output.h"

#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <poll.h>
#endif

bool ListingOutput::Write(std::string_view text)
{
    if (closed)
        return false;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0)
        return true;
    closed = true;
    if (errno != EPIPE)
        error = std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool ListingOutput::ReaderGone()
{
#ifndef _WIN32
    // A pipe whose reader has gone reports an error to poll, a closed
    // socket a hang-up; a terminal or a file reports neither.
    if (!closed) {
        pollfd output{fileno(stream), POLLOUT, 0};
        if (::poll(&output, 1, 0) == 1 && (output.revents & (POLLERR | POLLHUP)) != 0)
            closed = true;
    }
#endif
    return closed && error.empty();
}
