#include "ui/web_pane.h"

#include "config/config_file.h"
#include "tiles/camera_page.h"
#include "tiles/page_address.h"
#include "ui/browser_launch.h"
#include "ui/web_engine.h"

#include <algorithm>

#include <cstdio>

#include <wx/webview.h>
#ifdef _WIN32
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msw/registry.h>
#include <wx/msw/webview_edge.h>
#include <wx/msw/webview_ie.h>
#include <wx/stdpaths.h>
#endif

namespace {

#if defined(_WIN32) && !wxUSE_WEBVIEW_EDGE
// The IE back end renders like IE7 unless the program is listed, by its
// file name, for a later mode; read when the first web view is made. The
// toolkit's own helper gives up, with a warning box, where the key does not
// exist yet.
void UseModernIeMode()
{
    wxLogNull quiet;
    const wxString program = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetFullName();
    wxRegKey key(wxRegKey::HKCU, "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl"
                                 "\\FEATURE_BROWSER_EMULATION");
    if (key.Create())
        key.SetValue(program, wxWEBVIEWIE_EMU_IE11_FORCE); // 11001, whatever a page declares
}
#endif

wxWebView* MakeWebView(wxWindow* parent)
{
#if defined(_WIN32) && wxUSE_WEBVIEW_EDGE
    return new wxWebViewEdge(parent, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                             0, "wxWebView");
#else
#if defined(_WIN32)
    UseModernIeMode();
#endif
    return wxWebView::New(parent, wxID_ANY, "about:blank", wxDefaultPosition, wxDefaultSize,
                          wxWebViewBackendDefault, 0, "wxWebView");
#endif
}

// The refusal page's link; the view never loads it.
const wxString OpenLink = "kovil-open-in-browser:";

} // namespace

WebPane::WebPane(wxWindow* parent)
    : view(MakeWebView(parent)), certificates(view, ConfigFilePath())
{
    if (view) {
        view->Bind(wxEVT_WEBVIEW_NAVIGATING, &WebPane::OnNavigating, this);
        view->Bind(wxEVT_WEBVIEW_LOADED, &WebPane::OnDone, this);
        view->Bind(wxEVT_WEBVIEW_ERROR, &WebPane::OnDone, this);
    }
    engine = std::make_unique<WebEngine>(view, [this] {
        engineBusy = false;
        Proceed();
    });
    engine->WatchTopLevel([this](const wxString& url) { return AllowTopLevel(url); });
}

WebPane::~WebPane() = default;

wxWindow* WebPane::View() const
{
    return view;
}

void WebPane::Open(const std::array<wxString, 2>& addresses, const std::string& serial,
                   const std::string& name)
{
    const std::optional<wxString> page = CameraPage(addresses);
    if (!page || !view)
        return;
    certificates.Opening(serial, name, page->AfterFirst('/').AfterFirst('/'));
    const wxString host = ReadPageAddress(*page)->host;
    if (owners.Claim(host, serial)
        && std::find(toForget.begin(), toForget.end(), host) == toForget.end())
        toForget.push_back(host);
    asked = *page;
    ++opened;
    loadWaits = true;
    refusalShown = false;
    instead.reset();
    // Before the calls below, which may end the load they supersede at once.
    pageLoad.Requested(asked);
    view->Stop();
    view->SetPage(wxString(), wxString());
    view->SetCursor(wxCursor(wxCURSOR_WAIT));
    Proceed();
}

void WebPane::ShowInstead(const std::array<wxString, 2>& addresses, const std::string& serial,
                          const std::string& name, const wxString& html)
{
    const std::optional<wxString> page = CameraPage(addresses);
    if (!page || !view)
        return;
    // Whatever load was under way is given up, and its cursor with it.
    asked = *page;
    ++opened;
    loadWaits = false;
    refusalShown = false;
    instead = Instead{addresses, serial, name, *page};
    pageLoad = PageLoadWatch();
    view->Stop();
    view->SetCursor(wxNullCursor);
    view->SetPage(html, wxString());
}

void WebPane::Proceed()
{
    if (engineBusy || !loadWaits)
        return;
    if (!toForget.empty()) {
        const wxString host = toForget.back();
        toForget.pop_back();
        engineBusy = true;
        engine->ForgetHost(host, [this] {
            engineBusy = false;
            Proceed();
        });
        return;
    }
    loadWaits = false;
    view->LoadURL(asked);
}

bool WebPane::AllowTopLevel(const wxString& url)
{
    if (JudgeNavigation(asked, url) == NavigationVerdict::Follow)
        return true;
    // Not from inside the engine's own notice of the load, and not over a
    // page asked for since.
    view->CallAfter([this, url, of = opened] {
        if (of == opened)
            ShowRefusal(url);
    });
    return false;
}

void WebPane::ShowRefusal(const wxString& url)
{
    refused = url;
    refusalShown = true;
    view->SetPage(RefusedNavigationPage(url, OpenLink, OpensInBrowser(url)), wxString());
}

bool WebPane::HasTrustedCertificate(const std::string& serial) const
{
    return certificates.HasTrusted(serial);
}

void WebPane::ForgetTrustedCertificate(const std::string& serial)
{
    const std::string problem = certificates.Forget(serial);
    if (!problem.empty()) {
        std::fprintf(stderr, "trusted certificates: not forgotten: %s\n", problem.c_str());
        std::fflush(stderr);
    }
}

void WebPane::OnNavigating(wxWebViewEvent& event)
{
    // Before the load is watched: a load stopped here never starts.
    if (certificates.Intercepts(event.GetURL())) {
        event.Veto();
        return;
    }
    // Open Anyway: the camera's page, as a click on its tile would load it.
    const wxString url = event.GetURL();
    if (instead && SamePage(url, instead->page)) {
        event.Veto();
        view->CallAfter([this, of = opened] {
            if (of != opened || !instead)
                return;
            const Instead camera = *instead;
            Open(camera.addresses, camera.serial, camera.name);
        });
        return;
    }
    if (event.GetURL() == OpenLink) {
        event.Veto();
        if (refusalShown && OpensInBrowser(refused))
            OpenInBrowser(refused, view->GetParent());
        return;
    }
    pageLoad.Navigating(event.GetURL());
    event.Skip();
}

void WebPane::OnDone(wxWebViewEvent& event)
{
    if (pageLoad.Ended())
        view->SetCursor(wxNullCursor);
    event.Skip();
}
