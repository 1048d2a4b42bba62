#include "diagnosis/diagnosis_report.h"

#include "diagnosis/diagnosis_hints.h"

namespace {

std::uint32_t MaskOf(int prefix)
{
    return prefix <= 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
}

std::string CardHolding(const std::vector<CardRequest>& cards, std::uint32_t host)
{
    for (const CardRequest& card : cards) {
        const std::uint32_t mask = MaskOf(card.prefix);
        if ((card.address & mask) == (host & mask))
            return card.name;
    }
    return {};
}

} // namespace

std::string DottedText(std::uint32_t address)
{
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.'
        + std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

DiagnosisReport ComposeReport(const SendRecord& sends, const ReceptionCounts& received,
                              std::uint16_t port, std::size_t cameras)
{
    DiagnosisReport report;
    report.port = port;
    report.limited = sends.limited;
    report.interfaces = sends.cards;
    for (const TypedRequest& typed : sends.typed)
        report.typed.push_back({typed.entry, CardHolding(sends.cards, typed.host), typed.result});
    report.received = received;
    report.cameras = cameras;
    report.hints = DiagnosisHints(report);
    return report;
}
