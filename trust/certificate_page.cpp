/*
 * Turns the facts about a distrusted certificate into one HTML document. Whether facts.pinned
 * holds a value decides the heading and the middle part: with it the page sets the old and the new
 * fingerprint side by side, without it the page shows the new one alone. Problems, subject and
 * dates follow the same path in both cases, and the three links close the page. The code only
 * builds text; what a link does is up to whoever handles its URL.
 */
#include "trust/certificate_page.h"

#include "base/network_text.h"
#include "tiles/unreachable_page.h"
#include "trust/tls_problems.h"

#include <vector>

namespace {

wxString Escaped(const std::string& bytes)
{
    return HtmlEscaped(OneLineText(FromNetworkText(bytes)));
}

// Both arguments go in as HTML: name is a literal at each call, and html must be escaped by the
// caller.
wxString Row(const wxString& name, const wxString& html)
{
    return "<tr><th>" + name + "</th><td>" + html + "</td></tr>\n";
}

// Escapes the URL but not the text, which is a literal at each call.
wxString Link(const wxString& url, const wxString& text)
{
    return "<a href=\"" + HtmlEscaped(url) + "\">" + text + "</a>";
}

} // namespace

wxString UntrustedCertificatePage(const CertificateFacts& facts, const CertificatePageLinks& links)
{
    // Also guards the use of *facts.pinned below, which is read in the changed branch alone.
    const bool changed = facts.pinned.has_value();
    wxString body = changed ? "<h1>This camera's certificate has changed</h1>\n"
                            : "<h1>The camera's page uses a certificate that this computer does "
                              "not trust</h1>\n";
    body += "<table>\n" + Row("Name", Escaped(facts.name)) + Row("Serial", Escaped(facts.serial))
            + Row("Address", HtmlEscaped(OneLineText(facts.address))) + "</table>\n";

    // With no flag set there are no words, and the introducing sentence is left out together with
    // the list. Flags for unknown authority and expired (1 + 8 = 9) give two items, in that order.
    const std::vector<std::string> words = TlsProblemWords(facts.problems);
    if (!words.empty()) {
        body += "<p>The certificate is:</p>\n<ul>\n";
        for (const std::string& word : words)
            body += "<li>" + HtmlEscaped(wxString::FromUTF8(word)) + "</li>\n";
        body += "</ul>\n";
    }

    if (changed) {
        body += "<p>The certificate trusted for this camera before is not the one it shows now. "
                "That happens after a factory reset or a new certificate made on the camera; it "
                "also happens when another device answers in its place. Compare the new "
                "fingerprint with the one on the camera's label or setup page.</p>\n";
        body += "<table class=\"prints\">\n"
                + Row("Trusted before", "<code>" + HtmlEscaped(*facts.pinned) + "</code>")
                + Row("Shown now", "<code>" + HtmlEscaped(facts.fingerprint) + "</code>")
                + "</table>\n";
    } else {
        body += "<p>Compare its fingerprint with the one on the camera's label or setup page "
                "before you trust it. Trust is kept for this camera alone, by its serial, "
                "whatever its address.</p>\n";
        body += "<table class=\"prints\">\n"
                + Row("SHA-256 fingerprint", "<code>" + HtmlEscaped(facts.fingerprint) + "</code>")
                + "</table>\n";
    }
    // The subject row is there even when its text is empty, unlike the date rows, which are left
    // out.
    body += "<table>\n" + Row("Subject", HtmlEscaped(OneLineText(facts.subject)));
    if (!facts.validFrom.empty())
        body += Row("Valid from", HtmlEscaped(OneLineText(facts.validFrom)));
    if (!facts.validUntil.empty())
        body += Row("Valid until", HtmlEscaped(OneLineText(facts.validUntil)));
    body += "</table>\n";

    body += "<p class=\"links\">" + Link(links.trust, "Trust This Camera") + " "
            + Link(links.browser, "Open in Browser") + " " + Link(links.cancel, "Cancel")
            + "</p>\n";

    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
           "Certificate not trusted</title>\n<style>"
           "body{font-family:sans-serif;margin:16px;line-height:1.4}"
           "h1{font-size:1.3em}th{text-align:left;padding-right:12px;vertical-align:top}"
           "code{word-break:break-all}.links a{margin-right:18px}"
           "</style></head>\n<body>\n"
           + body + "</body></html>\n";
}
