#include "core/discovery_core.h"

#include "core/datagram_intake.h"
#include "diagnosis/reverse_path_filter.h"
#include "net/ipv4_address.h"
#include "registry/capacity_notice.h"

#include <map>

namespace {

// What the rule needs of the cycle's typed entries.
std::vector<TypedEntry> TypedEntriesOf(const TypedHosts& hosts)
{
    std::vector<TypedEntry> entries;
    for (const std::string& address : hosts.addresses) {
        TypedEntry entry;
        entry.kind = EntryKind::Address;
        entry.address = address;
        entries.push_back(std::move(entry));
    }
    for (const HostRange& range : hosts.ranges) {
        TypedEntry entry;
        entry.kind = EntryKind::Range;
        entry.range = range;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Straight from the registry: a snapshot of 20,000 cameras would cost as
// much again as the places themselves.
std::vector<CameraPlace> PlacesOf(const CameraRegistry& registry)
{
    std::vector<CameraPlace> places;
    places.reserve(registry.Size()); // most cameras hold one address
    registry.VisitSlots([&places](const std::string& serial, const AddressSlot& slot) {
        places.push_back({serial, slot.address, slot.card, slot.heldSince, slot.answered});
    });
    return places;
}

// Two serials or more at one address, current or not.
bool SharesAnAddress(const std::vector<CameraPlace>& places)
{
    std::map<std::string, const std::string*> first; // address -> a serial there
    for (const CameraPlace& place : places) {
        const std::optional<std::uint32_t> host = PlainIpv4Host(place.address);
        const auto [at, added] =
            first.emplace(host ? Ipv4Text(*host) : place.address, &place.serial);
        if (!added && *at->second != place.serial)
            return true;
    }
    return false;
}

} // namespace

DiscoveryCore::DiscoveryCore(CyclePace pace, wxString typedFile)
    // The line on standard error, and the crossing in the reception record,
    // which is complete before any datagram comes.
    : registry([this](CapacityChange change) {
          PrintCapacityNotice(change);
          reception.ListFull(change == CapacityChange::Full);
      }),
      cycle(pace),
      remembered(std::move(typedFile)),
      typed(remembered, cycle)
{
    cycle.sendReport = &sends;
    cycle.heldHosts = [this] { return registry.HeldAddresses(); };
    cycle.cardsRead = [this](const std::vector<NetworkCard>& cards) { arrivals.Set(cards); };
}

Verdict DiscoveryCore::Take(CameraList& list, const void* bytes, std::size_t length,
                            std::uint32_t sender, std::uint32_t arrival)
{
    const std::optional<NetworkCard> card = arrivals.Find(arrival, sender);
    return TakeDatagram(registry, list, reception, bytes, length, sender,
                        card ? &*card : nullptr);
}

void DiscoveryCore::TakeEmpty(std::uint32_t sender)
{
    reception.Reject(Verdict::Empty, sender);
}

void DiscoveryCore::Sweep(CameraList& list)
{
    registry.OnTimer(list);
}

DiagnosisReport DiscoveryCore::Report(std::uint16_t port, ReportReader reader) const
{
    DiagnosisReport report = ComposeReport(sends.Record(), reception.Counts(), port,
                                           registry.Size(), reader, NarrowCards());
    for (std::string& hint : ProblemHints(Problems()))
        report.hints.push_back(std::move(hint));
    std::vector<std::string> names;
    for (const CardRequest& card : report.interfaces)
        names.push_back(card.name);
    for (const CardFilter& filter : ReversePathFilters(names))
        report.hints.push_back(ReversePathHint(filter));
    return report;
}

std::vector<CameraProblems> DiscoveryCore::Problems() const
{
    // Read the versions before the state they stand for: a change between
    // the two is seen again at the next call.
    const std::uint64_t places = registry.PlacesVersion();
    const std::uint64_t answers = registry.Answers();
    const std::uint64_t cards = arrivals.Version();
    std::lock_guard<std::mutex> guard(problemsLock);
    const TypedHosts typedHosts = cycle.Typed();
    // Who holds a shared address now follows every answer; with none
    // shared, answers change nothing.
    if (places != seen.places || cards != seen.cards || typedHosts.version != seen.typed
        || (seen.shared && answers != seen.answers)) {
        const std::vector<CameraPlace> held = PlacesOf(registry);
        seen.problems =
            FindCameraProblems(held, arrivals.Cards(), TypedEntriesOf(typedHosts));
        seen.shared = SharesAnAddress(held);
        seen.places = places;
        seen.answers = answers;
        seen.cards = cards;
        seen.typed = typedHosts.version;
    }
    return seen.problems;
}
