// How many datagrams a second one receive thread takes in under a flood on
// loopback, in one run: a bare recvmsg loop and a bare recvmmsg loop, both
// reading IP_PKTINFO as the endpoint does, the endpoint alone (a handler
// that only counts) and the whole intake as the programs run it (endpoint,
// discovery core, the window's tile list; and once more with the window's
// trace line a datagram, to /dev/null) under two floods: answers of
// ever-new serials, which fill the list to its bound, and one known
// camera's answer over and over. Run it only in a private network
// namespace (scripts/intake-bench.sh does): it floods 127.0.0.1.
//
// Prints one line a round and case, then the medians and their ratios.
#include "bench_support.h"
#include "core/discovery_core.h"
#include "net/udp_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/init.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SendBatch = 256;
constexpr int BareBatch = 32;
constexpr std::size_t BufferSize = 65536;

struct Options {
    double seconds = 1.0;
    double warmup = 0.3;
    int rounds = 5;
    int threads = 4;
    std::string only; // the cases whose names hold this, or all
};

enum class Flood { NewSerials, KnownCamera };

// The flood benchmark's answers: a serial never sent before in each, or
// one known camera's usual reply, the same bytes every time.
class Answers {
public:
    Answers(Flood flood, int thread) : flood(flood), next(thread * 100'000'000'000ULL)
    {
        known = bench::Datagram(bench::MakeCameras(1).front());
    }

    void Fill(char* head, std::size_t size, iovec& part)
    {
        if (flood == Flood::KnownCamera) {
            part = {known.data(), known.size()};
            return;
        }
        const unsigned long long n = next++;
        const int length = std::snprintf(head, size,
                                         R"({"ip":"127.0.0.2","Location":"Flood",)"
                                         R"("serial":"KV-FLOOD-%012llu","Name":"Flood %010llu"})",
                                         n, n % 10'000'000'000ULL);
        part = {head, static_cast<std::size_t>(length)};
    }

private:
    Flood flood;
    unsigned long long next;
    std::string known;
};

// Sending threads, each with a socket of its own, flooding one port until
// told to stop.
class Flooder {
public:
    Flooder(int threads, std::uint16_t port, Flood flood)
    {
        for (int t = 0; t < threads; ++t)
            senders.emplace_back([this, port, flood, t] { Send(port, flood, t); });
    }
    ~Flooder()
    {
        stop = true;
        for (std::thread& sender : senders)
            sender.join();
    }

private:
    void Send(std::uint16_t port, Flood flood, int thread)
    {
        const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        // On loopback a datagram stays charged to the sender until read: a
        // small buffer would pace the flood to the receiver.
        const int sendBuffer = 64 * 1024 * 1024;
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUFFORCE, &sendBuffer, sizeof sendBuffer);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Answers answers(flood, thread);
        std::vector<mmsghdr> messages(SendBatch);
        std::vector<iovec> parts(SendBatch);
        std::vector<std::array<char, 160>> heads(SendBatch);
        while (!stop) {
            for (int i = 0; i < SendBatch; ++i) {
                answers.Fill(heads[i].data(), heads[i].size(), parts[i]);
                messages[i] = {};
                messages[i].msg_hdr.msg_name = &target;
                messages[i].msg_hdr.msg_namelen = sizeof target;
                messages[i].msg_hdr.msg_iov = &parts[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            ::sendmmsg(socket, messages.data(), SendBatch, 0);
        }
        ::close(socket);
    }

    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
};

// A receiver counts into taken; the rate is read from outside over the
// measured window, after a warm-up that also fills the list to its bound.
double Rate(const Options& options, const std::atomic<unsigned long long>& taken)
{
    const Clock::time_point begin = Clock::now();
    while (taken.load(std::memory_order_relaxed) == 0) {
        if (Clock::now() - begin > std::chrono::seconds(5))
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(options.warmup));
    const unsigned long long first = taken.load(std::memory_order_relaxed);
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    const unsigned long long last = taken.load(std::memory_order_relaxed);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    return static_cast<double>(last - first) / elapsed;
}

int BareSocket(std::uint16_t& port)
{
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    const int buffer = 4 * 1024 * 1024;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t length = sizeof local;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length);
    port = ntohs(local.sin_port);
    return socket;
}

std::uint32_t CardOf(msghdr& message)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo card;
            std::memcpy(&card, CMSG_DATA(c), sizeof card);
            return static_cast<std::uint32_t>(card.ipi_ifindex);
        }
    }
    return 0;
}

// The loops read what is queued and wait with poll when nothing is, as
// the endpoint does; a shutdown ends them.
void BareRecvmsg(int socket, std::atomic<unsigned long long>& taken, std::atomic<bool>& stop)
{
    std::vector<std::uint8_t> buffer(BufferSize);
    unsigned long long count = 0;
    std::uint32_t cards = 0;
    while (!stop) {
        sockaddr_in sender{};
        iovec bytes{buffer.data(), buffer.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &bytes;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(socket, &message, MSG_DONTWAIT) < 0) {
            pollfd ready{socket, POLLIN, 0};
            ::poll(&ready, 1, 100);
            continue;
        }
        cards += CardOf(message);
        taken.store(++count, std::memory_order_relaxed);
    }
    if (cards == 0 && count > 0)
        std::fprintf(stderr, "kovil-intake-bench: no card came with the datagrams\n");
}

void BareRecvmmsg(int socket, std::atomic<unsigned long long>& taken, std::atomic<bool>& stop)
{
    std::vector<std::uint8_t> buffers(BufferSize * BareBatch);
    std::vector<mmsghdr> messages(BareBatch);
    std::vector<iovec> parts(BareBatch);
    std::vector<sockaddr_in> senders(BareBatch);
    struct Control {
        alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(in_pktinfo))];
    };
    std::vector<Control> controls(BareBatch);
    unsigned long long count = 0;
    std::uint32_t cards = 0;
    while (!stop) {
        for (int i = 0; i < BareBatch; ++i) {
            parts[i] = {&buffers[i * BufferSize], BufferSize};
            msghdr& header = messages[i].msg_hdr;
            header.msg_name = &senders[i];
            header.msg_namelen = sizeof senders[i];
            header.msg_iov = &parts[i];
            header.msg_iovlen = 1;
            header.msg_control = controls[i].bytes;
            header.msg_controllen = sizeof controls[i].bytes;
            header.msg_flags = 0;
        }
        const int got = ::recvmmsg(socket, messages.data(), BareBatch, MSG_DONTWAIT, nullptr);
        if (got <= 0) {
            pollfd ready{socket, POLLIN, 0};
            ::poll(&ready, 1, 100);
            continue;
        }
        for (int i = 0; i < got; ++i)
            cards += CardOf(messages[i].msg_hdr);
        count += static_cast<unsigned long long>(got);
        taken.store(count, std::memory_order_relaxed);
    }
    if (cards == 0 && count > 0)
        std::fprintf(stderr, "kovil-intake-bench: no card came with the datagrams\n");
}

double RunBare(const Options& options, Flood flood,
               void (*loop)(int, std::atomic<unsigned long long>&, std::atomic<bool>&))
{
    std::uint16_t port = 0;
    const int socket = BareSocket(port);
    std::atomic<unsigned long long> taken{0};
    std::atomic<bool> stop{false};
    std::thread receiver(loop, socket, std::ref(taken), std::ref(stop));
    double rate = 0;
    {
        Flooder flooder(options.threads, port, flood);
        rate = Rate(options, taken);
        stop = true;
    }
    receiver.join();
    ::close(socket);
    return rate;
}

// The endpoint's port exists only after its first send, as a camera
// learns it from the request.
std::uint16_t EndpointPort(UdpEndpoint& endpoint)
{
    endpoint.Send("ask", 3, "127.0.0.1");
    return endpoint.LocalPort();
}

struct Counting {
    std::atomic<unsigned long long> taken{0};
};

void Count(void* context, const std::uint8_t*, std::size_t, std::uint32_t, std::uint32_t)
{
    auto& counting = *static_cast<Counting*>(context);
    counting.taken.store(counting.taken.load(std::memory_order_relaxed) + 1,
                         std::memory_order_relaxed);
}

void CountEmpty(void* context, std::uint32_t)
{
    Count(context, nullptr, 0, 0, 0);
}

double RunEndpoint(const Options& options, Flood flood)
{
    Counting counting;
    UdpEndpoint endpoint;
    if (endpoint.Open(9, &Count, &counting, &CountEmpty) != 0)
        return 0;
    const std::uint16_t port = EndpointPort(endpoint);
    double rate = 0;
    {
        Flooder flooder(options.threads, port, flood);
        rate = Rate(options, counting.taken);
        endpoint.Close();
    }
    return rate;
}

// As the window runs it: the core files each datagram into the tile list.
struct Intake {
    DiscoveryCore core{CyclePace{}};
    bench::WindowlessList list;
    std::atomic<unsigned long long> taken{0};
};

void Take(void* context, const std::uint8_t* bytes, std::size_t count, std::uint32_t sender,
          std::uint32_t arrival)
{
    auto& intake = *static_cast<Intake*>(context);
    intake.core.Take(intake.list.model, bytes, count, sender, arrival);
    intake.taken.store(intake.taken.load(std::memory_order_relaxed) + 1,
                       std::memory_order_relaxed);
}

void TakeEmpty(void* context, std::uint32_t sender)
{
    auto& intake = *static_cast<Intake*>(context);
    intake.core.TakeEmpty(sender);
    intake.taken.store(intake.taken.load(std::memory_order_relaxed) + 1,
                       std::memory_order_relaxed);
}

// trace: the window's, which prints a line a datagram.
double RunIntake(const Options& options, Flood flood, ReceiveTrace trace = nullptr)
{
    auto intake = std::make_unique<Intake>();
    UdpEndpoint endpoint(trace);
    if (endpoint.Open(9, &Take, intake.get(), &TakeEmpty) != 0)
        return 0;
    const std::uint16_t port = EndpointPort(endpoint);
    double rate = 0;
    {
        Flooder flooder(options.threads, port, flood);
        rate = Rate(options, intake->taken);
        endpoint.Close();
    }
    // What the flood left: a list at its bound, or the one camera.
    const std::size_t cameras = intake->core.Registry().Size();
    const std::size_t expected = flood == Flood::KnownCamera ? 1 : CameraRegistry::MaxCameras;
    if (cameras != expected)
        std::fprintf(stderr, "kovil-intake-bench: %zu cameras after the flood, not %zu\n",
                     cameras, expected);
    return rate;
}

// NaN for a case left out.
double Median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: kovil-intake-bench [--seconds S] [--warmup S] [--rounds N] [--threads N]\n"
                 "                          [--only TEXT]\n"
                 "  --seconds  measured time of each case and round (1)\n"
                 "  --warmup   flood before the measured time (0.3)\n"
                 "  --rounds   rounds of all cases, interleaved (5)\n"
                 "  --threads  sending threads (4)\n"
                 "  --only     only the cases whose names hold this text\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        char* end = nullptr;
        const double value = std::strtod(argv[i + 1], &end);
        const std::string name = argv[i];
        if (name == "--only") {
            options.only = argv[i + 1];
            continue;
        }
        if (*end != '\0' || value <= 0)
            return false;
        if (name == "--seconds")
            options.seconds = value;
        else if (name == "--warmup")
            options.warmup = value;
        else if (name == "--rounds")
            options.rounds = static_cast<int>(value);
        else if (name == "--threads")
            options.threads = static_cast<int>(value);
        else
            return false;
    }
    return argc % 2 == 1 && options.rounds >= 1 && options.threads >= 1
        && options.threads <= 64 && options.seconds <= 60;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    // The mutexes and the text conversions want wxBase set up.
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 1;
    // Standard output takes the window's trace, as the program's does in
    // scripts/flood-bench.sh; the figures go where it went.
    std::FILE* const out = ::fdopen(::dup(STDOUT_FILENO), "w");
    if (out == nullptr || std::freopen("/dev/null", "w", stdout) == nullptr)
        return 1;
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); // as the window sets it

    struct Case {
        const char* name;
        std::function<double()> run;
    };
    const Case cases[] = {
        {"recvmsg/new", [&] { return RunBare(options, Flood::NewSerials, BareRecvmsg); }},
        {"recvmmsg/new", [&] { return RunBare(options, Flood::NewSerials, BareRecvmmsg); }},
        {"endpoint/new", [&] { return RunEndpoint(options, Flood::NewSerials); }},
        {"intake/new", [&] { return RunIntake(options, Flood::NewSerials); }},
        {"window/new",
         [&] { return RunIntake(options, Flood::NewSerials, &PrintReceiveTrace); }},
        {"recvmsg/known", [&] { return RunBare(options, Flood::KnownCamera, BareRecvmsg); }},
        {"recvmmsg/known", [&] { return RunBare(options, Flood::KnownCamera, BareRecvmmsg); }},
        {"endpoint/known", [&] { return RunEndpoint(options, Flood::KnownCamera); }},
        {"intake/known", [&] { return RunIntake(options, Flood::KnownCamera); }},
        {"window/known",
         [&] { return RunIntake(options, Flood::KnownCamera, &PrintReceiveTrace); }},
    };
    std::map<std::string, std::vector<double>> rates;
    for (int round = 1; round <= options.rounds; ++round) {
        for (const Case& c : cases) {
            if (std::string(c.name).find(options.only) == std::string::npos)
                continue;
            const double rate = c.run();
            rates[c.name].push_back(rate);
            std::fprintf(out, "round %d %-15s %6.3f M/s\n", round, c.name, rate / 1e6);
            std::fflush(out);
        }
    }

    std::fprintf(out, "\nmedians of %d rounds, %d sending threads, M datagrams/s:\n",
                 options.rounds, options.threads);
    std::fprintf(out, "%-6s %8s %8s %8s %8s %8s %11s %11s %11s\n", "flood", "recvmsg", "recvmmsg",
                 "endpoint", "intake", "window", "/recvmsg", "/recvmmsg", "window/");
    for (const char* flood : {"new", "known"}) {
        const auto median = [&](const char* kind) {
            return Median(rates[std::string(kind) + "/" + flood]);
        };
        const double bare = median("recvmsg");
        const double batch = median("recvmmsg");
        const double endpoint = median("endpoint");
        const double intake = median("intake");
        const double window = median("window");
        std::fprintf(out,
                     "%-6s %8.3f %8.3f %8.3f %8.3f %8.3f  %4.2f %4.2f  %4.2f %4.2f  %4.2f %4.2f\n",
                     flood, bare / 1e6, batch / 1e6, endpoint / 1e6, intake / 1e6, window / 1e6,
                     endpoint / bare, intake / bare, endpoint / batch, intake / batch,
                     window / bare, window / batch);
    }
    std::fprintf(out,
                 "/recvmsg, /recvmmsg: endpoint and intake as ratios of the bare loop's median;\n"
                 "window/: the intake with the window's trace line a datagram, the same two.\n"
                 "new: answers of ever-new serials (the list fills to its bound); known: one\n"
                 "known camera's answer repeated.\n");
    return 0;
}
