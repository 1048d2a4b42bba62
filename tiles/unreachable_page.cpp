/*
 * Builds one complete HTML document as a string. UnreachablePage gathers the body in order: the
 * table of the camera, a section for each problem it has words for, then the link, which is added
 * whatever the problems are; head and style are put round it last. Text is escaped where it meets
 * the tags: Escaped does it for raw bytes and Code for commands, while Paragraph takes finished
 * HTML and leaves escaping to its caller. Nothing is kept between calls.
 */
#include "tiles/unreachable_page.h"

#include "base/network_text.h"
#include "net/ipv4_address.h"

namespace {

// Escaping comes last, after decoding and OneLineText, so no later step can bring a raw '<' or '&'
// into the page.
wxString Escaped(const std::string& bytes)
{
    return HtmlEscaped(OneLineText(FromNetworkText(bytes)));
}

// Takes raw text: an argument escaped beforehand would be escaped twice, and the user would copy
// entities instead of the command.
wxString Code(const wxString& text)
{
    return "<pre>" + HtmlEscaped(text) + "</pre>\n";
}

// html goes in as it is, so the caller escapes names and addresses, as SecondAddress does with the
// card's name.
wxString Paragraph(const wxString& html)
{
    return "<p>" + html + "</p>\n";
}

// The mask clears the host bits: a card address ending in .20 with prefix 24 gives the network
// ending in .0/24.
wxString Network(const NetworkCard& card)
{
    return Ipv4Text(card.address & NetmaskOfPrefix(card.prefix)) + "/"
           + std::to_string(card.prefix);
}

// The commands that give card a second address, and take it away again.
wxString SecondAddress(const NetworkCard& card, const SpareAddress& spare)
{
    // Kept unescaped because Code escapes it within the commands; only the paragraph below has to
    // escape it itself.
    const wxString name = FromNetworkText(card.name);
    const wxString address = Ipv4Text(spare.address);
    const wxString withPrefix = address + "/" + std::to_string(spare.prefix);
    const wxString mask = Ipv4Text(NetmaskOfPrefix(spare.prefix));
    wxString html = Paragraph("On Linux, give " + HtmlEscaped(name) + " a second address in "
                              "the camera's network:");
    html += Code("sudo ip addr add " + withPrefix + " dev " + name);
    html += Paragraph("and to undo it:");
    html += Code("sudo ip addr del " + withPrefix + " dev " + name);
    html += Paragraph("On Windows, in a command prompt run as administrator:");
    html += Code("netsh interface ipv4 add address \"" + name + "\" " + address + " " + mask);
    html += Paragraph("and to undo it:");
    html += Code("netsh interface ipv4 delete address \"" + name + "\" " + address);
    html += Paragraph("Then open the camera's page, change the camera's address on its own page "
                      "to one in your network, and remove the extra address.");
    return html;
}

} // namespace

wxString HtmlEscaped(const wxString& text)
{
    wxString escaped;
    escaped.reserve(text.length());
    // A single pass over the source, so the '&' of an entity just written is not escaped again.
    // Both quote marks are replaced because the result also stands in quoted attributes, such as
    // the href of the link.
    for (const wxUniChar c : text) {
        switch (c.GetValue()) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

wxString UnreachablePage(const CameraSnapshot& camera, const CameraProblems& problems,
                         const std::vector<std::string>& taken, const wxString& pageUrl)
{
    const wxString serial = Escaped(camera.serial);
    wxString body = "<h1>This camera's page cannot be reached from here</h1>\n";
    body += "<table>\n<tr><th>Name</th><td>" + Escaped(camera.name) + "</td></tr>\n"
            "<tr><th>Serial</th><td>" + serial + "</td></tr>\n";
    // Empty slots give no row, so a camera without addresses shows just its name and serial.
    for (const AddressSlot& slot : camera.slots)
        if (!slot.address.empty())
            body += "<tr><th>Address</th><td>" + Escaped(slot.address) + "</td></tr>\n";
    body += "</table>\n";

    for (const ProblemAt& at : problems.problems) {
        const wxString address = Escaped(at.address);
        // A problem may come without a card. The sentences then say "its card", and the card's
        // address, its network and the commands are left out.
        const wxString card = at.card ? Escaped(at.card->name) : wxString("its card");
        const wxString cardAddress =
            at.card ? Ipv4Text(at.card->address) + "/" + std::to_string(at.card->prefix) : "";
        switch (at.problem) {
        case CameraProblem::OtherSubnet:
        // Both problems share heading, paragraph and commands; just the reason given in why
        // differs.
        case CameraProblem::LinkLocal: {
            body += "<h2>" + HtmlEscaped(FromNetworkText(ProblemLine(at, camera.serial))) + "</h2>\n";
            wxString why = "The camera answered on " + card;
            if (at.card)
                why += " (" + cardAddress + ")";
            why += at.problem == CameraProblem::LinkLocal
                       ? ", but its link-local address " + address
                             + " is in no network this computer has there, so its page "
                               "cannot be opened."
                       : ", but its address " + address + " lies outside " + card
                             + "'s network " + (at.card ? Network(*at.card) : wxString())
                             + ", so this computer has no way to its page.";
            body += Paragraph(why);
            // The commands need a card to name and a spare address to give it; when either is
            // missing, the explanation stands alone.
            const std::optional<SpareAddress> spare = SpareAddressNear(at.address, taken);
            if (at.card && spare)
                body += SecondAddress(*at.card, *spare);
            break;
        }
        case CameraProblem::AddressConflict: {
            const wxString claimants = Escaped(ClaimantsText(at));
            body += "<h2>Address " + address + " is claimed by "
                    + std::to_string(at.claimedBy) + " cameras</h2>\n";
            body += Paragraph("The cameras " + claimants + " all hold " + address
                              + ": any of them may answer, so the page that opens may belong to "
                                "another camera. Give each camera an address of its own on its "
                                "page, one at a time, with only that camera plugged in.");
            break;
        }
        }
    }
    // Escaped as an attribute, so a '&' or a quote mark in pageUrl cannot end or alter the href.
    body += Paragraph("<a href=\"" + HtmlEscaped(pageUrl) + "\">Open Anyway</a>");

    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
           "Camera out of reach</title>\n<style>"
           "body{font-family:sans-serif;margin:16px;line-height:1.4}"
           "h1{font-size:1.3em}h2{font-size:1.05em;margin-top:1.2em}"
           "th{text-align:left;padding-right:12px}"
           "pre{background:#f2f2f2;padding:6px 8px;white-space:pre-wrap;word-break:break-all}"
           "</style></head>\n<body>\n"
           + body + "</body></html>\n";
}
