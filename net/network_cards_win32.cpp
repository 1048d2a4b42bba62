/*
 * Lists the IPv4 addresses of the Windows adapters through GetAdaptersAddresses. The call fills
 * one buffer with a linked list of adapters, each with its own list of unicast addresses; two
 * nested loops turn these into one CardAddress per address, so an adapter with two addresses
 * appears twice under the same name and index.
 */
#include "net/network_cards.h"

// winsock2.h first: iphlpapi.h pulls in windows.h, which would bring the
// old winsock.h otherwise.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace {

// Microsoft's advice: start with 15 KB and grow to what the call asks for.
constexpr ULONG FirstBufferBytes = 15 * 1024;
constexpr int Attempts = 3;

std::string Utf8(const wchar_t* wide)
{
    if (wide == nullptr || *wide == L'\0')
        return std::string();
    // With length -1 the size includes the terminating zero: 1 means no text, 0 a failure.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back(); // the terminating zero
    return text;
}

// Windows has no broadcast flag; links that join two ends only cannot.
bool CanBroadcast(IFTYPE type)
{
    return type != IF_TYPE_PPP && type != IF_TYPE_TUNNEL && type != IF_TYPE_SOFTWARE_LOOPBACK;
}

} // namespace

std::vector<CardAddress> SystemCardAddresses()
{
    std::vector<CardAddress> cards;
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    std::vector<unsigned char> buffer;
    ULONG size = FirstBufferBytes;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // A buffer too small makes the call write the needed bytes into size, which the next round
    // allocates. The list can grow between two calls, hence more than one retry.
    for (int attempt = 0; attempt < Attempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(AF_INET, flags, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                        &size);
    }
    // Also taken when the system has no matching address, which it reports as an error of its own.
    if (result != NO_ERROR)
        return cards;

    // The adapters, their addresses and their names all lie inside buffer, which must stay
    // unchanged while the list is walked.
    for (auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data());
         adapter != nullptr; adapter = adapter->Next) {
        const std::string name = Utf8(adapter->FriendlyName);
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr; unicast = unicast->Next) {
            const SOCKET_ADDRESS& where = unicast->Address;
            if (where.lpSockaddr == nullptr || where.lpSockaddr->sa_family != AF_INET)
                continue;
            const auto* address = reinterpret_cast<const sockaddr_in*>(where.lpSockaddr);
            CardAddress card;
            card.name = name.empty() ? std::string(adapter->AdapterName) : name;
            card.address = ntohl(address->sin_addr.s_addr);
            card.prefix = unicast->OnLinkPrefixLength;
            card.up = adapter->OperStatus == IfOperStatusUp;
            card.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            card.canBroadcast = CanBroadcast(adapter->IfType);
            card.index = adapter->IfIndex;
            cards.push_back(std::move(card));
        }
    }
    return cards;
}
