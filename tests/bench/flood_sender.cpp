// A flood of made-up answers at the highest rate this machine sends: waits
// on UDP port 4000 for the discovery request, then sends answers to the
// request's source, each with a serial never sent before (or, with
// --same-serial, one serial and name from ever-new addresses), in batches through
// sendmmsg. A probe camera ("A probe", serial KV-PROBE) answers before the
// flood, every 100 ms during it, and a few times right after it, as a real
// camera that falls silent when the flood ends would. Run it only in a
// private network namespace (scripts/flood-bench.sh does).
//
// Prints on standard output, times in wall-clock seconds since 1970:
//   ready
//   flood-start T
//   flood-end T sent=N probes=K        (T: the last flood datagram)
//   probe-end T                        (the last probe answer)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Batch = 256;
constexpr std::size_t DatagramLimit = 65'507;
constexpr int ProbeEveryMs = 100;

struct Options {
    double seconds = 10;
    long afterMs = 3000;
    long waitMs = 20'000;
    std::size_t nameBytes = 0; // 0: "Flood N", 16 bytes
    bool sameSerial = false;
    int threads = 4;
};

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: kovil-flood-sender [--seconds S] [--after-ms MS] [--wait-ms MS]\n"
                 "                          [--name-bytes N] [--same-serial] [--threads N]\n"
                 "  --seconds      length of the flood (10)\n"
                 "  --after-ms     pause between the first request and the flood (3000)\n"
                 "  --wait-ms      give up when no request comes within this (20000)\n"
                 "  --name-bytes   length of each name, at least 16 (16)\n"
                 "  --same-serial  one serial, a new address in every answer\n"
                 "  --threads      sending threads, each with a socket of its own (4)\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--same-serial") {
            options.sameSerial = true;
            continue;
        }
        if (i + 1 == argc)
            return false;
        char* end = nullptr;
        const char* value = argv[++i];
        if (arg == "--seconds")
            options.seconds = std::strtod(value, &end);
        else if (arg == "--after-ms")
            options.afterMs = std::strtol(value, &end, 10);
        else if (arg == "--wait-ms")
            options.waitMs = std::strtol(value, &end, 10);
        else if (arg == "--name-bytes")
            options.nameBytes = std::strtoul(value, &end, 10);
        else if (arg == "--threads")
            options.threads = static_cast<int>(std::strtol(value, &end, 10));
        else
            return false;
        if (*end != '\0')
            return false;
    }
    return options.seconds > 0 && options.afterMs >= 0 && options.waitMs > 0
        && options.threads >= 1 && options.threads <= 64
        && (options.nameBytes == 0 || options.nameBytes >= 16);
}

// One answer: the head carries what changes (serial or address, and the
// start of the name), the padding the rest of a long name, shared by all.
class Answers {
public:
    explicit Answers(const Options& options) : options(options)
    {
        if (options.nameBytes > 16)
            padding.assign(options.nameBytes - 16, 'N');
        padding += "\"}";
        heads.resize(Batch);
    }

    struct Parts {
        iovec part[2];
    };

    // Fills message i of the batch with answer number n.
    void Fill(int i, unsigned long long n, mmsghdr& message, Parts& parts)
    {
        char* head = heads[static_cast<std::size_t>(i)].text;
        int length;
        if (options.sameSerial) {
            length = std::snprintf(head, sizeof heads[0].text,
                                   R"({"ip":"10.%llu.%llu.%llu","Location":"Flood",)"
                                   R"("serial":"KV-FLOOD","Name":"Flood 0000000000)",
                                   n >> 16 & 0xFF, n >> 8 & 0xFF, n & 0xFF);
        } else {
            length = std::snprintf(head, sizeof heads[0].text,
                                   R"({"ip":"127.0.0.2","Location":"Flood",)"
                                   R"("serial":"KV-FLOOD-%012llu","Name":"Flood %010llu)",
                                   n, n % 10'000'000'000ULL);
        }
        parts.part[0] = {head, static_cast<std::size_t>(length)};
        parts.part[1] = {const_cast<char*>(padding.data()), padding.size()};
        message.msg_hdr.msg_iov = parts.part;
        message.msg_hdr.msg_iovlen = 2;
    }

private:
    struct Head {
        char text[160];
    };
    const Options& options;
    std::string padding;
    std::vector<Head> heads;
};

bool SendProbe(int socket, const sockaddr_in& target)
{
    static const char probe[] =
        R"({"ip":"127.0.0.3","Name":"A probe","Location":"Flood","serial":"KV-PROBE"})";
    return ::sendto(socket, probe, sizeof probe - 1, 0,
                    reinterpret_cast<const sockaddr*>(&target), sizeof target)
        >= 0;
}

// One flooding thread on a socket of its own; its answers are numbered
// from first on, apart from every other thread's.
unsigned long long Flood(const Options& options, sockaddr_in target,
                         std::chrono::steady_clock::time_point end, int thread)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    // On loopback a datagram stays charged to the sender's buffer until the
    // receiver has read it: a small buffer would pace the flood to the
    // program's own rate. Root may pass the system's limit.
    const int sendBuffer = 64 * 1024 * 1024;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUFFORCE, &sendBuffer, sizeof sendBuffer);

    Answers answers(options);
    std::vector<mmsghdr> messages(Batch);
    std::vector<Answers::Parts> parts(Batch);
    for (mmsghdr& message : messages) {
        message = {};
        message.msg_hdr.msg_name = &target;
        message.msg_hdr.msg_namelen = sizeof target;
    }
    const unsigned long long first = static_cast<unsigned long long>(thread) * 100'000'000'000ULL;
    unsigned long long sent = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < Batch; ++i)
            answers.Fill(i, first + sent + static_cast<unsigned long long>(i), messages[i],
                         parts[i]);
        const int out = ::sendmmsg(socket, messages.data(), Batch, 0);
        if (out > 0)
            sent += static_cast<unsigned long long>(out);
    }
    ::close(socket);
    return sent;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    if (options.nameBytes + 200 > DatagramLimit) {
        std::fprintf(stderr, "kovil-flood-sender: --name-bytes too long for one datagram\n");
        return 2;
    }

    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(4000);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::perror("kovil-flood-sender: bind");
        return 1;
    }
    const timeval wait{options.waitMs / 1000, options.waitMs % 1000 * 1000};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::printf("ready\n");
    std::fflush(stdout);

    char request[128];
    sockaddr_in target{};
    socklen_t targetLength = sizeof target;
    if (::recvfrom(socket, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&target),
                   &targetLength)
        < 0) {
        std::fprintf(stderr, "kovil-flood-sender: no request came\n");
        return 1;
    }
    SendProbe(socket, target);
    std::this_thread::sleep_for(std::chrono::milliseconds(options.afterMs));

    std::vector<unsigned long long> sent(static_cast<std::size_t>(options.threads), 0);
    unsigned long long probes = 0;
    const double start = WallSeconds();
    const auto begin = std::chrono::steady_clock::now();
    const auto end = begin
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(options.seconds));
    std::printf("flood-start %.6f\n", start);
    std::fflush(stdout);
    std::vector<std::thread> flooders;
    for (int t = 0; t < options.threads; ++t) {
        flooders.emplace_back([&, t] {
            sent[static_cast<std::size_t>(t)] = Flood(options, target, end, t);
        });
    }
    for (auto next = begin; next < end; next += std::chrono::milliseconds(ProbeEveryMs)) {
        std::this_thread::sleep_until(next);
        probes += SendProbe(socket, target);
    }
    for (std::thread& flooder : flooders)
        flooder.join();
    const double floodEnd = WallSeconds();
    // The last answers of the flood are still in the program's socket
    // buffer: the probe answers a little after them, as a camera would.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        probes += SendProbe(socket, target);
    }
    const double probeEnd = WallSeconds();
    unsigned long long total = 0;
    for (unsigned long long count : sent)
        total += count;
    std::printf("flood-end %.6f sent=%llu probes=%llu\n", floodEnd, total, probes);
    std::printf("probe-end %.6f\n", probeEnd);
    ::close(socket);
    return 0;
}
