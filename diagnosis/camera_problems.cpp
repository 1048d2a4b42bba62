/*
 * Judges which answering cameras cannot be reached or share an address, and puts that verdict into
 * words. FindCameraProblems first groups the places by address to settle conflicts, then walks
 * them in their given order and gathers the problems by serial. Its result comes out in serial
 * order, which ProblemsOf needs for its binary search. ProblemLine and ProblemHints word the same
 * records for one camera or for the whole list, and SpareAddressNear looks for a free address near
 * a camera. PlainIpv4Host reads the cameras' address text for these steps, and no state outlives a
 * call.
 */
#include "diagnosis/camera_problems.h"

#include "net/ipv4_address.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

constexpr std::uint32_t LinkLocalBlock = 0xA9FE0000u; // 169.254.0.0/16
constexpr int LinkLocalPrefix = 16;

bool InBlock(std::uint32_t address, std::uint32_t network, int prefix)
{
    const std::uint32_t mask = NetmaskOfPrefix(prefix);
    return (address & mask) == (network & mask);
}

bool IsLinkLocal(std::uint32_t address)
{
    return InBlock(address, LinkLocalBlock, LinkLocalPrefix);
}

bool IsLoopback(std::uint32_t address)
{
    return InBlock(address, 0x7F000000u, 8);
}

bool InAnyCardSubnet(std::uint32_t address, const std::vector<NetworkCard>& cards)
{
    return std::any_of(cards.begin(), cards.end(), [address](const NetworkCard& card) {
        return InBlock(address, card.address, card.prefix);
    });
}

bool Typed(std::uint32_t address, const std::vector<TypedEntry>& typed)
{
    return std::any_of(typed.begin(), typed.end(), [address](const TypedEntry& entry) {
        // An entry that does not parse gives an empty optional, which equals no address.
        if (entry.kind == EntryKind::Address)
            return ParseIpv4(entry.address) == address;
        // Both ends belong to the range.
        if (entry.kind == EntryKind::Range)
            return entry.range.first <= address && address <= entry.range.last;
        return false;
    });
}

// A card may hold several addresses, each reported apart under its name.
bool CardHasLinkLocal(const NetworkCard& card, const std::vector<NetworkCard>& cards)
{
    if (IsLinkLocal(card.address))
        return true;
    // Entries of one card are matched by name, so a link-local second address on the same card
    // counts as well.
    return std::any_of(cards.begin(), cards.end(), [&card](const NetworkCard& other) {
        return other.name == card.name && IsLinkLocal(other.address);
    });
}

// What "the same address" means for a conflict: the host, whatever port
// was written; text that is no plain address only equals itself.
std::string ClaimKey(const std::string& address)
{
    const std::optional<std::uint32_t> host = PlainIpv4Host(address);
    return host ? Ipv4Text(*host) : address;
}

std::string Network(const NetworkCard& card)
{
    return Ipv4Text(card.address & NetmaskOfPrefix(card.prefix)) + "/"
           + std::to_string(card.prefix);
}

} // namespace

std::optional<std::uint32_t> PlainIpv4Host(const std::string& address)
{
    // The text is split at its first colon. The rest must pass as a decimal port with 65535 as the
    // limit, or the whole text is refused, even when the part before the colon is a good address.
    const std::string::size_type colon = address.find(':');
    if (colon == std::string::npos)
        return ParseIpv4(address);
    if (!ParseDecimal(std::string_view(address).substr(colon + 1), 65535))
        return std::nullopt;
    return ParseIpv4(std::string_view(address).substr(0, colon));
}

std::vector<CameraProblems> FindCameraProblems(const std::vector<CameraPlace>& places,
                                               const std::vector<NetworkCard>& cards,
                                               const std::vector<TypedEntry>& typed)
{
    // The places sorted by address, then serial: one short entry a place
    // rather than maps of copied texts, which at 20,000 cameras cost
    // several times the places themselves.
    struct Claim {
        std::uint64_t key; // the host, or past 2^32 for text that is no address
        // Empty for a host, so that two spellings with different ports compare equal. Otherwise it
        // is a view into the place's own address, so places must stay unchanged while claims are
        // in use.
        std::string_view text;
        const CameraPlace* place;
    };
    std::vector<Claim> order;
    order.reserve(places.size());
    for (const CameraPlace& place : places) {
        // A place without an address claims nothing; otherwise such places would form one group on
        // the empty text.
        if (place.address.empty())
            continue;
        const std::optional<std::uint32_t> host = PlainIpv4Host(place.address);
        // 2^32 is one more than the highest IPv4 address, so text that is no address sorts after
        // the hosts and cannot equal one of them. Such claims are then told apart by their text.
        order.push_back({host ? *host : std::uint64_t{1} << 32,
                         host ? std::string_view() : std::string_view(place.address), &place});
    }
    // Ordering by serial within an address does three jobs: it puts a serial's repeated places
    // side by side for merging, lets the ends of a run show whether serials differ, and leaves
    // each group sorted for the binary search below.
    std::sort(order.begin(), order.end(), [](const Claim& a, const Claim& b) {
        if (a.key != b.key || a.text != b.text)
            return a.key != b.key ? a.key < b.key : a.text < b.text;
        return a.place->serial < b.place->serial;
    });
    // For each place, the serials that hold its address now, in serial
    // order. A camera holds it when it answered since the latest claimant
    // came: one that went silent before another device took its address
    // over is no conflict, only a record not yet expired.
    std::vector<std::vector<std::string_view>> groups;
    // -1 means the place's address is in no conflict.
    std::vector<std::int32_t> groupOf(places.size(), -1); // by the place's index
    // Each round takes one run of equal addresses, from first up to but not including end.
    for (std::size_t first = 0; first < order.size();) {
        std::size_t end = first + 1;
        while (end < order.size() && order[end].key == order[first].key
               && order[end].text == order[first].text)
            ++end;
        // The run is sorted by serial, so different serials at its two ends mean at least two
        // claimants; equal ones mean a single camera and no conflict.
        if (order[end - 1].place->serial != order[first].place->serial) {
            struct Held {
                std::string_view serial;
                std::uint64_t since;
                std::uint64_t last;
            };
            std::vector<Held> holders; // one a serial: a camera may answer twice there
            for (std::size_t i = first; i < end; ++i) {
                const CameraPlace& place = *order[i].place;
                // A serial with several places here counts as one holder, from its earliest
                // arrival to its latest answer.
                if (!holders.empty() && holders.back().serial == place.serial) {
                    holders.back().since = std::min(holders.back().since, place.heldSince);
                    holders.back().last = std::max(holders.back().last, place.answered);
                } else {
                    holders.push_back({place.serial, place.heldSince, place.answered});
                }
            }
            // Suppose A came at 1 and last answered at 5, and B came at 8 and answered at 9. The
            // latest arrival is 8, A's 5 lies before it, so only B holds the address and there is
            // no conflict. Had A answered at 10, both would hold it. With all arrivals at 0, every
            // claimant holds it.
            std::uint64_t latest = 0;
            for (const Held& holder : holders)
                latest = std::max(latest, holder.since);
            std::vector<std::string_view> now;
            for (const Held& holder : holders)
                if (holder.last >= latest)
                    now.push_back(holder.serial);
            if (now.size() > 1) {
                // Each place of the run gets the group, even one whose serial no longer holds the
                // address; the binary search further down sorts those out. The pointer difference
                // is the place's index, because the claims point into the places vector.
                for (std::size_t i = first; i < end; ++i)
                    groupOf[order[i].place - places.data()] = static_cast<std::int32_t>(groups.size());
                groups.push_back(std::move(now));
            }
        }
        first = end;
    }

    // The map's key order gives the result its serial order.
    std::map<std::string, CameraProblems> found;
    // Fills in what the problem kinds have in common, so callers set just the kind and, for a
    // conflict, the claimants. The camera's entry is made at its first problem, which keeps
    // cameras without one out of the result.
    const auto note = [&found](const CameraPlace& place, ProblemAt problem) {
        CameraProblems& camera = found[place.serial];
        camera.serial = place.serial;
        problem.address = place.address;
        problem.card = place.card;
        camera.problems.push_back(std::move(problem));
    };

    for (const CameraPlace& place : places) {
        if (place.address.empty())
            continue;
        const std::int32_t group = groupOf[&place - places.data()];
        const std::optional<std::uint32_t> host = PlainIpv4Host(place.address);
        // A loopback camera runs on this computer, whatever card its answer
        // is said to have come in on.
        if (host && place.card && !IsLoopback(*host) && !Typed(*host, typed)) {
            // Link-local is tested first, because such an address would otherwise be reported as
            // another subnet. When the card does have a link-local address, the camera still goes
            // through the subnet test.
            if (IsLinkLocal(*host) && !CardHasLinkLocal(*place.card, cards))
                note(place, {CameraProblem::LinkLocal, {}, {}, {}});
            else if (!InAnyCardSubnet(*host, cards))
                note(place, {CameraProblem::OtherSubnet, {}, {}, {}});
        }
        const std::vector<std::string_view>* claimants = group < 0 ? nullptr : &groups[group];
        // Conflicts are judged apart from the reach test, so one place can have both problems.
        if (claimants
            && std::binary_search(claimants->begin(), claimants->end(),
                                  std::string_view(place.serial))) {
            // The size is taken before the names are cut, so claimedBy counts the claimants that
            // are not named too.
            ProblemAt conflict{CameraProblem::AddressConflict, {}, {}, {}, claimants->size()};
            for (const std::string_view claimant : *claimants) {
                if (conflict.claimants.size() == MaxClaimantsNamed)
                    break;
                conflict.claimants.emplace_back(claimant);
            }
            const auto& named = conflict.claimants;
            // With 20 claimants, the twelfth is not among the first 8 and adds itself as a ninth
            // name, while claimedBy stays 20.
            if (std::find(named.begin(), named.end(), place.serial) == named.end())
                conflict.claimants.push_back(place.serial); // after the first: still in order
            note(place, std::move(conflict));
        }
    }

    std::vector<CameraProblems> result;
    result.reserve(found.size());
    for (auto& entry : found)
        result.push_back(std::move(entry.second));
    return result;
}

const char* ProblemName(CameraProblem problem)
{
    switch (problem) {
    case CameraProblem::OtherSubnet:
        return "other subnet";
    case CameraProblem::LinkLocal:
        return "link-local";
    case CameraProblem::AddressConflict:
        return "address conflict";
    }
    return "";
}

std::string ProblemLine(const ProblemAt& problem, const std::string& serial)
{
    // Stands in for the card's name when the problem holds no card.
    const std::string card = problem.card ? problem.card->name : std::string("its card");
    switch (problem.problem) {
    case CameraProblem::OtherSubnet:
        return "outside " + card + "'s network "
               + (problem.card ? Network(*problem.card) : std::string())
               + ": its page cannot be reached from here";
    case CameraProblem::LinkLocal:
        return "link-local address: " + card
               + " has no address in 169.254.0.0/16, so its page cannot be reached from here";
    case CameraProblem::AddressConflict: {
        // The camera's own serial is skipped, so the line names just the others.
        return "address " + ClaimKey(problem.address) + " also claimed by "
               + ClaimantsText(problem, serial);
    }
    }
    return {};
}

std::string ClaimantsText(const ProblemAt& problem, const std::string& skip)
{
    std::string text;
    std::size_t named = 0;
    // Starts at the full claim count and loses one when skip is found. With claimedBy 20, nine
    // names and skip among them, count ends at 19 and named at 8, so the text closes with "and 11
    // more".
    std::size_t count = problem.claimedBy;
    for (const std::string& claimant : problem.claimants) {
        if (!skip.empty() && claimant == skip) {
            --count;
            continue;
        }
        text += (text.empty() ? "" : ", ") + claimant;
        ++named;
    }
    if (count > named)
        text += " and " + std::to_string(count - named) + " more";
    return text;
}

std::vector<std::string> ProblemHints(const std::vector<CameraProblems>& cameras)
{
    std::vector<std::string> hints;
    std::set<std::string> conflictsTold;
    for (const CameraProblems& camera : cameras) {
        for (const ProblemAt& problem : camera.problems) {
            const std::string card = problem.card ? problem.card->name : std::string("its card");
            const std::string who = camera.serial + " (" + problem.address + ")";
            switch (problem.problem) {
            case CameraProblem::OtherSubnet: {
                const std::optional<std::uint32_t> host = PlainIpv4Host(problem.address);
                const std::string block =
                    host ? Ipv4Text(*host & 0xFFFFFF00u) + "/24" : problem.address;
                hints.push_back(who + " answered on " + card + " but is outside its network "
                                + (problem.card ? Network(*problem.card) : std::string())
                                + ": give " + card + " an address in " + block
                                + " or change the camera's address");
                break;
            }
            case CameraProblem::LinkLocal:
                hints.push_back(who + " answered on " + card + " with a link-local address, and "
                                + card + " has none in 169.254.0.0/16: give " + card
                                + " an address in 169.254.0.0/16 or give the camera an address "
                                  "in your network");
                break;
            case CameraProblem::AddressConflict: {
                const std::string address = ClaimKey(problem.address);
                // Each claimant carries the same conflict, so the first camera reached tells it
                // and later ones are dropped here. The key has no port, so spellings with
                // different ports are told once. The break leaves just the switch, and the loop
                // goes on.
                if (!conflictsTold.insert(address).second)
                    break;
                hints.push_back(address + " is claimed by " + std::to_string(problem.claimedBy)
                                + " cameras: " + ClaimantsText(problem));
                break;
            }
            }
        }
    }
    return hints;
}

std::optional<SpareAddress> SpareAddressNear(const std::string& address,
                                             const std::vector<std::string>& taken)
{
    const std::optional<std::uint32_t> host = PlainIpv4Host(address);
    if (!host)
        return std::nullopt;
    // The camera's own address counts as held even when taken does not list it. Text that is no
    // plain address is passed over.
    std::set<std::uint32_t> held{*host};
    for (const std::string& text : taken)
        if (const std::optional<std::uint32_t> other = PlainIpv4Host(text))
            held.insert(*other);

    SpareAddress spare;
    std::uint32_t block = *host & 0xFFFFFF00u;
    if (IsLinkLocal(*host)) {
        spare.prefix = LinkLocalPrefix;
        // The first and last /24 of the block are reserved for later use.
        const std::uint32_t third = (*host >> 8) & 0xFF;
        if (third == 0 || third == 255)
            block = LinkLocalBlock | 0x100u;
    }
    // From .250 down: far from the .1 a router or a factory setting likes.
    std::vector<std::uint32_t> order;
    // The counter is unsigned, but the loop ends safely when it reaches 0. Together the two loops
    // try 1 to 254, leaving out 0 and 255, the network and broadcast addresses of a /24.
    for (std::uint32_t last = 250; last >= 1; --last)
        order.push_back(last);
    for (std::uint32_t last = 251; last <= 254; ++last)
        order.push_back(last);
    for (std::uint32_t last : order) {
        if (held.count(block | last) == 0) {
            spare.address = block | last;
            return spare;
        }
    }
    return std::nullopt;
}

const CameraProblems* ProblemsOf(const std::vector<CameraProblems>& problems,
                                 const std::string& serial)
{
    // An unsorted list could miss a camera that is in it. The pointer returned points into the
    // caller's vector and lasts no longer than that element.
    const auto found = std::lower_bound(
        problems.begin(), problems.end(), serial,
        [](const CameraProblems& camera, const std::string& key) { return camera.serial < key; });
    return found != problems.end() && found->serial == serial ? &*found : nullptr;
}
