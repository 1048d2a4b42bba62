#include "ui/web_pane.h"

#include "config/config_file.h"
#include "tiles/camera_page.h"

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

} // namespace

WebPane::WebPane(wxWindow* parent)
    : view(MakeWebView(parent)), certificates(view, ConfigFilePath())
{
    if (!view)
        return;
    view->Bind(wxEVT_WEBVIEW_NAVIGATING, &WebPane::OnNavigating, this);
    view->Bind(wxEVT_WEBVIEW_LOADED, &WebPane::OnDone, this);
    view->Bind(wxEVT_WEBVIEW_ERROR, &WebPane::OnDone, this);
}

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
    // Before the calls below, which may end the load they supersede at once.
    pageLoad.Requested(*page);
    view->Stop();
    view->SetPage(wxString(), wxString());
    view->LoadURL(*page);
    view->SetCursor(wxCursor(wxCURSOR_WAIT));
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
    pageLoad.Navigating(event.GetURL());
    event.Skip();
}

void WebPane::OnDone(wxWebViewEvent& event)
{
    if (pageLoad.Ended())
        view->SetCursor(wxNullCursor);
    event.Skip();
}
