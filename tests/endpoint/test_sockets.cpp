/*
 * Supplies what the endpoint tests run against: UDP peers, a recorder for delivered datagrams and
 * a capture of standard output, with separate Windows and POSIX code where the system calls
 * differ. A Listener binds to a port the system picks, its Receive reports both the source and the
 * destination of a datagram, and its Answer sends back to that source. Recorder's static callbacks
 * get the Recorder itself as context and fill its vectors under one mutex, so a test can wait for
 * them while another thread delivers. StdoutCapture puts a temporary file in place of standard
 * output, reads it back on request and restores the real output when destroyed.
 */
#include "test_sockets.h"

#ifdef _WIN32
#include <iphlpapi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <process.h>
#else
#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

#ifdef _WIN32
// Reads the calling thread's last Winsock error, so it has to be called straight after the
// function that failed, before another call can replace the code.
[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": Winsock error "
                             + std::to_string(::WSAGetLastError()));
}

// Every loopback adapter and its index, or nullopt when the system could
// not be asked.
std::optional<std::vector<std::pair<bool, std::uint32_t>>> Adapters()
{
    std::vector<unsigned char> buffer(16 * 1024);
    ULONG size = static_cast<ULONG>(buffer.size());
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // On overflow the call writes the size it needs into size, and the next round grows the buffer
    // to that. The list can grow between two calls, hence up to three attempts; if the last one
    // still overflows, the result is nullopt.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(AF_INET, 0, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                        &size);
    }
    // A system without matching adapters is a valid answer, an empty list, and not a failure to
    // ask.
    if (result == ERROR_NO_DATA)
        return std::vector<std::pair<bool, std::uint32_t>>{};
    if (result != NO_ERROR)
        return std::nullopt;
    std::vector<std::pair<bool, std::uint32_t>> adapters;
    // The entries are a linked list inside buffer, so what is needed is copied out before buffer
    // goes away. Adapters that are not loopback are listed too, marked false, since
    // InPrivateNetwork looks for exactly those.
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
         a = a->Next)
        adapters.emplace_back(a->IfType == IF_TYPE_SOFTWARE_LOOPBACK, a->IfIndex);
    return adapters;
}
#else
[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}
#endif

} // namespace

#ifdef _WIN32

bool InPrivateNetwork()
{
    // An unanswered query counts as not private, so the tests refuse to broadcast when in doubt.
    // An empty list counts as private, because no adapter in it leads outside.
    const auto adapters = Adapters();
    if (!adapters)
        return false;
    for (const auto& [loopback, index] : *adapters)
        if (!loopback)
            return false;
    return true;
}

std::uint32_t LoopbackIndex()
{
    if (const auto adapters = Adapters())
        for (const auto& [loopback, index] : *adapters)
            if (loopback)
                return index;
    return 0;
}

Listener::Listener(const char* address)
{
    // Winsock counts startups per process: each WSAStartup here is paired with the WSACleanup in
    // the destructor, so several Listeners can live side by side.
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (handle == INVALID_SOCKET)
        Fail("socket");
    // Asks the system to attach the destination address to each datagram received; Receive depends
    // on this to fill in destination.
    const DWORD on = 1;
    if (::setsockopt(handle, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on)
        != 0)
        Fail("IP_PKTINFO");
    // The port stays zero from the initialisation, which lets the system choose a free one.
    // getsockname then reads the chosen port back for Port().
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &local.sin_addr);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        Fail("bind");
    int length = sizeof local;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        Fail("getsockname");
    port = ntohs(local.sin_port);
    // WSARecvMsg is an extension function without a plain export to link against, so its address
    // is asked for at run time and kept for Receive.
    GUID id = WSAID_WSARECVMSG;
    DWORD returned = 0;
    if (::WSAIoctl(handle, SIO_GET_EXTENSION_FUNCTION_POINTER, &id, sizeof id, &receiveMessage,
                   sizeof receiveMessage, &returned, nullptr, nullptr)
        != 0)
        Fail("WSARecvMsg");
}

Listener::~Listener()
{
    ::closesocket(handle);
    ::WSACleanup();
}

std::optional<Listener::Datagram> Listener::Receive(Milliseconds timeout)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(handle, &readable);
    // Splits milliseconds into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval wait{static_cast<long>(timeout.count() / 1000),
                 static_cast<long>(timeout.count() % 1000 * 1000)};
    // Anything but one ready socket gives nullopt, a time-out as well as a failed wait. A zero
    // timeout just looks once without blocking.
    if (::select(0, &readable, nullptr, nullptr, &wait) != 1)
        return std::nullopt;

    Datagram datagram;
    // Larger than the biggest UDP payload over IPv4, 65507 bytes, so no datagram is cut short. The
    // vector shrinks to the real length after the call.
    datagram.bytes.resize(65536);
    WSABUF data{static_cast<ULONG>(datagram.bytes.size()),
                reinterpret_cast<char*>(datagram.bytes.data())};
    alignas(WSACMSGHDR) char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
    WSAMSG message{};
    message.name = reinterpret_cast<sockaddr*>(&datagram.source);
    message.namelen = sizeof datagram.source;
    message.lpBuffers = &data;
    message.dwBufferCount = 1;
    message.Control = WSABUF{sizeof control, control};
    DWORD received = 0;
    if (receiveMessage(handle, &message, &received, nullptr, nullptr) != 0)
        Fail("WSARecvMsg");
    datagram.bytes.resize(received);
    // Walks the control messages for the packet info. If there is none, destination stays empty.
    for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c != nullptr; c = WSA_CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            IN_PKTINFO info;
            std::memcpy(&info, WSA_CMSG_DATA(c), sizeof info);
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
            datagram.destination = text;
        }
    }
    return datagram;
}

void Listener::Answer(const Datagram& request, const Bytes& bytes)
{
    // Sends from the bound socket, so the receiver sees this Listener's address and port as the
    // sender. Empty bytes send an empty datagram, where a result of 0 is success.
    if (::sendto(handle, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                 0, reinterpret_cast<const sockaddr*>(&request.source), sizeof request.source)
        != static_cast<int>(bytes.size()))
        Fail("sendto");
}

#else

bool InPrivateNetwork()
{
    struct if_nameindex* interfaces = ::if_nameindex();
    if (interfaces == nullptr)
        return false;
    // Starts true and turns false at the first interface not called "lo". The array ends at an
    // entry with index 0 and must be freed on the way out, so the loop does not return early.
    bool onlyLoopback = true;
    for (const struct if_nameindex* i = interfaces; i->if_index != 0; ++i)
        onlyLoopback = onlyLoopback && std::strcmp(i->if_name, "lo") == 0;
    ::if_freenameindex(interfaces);
    return onlyLoopback;
}

std::uint32_t LoopbackIndex()
{
    // if_nametoindex itself returns 0 for an unknown name, which is the value promised for a
    // missing loopback.
    return ::if_nametoindex("lo");
}

Listener::Listener(const char* address)
{
    handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (handle < 0)
        Fail("socket");
    const int on = 1;
    if (::setsockopt(handle, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0)
        Fail("IP_PKTINFO");
    // Port zero makes the system pick a free port; getsockname below puts the real one into local.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &local.sin_addr);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        Fail("bind");
    socklen_t length = sizeof local;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        Fail("getsockname");
    port = ntohs(local.sin_port);
}

Listener::~Listener()
{
    ::close(handle);
}

std::optional<Listener::Datagram> Listener::Receive(Milliseconds timeout)
{
    pollfd ready{handle, POLLIN, 0};
    // Both a time-out and a failed poll give nullopt; with a zero timeout poll returns at once.
    if (::poll(&ready, 1, static_cast<int>(timeout.count())) != 1)
        return std::nullopt;

    Datagram datagram;
    datagram.bytes.resize(65536);
    iovec data{datagram.bytes.data(), datagram.bytes.size()};
    // Holds one in_pktinfo message, and is aligned for the cmsghdr that is read in place from it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &datagram.source;
    message.msg_namelen = sizeof datagram.source;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t received = ::recvmsg(handle, &message, 0);
    if (received < 0)
        Fail("recvmsg");
    datagram.bytes.resize(static_cast<std::size_t>(received));
    // recvmsg has set the control length to what it stored, so the walk ends after the last
    // message. Without packet info destination stays empty.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
            datagram.destination = text;
        }
    }
    return datagram;
}

void Listener::Answer(const Datagram& request, const Bytes& bytes)
{
    if (::sendto(handle, bytes.data(), bytes.size(), 0,
                 reinterpret_cast<const sockaddr*>(&request.source), sizeof request.source)
        != static_cast<ssize_t>(bytes.size()))
        Fail("sendto");
}

#endif

void Recorder::Record(void* context, const std::uint8_t* bytes, std::size_t count,
                      std::uint32_t sender, std::uint32_t arrival)
{
    // The callback is static, so the context pointer must be the Recorder, and that Recorder must
    // outlive the deliveries.
    auto* self = static_cast<Recorder*>(context);
    {
        std::lock_guard<std::mutex> guard(self->lock);
        // Copies the bytes, so the caller's buffer may be reused after return. The three vectors
        // grow under the same lock, so entry i of each belongs to the same datagram.
        self->datagrams.emplace_back(bytes, bytes + count);
        self->senders.push_back(sender);
        self->arrivals.push_back(arrival);
    }
    // Notifies after releasing the lock, so a woken waiter does not run straight into a held
    // mutex.
    self->arrived.notify_all();
}

void Recorder::RecordEmpty(void* context, std::uint32_t sender)
{
    auto* self = static_cast<Recorder*>(context);
    std::lock_guard<std::mutex> guard(self->lock);
    // Does not touch datagrams or wake WaitFor: empty datagrams do not count towards the number a
    // test waits for.
    self->emptySenders.push_back(sender);
}

bool Recorder::WaitFor(std::size_t count, Milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(lock);
    // The condition is tested before waiting, so datagrams that came earlier count, and again
    // after each wake-up. Returns false if fewer than count are there when the time is up.
    return arrived.wait_for(guard, timeout, [&] { return datagrams.size() >= count; });
}

std::vector<Bytes> Recorder::Datagrams()
{
    std::lock_guard<std::mutex> guard(lock);
    // Returns a copy made under the lock, so the caller can look at it while more datagrams
    // arrive.
    return datagrams;
}

std::vector<std::uint32_t> Recorder::Senders()
{
    std::lock_guard<std::mutex> guard(lock);
    return senders;
}

std::vector<std::uint32_t> Recorder::Arrivals()
{
    std::lock_guard<std::mutex> guard(lock);
    return arrivals;
}

std::vector<std::uint32_t> Recorder::EmptySenders()
{
    std::lock_guard<std::mutex> guard(lock);
    return emptySenders;
}

#ifdef _WIN32

StdoutCapture::StdoutCapture()
{
    static int made = 0;
    // The process id separates test programs running at the same time, the counter separates
    // captures within one.
    path = (std::filesystem::temp_directory_path()
            / ("kovil-stdout-" + std::to_string(::_getpid()) + "-" + std::to_string(++made)))
               .string();
    const int file = ::_open(path.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
    if (file < 0)
        Fail("open");
    // Text still buffered was meant for the real output; without this flush it would end up in the
    // file after the switch.
    std::fflush(stdout);
    saved = ::_dup(::_fileno(stdout));
    ::_dup2(file, ::_fileno(stdout));
    ::_close(file);
}

StdoutCapture::~StdoutCapture()
{
    // Must come first: Lines flushes stdout while it still points at the file. After the switch
    // back, the buffered rest would go to the real output unfiltered.
    const std::vector<std::string> lines = Lines();
    ::_dup2(saved, ::_fileno(stdout));
    ::_close(saved);
    // Comes after _dup2 has closed the file's last descriptor, since Windows does not remove a
    // file that is still open this way.
    std::remove(path.c_str());
    for (const std::string& line : lines)
        if (line.rfind("recvfrom returned ", 0) != 0)
            std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

#else

StdoutCapture::StdoutCapture()
{
    // mkstemp writes the chosen name over the X characters, so this has to be a writable array;
    // path takes the result afterwards.
    char name[] = "/tmp/kovil-stdout-XXXXXX";
    const int file = ::mkstemp(name);
    if (file < 0)
        Fail("mkstemp");
    path = name;
    // Sends text buffered before the capture to the real output before the descriptor changes.
    std::fflush(stdout);
    saved = ::dup(STDOUT_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::close(file);
}

StdoutCapture::~StdoutCapture()
{
    const std::vector<std::string> lines = Lines();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::unlink(path.c_str());
    // rfind with position 0 matches only at the start of the line, so it is a prefix test: trace
    // lines are dropped and the others are printed again.
    for (const std::string& line : lines)
        if (line.rfind("recvfrom returned ", 0) != 0)
            std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

#endif

std::vector<std::string> StdoutCapture::Lines()
{
    std::fflush(stdout);
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last newline is left out, as it may be a line still being written: "a\nb\nc"
    // gives "a" and "b".
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool StdoutCapture::WaitForLine(const std::string& line, Milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Looks before checking the clock, so even a zero timeout gets one full read of the file.
        if (Count(Lines(), line) > 0)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(Milliseconds(5));
    }
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    std::size_t count = 0;
    for (const std::string& l : lines)
        count += l == line ? 1 : 0;
    return count;
}
