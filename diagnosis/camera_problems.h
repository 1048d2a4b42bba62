#pragma once

#include "discovery/typed_entry.h"
#include "net/network_cards.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Cameras that answer but whose page this computer cannot reach: a camera
// in another subnet on the wire of a card, a link-local camera, or several
// cameras claiming one address. Plain C++: the window, its tooltip and its
// explanation page, the diagnosis and kovil-find all read the same verdict.

enum class CameraProblem { OtherSubnet, LinkLocal, AddressConflict };

// One address of one camera as the registry holds it, texts as received,
// and the card its latest answer arrived on, when the system said.
struct CameraPlace {
    std::string serial;
    std::string address;
    std::optional<NetworkCard> card;
    // In the order of answers: when it came to the address and its latest
    // answer there; 0 when not known, which the conflict rule takes as
    // "all along".
    std::uint64_t heldSince = 0;
    std::uint64_t answered = 0;
};

struct ProblemAt {
    CameraProblem problem = CameraProblem::OtherSubnet;
    std::string address;            // as received
    std::optional<NetworkCard> card; // the card it answered on
    // AddressConflict: the serials that claim the address, in serial
    // order: the first MaxClaimantsNamed and this one, so that a flood of
    // cameras on one address costs no square of it; claimedBy counts all.
    std::vector<std::string> claimants;
    std::size_t claimedBy = 0;
};

inline constexpr std::size_t MaxClaimantsNamed = 8;

// Serials joined with ", ", with "and N more" for those claimedBy counts
// past the ones named; skip is left out, as is its share of the count.
std::string ClaimantsText(const ProblemAt& problem, const std::string& skip = {});

struct CameraProblems {
    std::string serial;
    std::vector<ProblemAt> problems; // in the order of the camera's places
};

// The problems of the camera with that serial, in a list in serial order
// (as FindCameraProblems gives it), or null.
const CameraProblems* ProblemsOf(const std::vector<CameraProblems>& problems,
                                 const std::string& serial);

// cards: every address of every card that is up. typed: the entries taken,
// whose cameras are reached through a router and so lie in no card's subnet.
// Gives only the cameras that have a problem, in serial order.
//  - other subnet: a plain IPv4 address outside every card's subnet and
//    every typed entry, that answered on a known card: it heard that card's
//    broadcast, so it stands on that wire in another subnet;
//  - link-local: in 169.254.0.0/16 while the card it answered on has no
//    address there (said instead of other subnet, which it also is);
//  - address conflict: two serials or more hold the address at once: each
//    answered there since the latest of them came to it.
std::vector<CameraProblems> FindCameraProblems(const std::vector<CameraPlace>& places,
                                               const std::vector<NetworkCard>& cards,
                                               const std::vector<TypedEntry>& typed);

// The strings kovil-find writes: "other subnet", "link-local",
// "address conflict".
const char* ProblemName(CameraProblem problem);

// One line in words, for the tooltip and the listing's note, such as
// "outside eth0's network 10.1.2.0/24: its page cannot be reached from
// here" or "address 192.168.0.90 also claimed by KV-0002, KV-0003".
std::string ProblemLine(const ProblemAt& problem, const std::string& serial);

// The diagnosis's hints, in the cameras' order: one for each camera in
// another subnet or with a link-local address, naming serial, address and
// card, as "KV-0001 (192.168.0.90) answered on eth0 but is outside its
// network 10.1.2.0/24: give eth0 an address in 192.168.0.0/24 or change
// the camera's address", and one for each address several cameras claim,
// as "192.168.0.90 is claimed by 3 cameras: KV-0001, KV-0002, KV-0003".
std::vector<std::string> ProblemHints(const std::vector<CameraProblems>& cameras);

// An address for a card to take beside its own, so that it reaches the
// camera at address: in the camera's /24 (link-local: in 169.254.0.0/16),
// neither its network nor its broadcast address, held by no camera in
// taken. None when the address is not plain IPv4 or the block is full.
struct SpareAddress {
    std::uint32_t address = 0;
    int prefix = 24;
};
std::optional<SpareAddress> SpareAddressNear(const std::string& address,
                                             const std::vector<std::string>& taken);

// The address of "a.b.c.d" or "a.b.c.d:port"; none for any other text.
std::optional<std::uint32_t> PlainIpv4Host(const std::string& address);
