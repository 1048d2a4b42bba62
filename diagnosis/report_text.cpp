/*
 * Lays a finished report out as lines for a person: where answers must arrive, what was sent and
 * how it went, what came in, and the hints. Text from outside passes through Safe, so a card name
 * or an error cannot bring control characters to the terminal. Outcome words a request's result
 * the same way for the limited broadcast, the cards and the typed entries.
 */
#include "diagnosis/report_text.h"

#include "diagnosis/diagnosis_report.h"
#include "net/ipv4_address.h"
#include "base/untrusted_text.h"

namespace {

// Card names, error words and entries come from the system, the network or
// the user: as camera names are, escaped and valid UTF-8.
std::string Safe(const std::string& text)
{
    // Repaired first, so that the escaping works on valid UTF-8.
    return EscapeForTerminal(RepairUtf8(text));
}

std::string Outcome(const RequestResult& result)
{
    // Tested first: a fresh result has sent false and no error, and would otherwise read as a
    // failure without a reason.
    if (!result.tried)
        return "not tried yet";
    // The card is named only when its broadcast went out; if that failed, the error below is what
    // the user needs.
    if (result.sent && !result.askedBy.empty())
        return "asked by " + Safe(result.askedBy) + "'s subnet broadcast";
    return result.sent ? "sent" : "not sent: " + Safe(result.error);
}

std::string Sources(const RejectionCounts& counts)
{
    std::string text;
    for (std::size_t i = 0; i < counts.kept; ++i) {
        text += i == 0 ? ", latest from " : ", ";
        text += Ipv4Text(counts.sources[i].address) + " ("
            + std::to_string(counts.sources[i].count) + ')';
    }
    return text;
}

} // namespace

std::string ReportText(const DiagnosisReport& report)
{
    // Both branches are made std::string so that the conditional has one type.
    std::string text = "Answers must reach UDP port "
        + (report.port != 0 ? std::to_string(report.port) : std::string("(not known yet)"))
        + " of this computer.\n";

    text += "Requests:\n";
    text += "  255.255.255.255: " + Outcome(report.limited) + '\n';
    for (const CardRequest& card : report.interfaces)
        text += "  " + Ipv4Text(card.broadcast) + " on " + Safe(card.name) + " ("
            + Ipv4Text(card.address) + '/' + std::to_string(card.prefix)
            + "): " + Outcome(card.result) + '\n';
    // Listed among the requests so that a card which sends nothing is still accounted for.
    for (const NetworkCard& card : report.narrowCards)
        text += "  " + Safe(card.name) + " (" + Ipv4Text(card.address) + '/'
            + std::to_string(card.prefix) + "): no subnet broadcast\n";
    for (const TypedReport& typed : report.typed)
        text += "  typed " + Safe(typed.entry)
            + (typed.card.empty() ? "" : " on " + Safe(typed.card)) + ": " + Outcome(typed.result)
            + '\n';

    const ReceptionCounts& received = report.received;
    text += "Received: " + std::to_string(received.Datagrams()) + " datagrams, "
        + std::to_string(received.answers) + " camera answers\n";
    // Reasons with a count of 0 are left out here, while the JSON keeps them.
    for (std::size_t i = 0; i < RejectionCount; ++i) {
        const RejectionCounts& counts = received.rejected[i];
        if (counts.count > 0)
            text += "  " + std::string(RejectionName(static_cast<Verdict>(i))) + ": "
                + std::to_string(counts.count) + Sources(counts) + '\n';
    }
    text += "Cameras listed: " + std::to_string(report.cameras) + '\n';

    text += "Hints:\n";
    if (report.hints.empty())
        text += "  none\n";
    for (const std::string& hint : report.hints)
        text += "  " + Safe(hint) + '\n';
    return text;
}
