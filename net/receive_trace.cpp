#include "net/receive_trace.h"

#include <cstdio>

void PrintReceiveTrace(std::int32_t result)
{
    std::printf("recvfrom returned %d\n", static_cast<int>(result));
#ifdef _WIN32
    // The Windows C library buffers a line-buffered stream fully.
    std::fflush(stdout);
#endif
}
