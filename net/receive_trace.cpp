#include "net/receive_trace.h"

#include <cstdio>
#include <string>

void PrintReceiveTrace(std::int32_t result, bool more)
{
    // A write a line cost a flooded receive thread as much as the rest of
    // its work: the lines of a read's run of answers are written together,
    // before their calls.
    thread_local std::string lines;
    char line[40];
    const int length = std::snprintf(line, sizeof line, "recvfrom returned %d\n",
                                     static_cast<int>(result));
    lines.append(line, static_cast<std::size_t>(length));
    if (more)
        return;
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    // Also where the C library buffers a line-buffered stream fully (Windows).
    std::fflush(stdout);
    lines.clear();
}
