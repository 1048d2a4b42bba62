/*
 * Joins the send record, the reception counts and the narrow cards into the one report that the
 * text and JSON printers read, naming for a typed entry the card whose subnet holds its host.
 */
#include "diagnosis/diagnosis_report.h"

#include "diagnosis/diagnosis_hints.h"
#include "net/ipv4_address.h"

namespace {

std::string CardHolding(const std::vector<CardRequest>& cards, std::uint32_t host)
{
    for (const CardRequest& card : cards) {
        const std::uint32_t mask = NetmaskOfPrefix(card.prefix);
        if ((card.address & mask) == (host & mask))
            return card.name;
    }
    return {};
}

} // namespace

DiagnosisReport ComposeReport(const SendRecord& sends, const ReceptionCounts& received,
                              std::uint16_t port, std::size_t cameras, ReportReader reader,
                              std::vector<NetworkCard> narrowCards)
{
    DiagnosisReport report;
    report.port = port;
    report.limited = sends.limited;
    report.interfaces = sends.cards;
    for (const TypedRequest& typed : sends.typed)
        report.typed.push_back({typed.entry, CardHolding(sends.cards, typed.host), typed.result});
    report.received = received;
    report.cameras = cameras;
    report.reader = reader;
    report.narrowCards = std::move(narrowCards);
    // Last, because the hints are worked out from the fields filled above.
    report.hints = DiagnosisHints(report);
    return report;
}
