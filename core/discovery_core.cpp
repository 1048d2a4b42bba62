#include "core/discovery_core.h"

#include "core/datagram_intake.h"
#include "registry/capacity_notice.h"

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
}

Verdict DiscoveryCore::Take(CameraList& list, const void* bytes, std::size_t length,
                            std::uint32_t sender, std::uint32_t /*arrival*/)
{
    return TakeDatagram(registry, list, reception, bytes, length, sender);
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
    return ComposeReport(sends.Record(), reception.Counts(), port, registry.Size(), reader,
                         NarrowCards());
}
