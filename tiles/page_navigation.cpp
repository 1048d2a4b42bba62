/*
 * Decides where the embedded view may go and builds the page shown in place of a refused address.
 * JudgeNavigation and OpensInBrowser both rest on ReadPageAddress, so hosts are compared in lower
 * case and without port or user name. SiteOwners keeps its own record of the serial last claimed
 * for each host.
 */
#include "tiles/page_navigation.h"

#include "tiles/page_address.h"

#include <optional>

namespace {

bool IsWebScheme(const wxString& scheme)
{
    return scheme == "http" || scheme == "https";
}

wxString EscapedHtml(const wxString& text)
{
    wxString out;
    // One pass over the source text, so the & of an entity just written is not escaped again.
    for (const wxUniChar c : text) {
        switch (c.GetValue()) {
        case '&': out << "&amp;"; break;
        case '<': out << "&lt;"; break;
        case '>': out << "&gt;"; break;
        case '"': out << "&quot;"; break;
        case '\'': out << "&#39;"; break;
        default: out << c; break;
        }
    }
    return out;
}

} // namespace

NavigationVerdict JudgeNavigation(const wxString& cameraPage, const wxString& target)
{
    const std::optional<PageAddress> camera = ReadPageAddress(cameraPage);
    if (!camera)
        return NavigationVerdict::Follow;
    const std::optional<PageAddress> to = ReadPageAddress(target);
    if (!to) {
        // "http:10.0.0.2" and the like are web addresses too, read loosely
        // by the engine; only what is plainly no web address is followed.
        const wxString lower = target.Lower();
        return lower.StartsWith("http:") || lower.StartsWith("https:")
            ? NavigationVerdict::OtherHost
            : NavigationVerdict::Follow;
    }
    if (!IsWebScheme(to->scheme) || to->host == camera->host)
        return NavigationVerdict::Follow;
    return NavigationVerdict::OtherHost;
}

bool OpensInBrowser(const wxString& url)
{
    const std::optional<PageAddress> page = ReadPageAddress(url);
    if (!page || !IsWebScheme(page->scheme))
        return false;
    // One argument for the browser, and nothing it reads as a second line.
    for (const wxUniChar c : url) {
        // Anything below 0x21 is a space or a control character, line breaks and tabs among them;
        // 0x7f is the delete character.
        if (c < 0x21 || c == 0x7f)
            return false;
    }
    return true;
}

wxString RefusedNavigationPage(const wxString& target, const wxString& openLink,
                               bool offerBrowser)
{
    wxString page = "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
                    "<body style=\"font-family:sans-serif;margin:2em;background:#fff;color:#222\">"
                    "<p>The camera's page tried to open a page of another host:</p><p><code>";
    // The target is text chosen by the camera's page, so it is escaped before it enters the
    // markup.
    page << EscapedHtml(target) << "</code></p>";
    if (offerBrowser)
        page << "<p><a href=\"" << EscapedHtml(openLink) << "\">Open in Browser</a></p>";
    page << "</body></html>";
    return page;
}

bool SiteOwners::Claim(const wxString& host, const std::string& serial)
{
    // try_emplace leaves an existing owner in place, so the old serial can still be compared
    // before it is replaced.
    const auto [it, added] = owners.try_emplace(host, serial);
    if (added)
        return false;
    // For one host, claims by "A", "A", "B" return false, false, true. An empty serial never
    // counts as the same camera, not even after another empty one.
    const bool other = serial.empty() || it->second != serial;
    it->second = serial;
    return other;
}
