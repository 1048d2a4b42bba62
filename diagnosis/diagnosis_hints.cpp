#include "diagnosis/diagnosis_hints.h"

#include "diagnosis/diagnosis_report.h"
#include "net/ipv4_address.h"

#include <algorithm>
#include <cstdint>

namespace {

using Hints = std::vector<std::string>;

// Senders named in a hint before the rest are summed up.
constexpr std::size_t NamedSources = 3;

bool AnySent(const DiagnosisReport& report)
{
    return report.limited.sent
        || std::any_of(report.interfaces.begin(), report.interfaces.end(),
                       [](const CardRequest& card) { return card.result.sent; })
        || std::any_of(report.typed.begin(), report.typed.end(),
                       [](const TypedReport& typed) { return typed.result.sent; });
}

bool Failed(const RequestResult& result)
{
    return result.tried && !result.sent;
}

bool NoRouteButCards(const DiagnosisReport& report)
{
    return Failed(report.limited) && report.limited.unreachable
        && std::any_of(report.interfaces.begin(), report.interfaces.end(),
                       [](const CardRequest& card) { return card.result.sent; });
}

std::string Count(std::uint64_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

std::string ListOf(const std::vector<std::string>& names, bool complete)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += (i + 1 == names.size() && complete) ? " and " : ", ";
        text += names[i];
    }
    if (!complete)
        text += " and other addresses";
    return text;
}

void NoCard(const DiagnosisReport& report, Hints& hints)
{
    if (report.limited.tried && report.interfaces.empty())
        hints.push_back("no network card is up");
}

void Limited(const DiagnosisReport& report, Hints& hints)
{
    if (NoRouteButCards(report))
        hints.push_back("no default route: cards used directly");
    else if (Failed(report.limited))
        hints.push_back("the broadcast to 255.255.255.255 failed: " + report.limited.error);
}

void Cards(const DiagnosisReport& report, Hints& hints)
{
    for (const CardRequest& card : report.interfaces) {
        if (Failed(card.result))
            hints.push_back("card " + card.name + " (" + Ipv4Text(card.address) + '/'
                            + std::to_string(card.prefix) + ") could not broadcast to "
                            + Ipv4Text(card.broadcast) + ": " + card.result.error);
    }
}

void Typed(const DiagnosisReport& report, Hints& hints)
{
    for (const TypedReport& typed : report.typed) {
        if (Failed(typed.result))
            hints.push_back("requests to " + typed.entry + " failed: " + typed.result.error);
    }
}

void NoAnswer(const DiagnosisReport& report, Hints& hints)
{
    if (AnySent(report) && report.received.Datagrams() == 0)
        hints.push_back("no answer on port " + std::to_string(report.port)
                        + ": a firewall may block UDP answers to this port, or no camera is on "
                          "these networks; cameras on other subnets need Detect Camera with "
                          "their address or range");
}

// Everything but a full list: what arrived was no camera's answer.
void NotAnswers(const DiagnosisReport& report, Hints& hints)
{
    constexpr Verdict NoAnswerReasons[] = {Verdict::Empty, Verdict::NotJson,
                                             Verdict::NotAnObject, Verdict::NoIp};
    std::uint64_t total = 0;
    std::vector<SourceCount> senders;
    for (const Verdict reason : NoAnswerReasons) {
        const RejectionCounts& counts = report.received.Of(reason);
        total += counts.count;
        for (std::size_t i = 0; i < counts.kept; ++i) {
            const SourceCount& source = counts.sources[i];
            auto found = std::find_if(senders.begin(), senders.end(), [&](const SourceCount& s) {
                return s.address == source.address;
            });
            if (found == senders.end())
                senders.push_back(source);
            else
                found->count += source.count;
        }
    }
    if (total == 0)
        return;

    std::uint64_t accounted = 0;
    std::vector<std::string> names;
    for (const SourceCount& sender : senders) {
        accounted += sender.count;
        if (names.size() < NamedSources)
            names.push_back(Ipv4Text(sender.address));
    }
    // Named all when the kept senders sent every one of them.
    const bool complete = accounted == total && senders.size() <= NamedSources;
    hints.push_back(Count(total, "datagram", "datagrams") + " from " + ListOf(names, complete)
                    + (total == 1 ? " was not a camera answer" : " were not camera answers"));
}

void RegistryFull(const DiagnosisReport& report, Hints& hints)
{
    const std::uint64_t count = report.received.Of(Verdict::RegistryFull).count;
    if (count > 0)
        hints.push_back("the camera list is full: " + Count(count, "answer was", "answers were")
                        + " ignored; new cameras show once some expire");
}

// Each rule adds its hints when its condition holds, in this order.
constexpr void (*Rules[])(const DiagnosisReport&, Hints&) = {
    NoCard, Limited, Cards, Typed, NoAnswer, NotAnswers, RegistryFull,
};

} // namespace

std::vector<std::string> DiagnosisHints(const DiagnosisReport& report)
{
    Hints hints;
    for (const auto rule : Rules)
        rule(report, hints);
    return hints;
}
