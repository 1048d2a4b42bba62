/*
 * Turns a diagnosis report into sentences that tell the reader what went wrong and what to try.
 * DiagnosisHints runs the rules of one table in order; each rule reads the report, which stays
 * unchanged, and appends its lines or none. The rules do not look at each other's hints, so the
 * table order decides just the order of the text. Small helpers above them settle shared
 * questions, such as whether a request failed, and shared wording.
 */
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
    // One request sent by any of the three ways is enough.
    return report.limited.sent
        || std::any_of(report.interfaces.begin(), report.interfaces.end(),
                       [](const CardRequest& card) { return card.result.sent; })
        || std::any_of(report.typed.begin(), report.typed.end(),
                       [](const TypedReport& typed) { return typed.result.sent; });
}

bool Failed(const RequestResult& result)
{
    // A request that was not tried has not failed, so it brings no hint.
    return result.tried && !result.sent;
}

bool NoRouteButCards(const DiagnosisReport& report)
{
    // At least one card must have sent; without that, the failed broadcast is reported with its
    // error instead.
    return Failed(report.limited) && report.limited.unreachable
        && std::any_of(report.interfaces.begin(), report.interfaces.end(),
                       [](const CardRequest& card) { return card.result.sent; });
}

std::string Count(std::uint64_t count, const char* one, const char* many)
{
    // Only exactly 1 takes the singular: "1 answer", but "0 answers" and "2 answers".
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

std::string ListOf(const std::vector<std::string>& names, bool complete)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A complete list reads "A, B and C". An incomplete one keeps the comma before its last
        // name, because the closing "and" belongs to the other addresses: "A, B, C and other
        // addresses".
        if (i > 0)
            text += (i + 1 == names.size() && complete) ? " and " : ", ";
        text += names[i];
    }
    if (!complete)
        text += " and other addresses";
    return text;
}

// How the reader of the report asks a camera by its address.
const char* AskByAddress(const DiagnosisReport& report)
{
    return report.reader == ReportReader::Find ? "-a" : "Detect Camera";
}

std::string CardText(const std::string& name, std::uint32_t address, int prefix)
{
    return "card " + name + " (" + Ipv4Text(address) + '/' + std::to_string(prefix) + ')';
}

void NoCard(const DiagnosisReport& report, Hints& hints)
{
    // A card without a subnet broadcast is still up, so narrowCards rules this hint out too.
    // Without a tried broadcast nothing is said.
    if (!report.limited.tried || !report.interfaces.empty() || !report.narrowCards.empty())
        return;
    const ReceptionCounts& received = report.received;
    // The first test matters because with no answers at all both counts would be equal at 0.
    if (received.answers > 0 && received.ownAnswers == received.answers)
        hints.push_back("cameras answered from only this computer's own addresses: no network "
                        "card is up");
    else
        hints.push_back("no network card is up");
}

void NarrowCards(const DiagnosisReport& report, Hints& hints)
{
    for (const NetworkCard& card : report.narrowCards)
        hints.push_back(CardText(card.name, card.address, card.prefix)
                        + " has no subnet broadcast: cameras behind it need "
                        + AskByAddress(report) + " with their address or range");
}

void Limited(const DiagnosisReport& report, Hints& hints)
{
    // This case is also a failed broadcast, so it must be tested first; the cards did send, and
    // the plain error would mislead.
    if (NoRouteButCards(report))
        hints.push_back("no default route: cards used directly");
    else if (Failed(report.limited))
        hints.push_back("the broadcast to 255.255.255.255 failed: " + report.limited.error);
}

void Cards(const DiagnosisReport& report, Hints& hints)
{
    for (const CardRequest& card : report.interfaces) {
        if (Failed(card.result))
            hints.push_back(CardText(card.name, card.address, card.prefix)
                            + " could not broadcast to "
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
    // Silence tells something only when a request went out. Any datagram counted, even one that
    // was no camera's answer, keeps this hint back.
    if (AnySent(report) && report.received.Datagrams() == 0)
        hints.push_back("no answer on port " + std::to_string(report.port)
                        + ": a firewall may block UDP answers to this port, or no camera is on "
                          "these networks; cameras on other subnets need "
                        + AskByAddress(report) + " with their address or range");
}

// Senders as a hint names them: the first few, then "and other addresses"
// unless those few sent all total of them.
std::string SenderList(const std::vector<SourceCount>& senders, std::uint64_t total)
{
    std::uint64_t accounted = 0;
    std::vector<std::string> names;
    for (const SourceCount& sender : senders) {
        // Senders past the third are summed too, though not named. With a total of 10 and two
        // senders of 6 and 3, the sum is 9, so the list ends with "and other addresses".
        accounted += sender.count;
        if (names.size() < NamedSources)
            names.push_back(Ipv4Text(sender.address));
    }
    return ListOf(names, accounted == total && senders.size() <= NamedSources);
}

// Everything but a full list: what arrived was no camera's answer.
void NotAnswers(const DiagnosisReport& report, Hints& hints)
{
    // Answers with an empty "ip" are left out as well: they have a count and a rule of their own.
    constexpr Verdict NoAnswerReasons[] = {Verdict::Empty, Verdict::NotJson,
                                           Verdict::NotAnObject, Verdict::NoIp};
    std::uint64_t total = 0;
    std::vector<SourceCount> senders;
    for (const Verdict reason : NoAnswerReasons) {
        const RejectionCounts& counts = report.received.Of(reason);
        total += counts.count;
        // Only the first kept entries of sources are read. The count may be higher than their sum,
        // and SenderList shows that difference.
        for (std::size_t i = 0; i < counts.kept; ++i) {
            const SourceCount& source = counts.sources[i];
            // One address may appear under several reasons. Its counts are added up so it is named
            // once: 2 empty and 3 not JSON make one sender with 5.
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

    hints.push_back(Count(total, "datagram", "datagrams") + " from " + SenderList(senders, total)
                    + (total == 1 ? " was not a camera answer" : " were not camera answers"));
}

void NoAddress(const DiagnosisReport& report, Hints& hints)
{
    const RejectionCounts& counts = report.received.noAddress;
    if (counts.count == 0)
        return;
    // Copies just the kept part, so unused slots are not named as senders.
    const std::vector<SourceCount> senders(counts.sources.begin(),
                                           counts.sources.begin() + counts.kept);
    hints.push_back(Count(counts.count, "answer", "answers") + " from "
                    + SenderList(senders, counts.count) + " came with an empty \"ip\": a camera "
                    + "without an address cannot be reached");
}

std::string Seconds(double seconds)
{
    // Adding 0.5 before the cut rounds to the nearest second: 1.4 gives "1 s" and 1.5 gives "2 s".
    // Anything under 1 is worded, so "0 s" does not appear.
    return seconds < 1 ? std::string("less than 1 s")
                       : std::to_string(static_cast<std::uint64_t>(seconds + 0.5)) + " s";
}

// The list's state now, and its past spells as the past.
void RegistryFull(const DiagnosisReport& report, Hints& hints)
{
    const FullSpells& full = report.received.full;
    // Either count is enough for the hint, but the duration is given only when a spell has ended.
    if (full.ignoredEnded > 0 || full.ended > 0)
        hints.push_back("the camera list was full"
                        + (full.ended > 0 ? " for " + Seconds(full.endedSeconds) : std::string())
                        + "; " + Count(full.ignoredEnded, "answer was", "answers were")
                        + " ignored then");
    // Tested on its own, so a list that was full before and is full again gets both hints.
    if (full.now)
        hints.push_back("the camera list is full now: "
                        + Count(full.ignoredNow, "answer was", "answers were")
                        + " ignored; new cameras show once some expire");
}

// Each rule adds its hints when its condition holds, in this order.
constexpr void (*Rules[])(const DiagnosisReport&, Hints&) = {
    NoCard, NarrowCards, Limited, Cards, Typed, NoAnswer, NotAnswers, NoAddress, RegistryFull,
};

} // namespace

std::vector<std::string> DiagnosisHints(const DiagnosisReport& report)
{
    Hints hints;
    // An empty result means that no rule found anything to say.
    for (const auto rule : Rules)
        rule(report, hints);
    return hints;
}
