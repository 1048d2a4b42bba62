/*
 * Lists the IPv4 addresses of the system's interfaces through getifaddrs, one CardAddress for each
 * entry. Everything is copied out of the linked list before it is freed, so the result owns its
 * data.
 */
#include "net/network_cards.h"

#include "net/ipv4_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

std::vector<CardAddress> SystemCardAddresses()
{
    std::vector<CardAddress> cards;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return cards;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr, so the pointer is tested before its
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr
            || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        const auto* netmask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
        CardAddress card;
        card.name = entry->ifa_name;
        card.address = ntohl(address->sin_addr.s_addr);
        card.prefix = PrefixOfNetmask(ntohl(netmask->sin_addr.s_addr));
        // Running too: a card that is up without a link (no cable) sends
        // nowhere, and Windows does not count such a card as up either.
        card.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        card.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        card.canBroadcast = (entry->ifa_flags & IFF_BROADCAST) != 0;
        // if_nametoindex gives 0 on failure, which is also NetworkCard's value for an unknown
        // index.
        card.index = ::if_nametoindex(entry->ifa_name);
        cards.push_back(std::move(card));
    }
    ::freeifaddrs(list);
    return cards;
}
