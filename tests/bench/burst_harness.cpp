// One discovery broadcast through the real endpoint and registry, and what
// came back of the burst of answers. Run it in a private network namespace
// (scripts/burst-bench.sh does); it sends to 255.255.255.255.
//
// Prints one line on standard output once the endpoint is closed:
//   burst: distinct=N tiles=N datagrams=N drops=N rcvbuf=N first_ms=F last_ms=L ended=WHY
// The endpoint's own "recvfrom returned" lines go to standard output too.
#include "bench_support.h"
#include "registry/camera_registry.h"
#include "discovery/discovery_request.h"
#include "net/udp_endpoint.h"

#include <sys/socket.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Intake {
    CameraRegistry registry;
    bench::WindowlessList list;
    std::atomic<long long> datagrams{0};
    std::atomic<long long> firstNs{-1};
    std::atomic<long long> lastNs{-1};
    std::atomic<long long> sentNs{0}; // steady clock, written before the broadcast
};

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               Clock::now().time_since_epoch())
        .count();
}

void OnDatagram(void* context, const std::uint8_t* bytes, std::size_t count, std::uint32_t,
                std::uint32_t)
{
    auto& intake = *static_cast<Intake*>(context);
    const long long at = NowNs() - intake.sentNs;
    long long unset = -1;
    intake.firstNs.compare_exchange_strong(unset, at);
    intake.lastNs = at;
    ++intake.datagrams;
    intake.registry.OnResponse(bytes, count, intake.list.model);
}

// The namespace's count of datagrams dropped for a full receive buffer.
long long UdpReceiveBufferErrors()
{
    std::ifstream snmp("/proc/self/net/snmp");
    std::string names;
    std::string values;
    for (std::string line; std::getline(snmp, line);) {
        if (line.rfind("Udp: ", 0) != 0)
            continue;
        if (names.empty())
            names = line;
        else
            values = line;
    }
    std::istringstream nameWords(names);
    std::istringstream valueWords(values);
    std::string name;
    std::string value;
    while (nameWords >> name && valueWords >> value)
        if (name == "RcvbufErrors")
            return std::atoll(value.c_str());
    return -1;
}

// The endpoint keeps its socket to itself; the descriptor table still
// tells which receive buffer the kernel gave it. It is the only UDP socket
// this program opens.
int EndpointReceiveBuffer()
{
    for (int fd = 3; fd < 1024; ++fd) {
        int type = 0;
        socklen_t length = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_DGRAM)
            continue;
        int bytes = 0;
        length = sizeof bytes;
        if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, &length) == 0)
            return bytes;
    }
    return -1;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: kovil-burst-harness [--quiet-ms MS] [--first-ms MS] [--limit-ms MS]\n"
                 "                           [--send-after MS]\n"
                 "  --quiet-ms    end once no datagram came for this long (1000)\n"
                 "  --first-ms    give up when the first answer takes longer (3000)\n"
                 "  --limit-ms    end regardless after this long (30000)\n"
                 "  --send-after  wait this long between Open and the broadcast (0)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    long quietMs = 1000;
    long firstMs = 3000;
    long limitMs = 30000;
    long sendAfterMs = 0;
    for (int i = 1; i < argc; ++i) {
        long* target = nullptr;
        if (std::strcmp(argv[i], "--quiet-ms") == 0)
            target = &quietMs;
        else if (std::strcmp(argv[i], "--first-ms") == 0)
            target = &firstMs;
        else if (std::strcmp(argv[i], "--limit-ms") == 0)
            target = &limitMs;
        else if (std::strcmp(argv[i], "--send-after") == 0)
            target = &sendAfterMs;
        if (target == nullptr || i + 1 == argc)
            return Usage();
        char* end = nullptr;
        *target = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || *target < 0)
            return Usage();
    }

    // The mutexes and the text conversions want wxBase set up.
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;

    Intake intake;
    UdpEndpoint endpoint{&PrintReceiveTrace};
    if (endpoint.Open(4000, &OnDatagram, &intake) != 0) {
        std::fprintf(stderr, "kovil-burst-harness: Open failed\n");
        return 1;
    }
    const int receiveBuffer = EndpointReceiveBuffer();
    const long long dropsBefore = UdpReceiveBufferErrors();
    std::this_thread::sleep_for(std::chrono::milliseconds(sendAfterMs));

    intake.sentNs = NowNs();
    const std::int32_t sent = endpoint.Send(DiscoveryRequest, DiscoveryRequestLength, nullptr);
    if (sent != 0) {
        std::fprintf(stderr, "kovil-burst-harness: Send failed: %s\n", std::strerror(-sent));
        endpoint.Close();
        return 1;
    }

    const char* ended = "quiet";
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long long nowMs = (NowNs() - intake.sentNs) / 1'000'000;
        const long long lastNs = intake.lastNs;
        if (nowMs >= limitMs) {
            ended = "limit";
            break;
        }
        if (lastNs < 0 && nowMs >= firstMs) {
            ended = "no-reply";
            break;
        }
        if (lastNs >= 0 && nowMs - lastNs / 1'000'000 >= quietMs)
            break;
    }
    endpoint.Close();

    std::fflush(stdout);
    std::printf("burst: distinct=%zu tiles=%zu datagrams=%lld drops=%lld rcvbuf=%d"
                " first_ms=%.1f last_ms=%.1f ended=%s\n",
                intake.registry.Snapshot().size(), intake.list.model.Size(),
                intake.datagrams.load(), UdpReceiveBufferErrors() - dropsBefore, receiveBuffer,
                intake.firstNs / 1e6, intake.lastNs / 1e6, ended);
    return std::strcmp(ended, "quiet") == 0 ? 0 : 3;
}
