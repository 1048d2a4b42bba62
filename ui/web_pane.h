#pragma once

#include "tiles/page_load_watch.h"
#include "tiles/page_navigation.h"
#include "ui/certificate_trust.h"

#include <wx/string.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WebEngine;
class wxWebView;
class wxWebViewEvent;
class wxWindow;

// The right pane: a camera's own web page in the toolkit's web view. It
// loads only what the page rule allows, keeps the busy cursor over the view
// until the page asked for ends, keeps each device's website data from the
// next device at its address, and does not follow a page to another host.
class WebPane {
public:
    // Makes the web view as a child of parent. Without a web engine the
    // toolkit gives none: then View() is null and nothing loads.
    explicit WebPane(wxWindow* parent);
    ~WebPane();
    WebPane(const WebPane&) = delete;
    WebPane& operator=(const WebPane&) = delete;

    wxWindow* View() const;
    // Loads the page of a tile with these addresses, if it may open one;
    // serial and name are the camera's (empty when not known), for the
    // trust in its certificate and to tell another device at an address.
    void Open(const std::array<wxString, 2>& addresses, const std::string& serial,
              const std::string& name);
    // Shows html, a local page, in place of the page of a camera that
    // cannot be reached from here; its link to the camera's page opens
    // that page as Open does.
    void ShowInstead(const std::array<wxString, 2>& addresses, const std::string& serial,
                     const std::string& name, const wxString& html);
    bool HasTrustedCertificate(const std::string& serial) const;
    void ForgetTrustedCertificate(const std::string& serial);

private:
    // Loads the page asked for once the engine is ready and no host's data
    // is still being removed.
    void Proceed();
    bool AllowTopLevel(const wxString& url);
    void ShowRefusal(const wxString& url);
    void OnNavigating(wxWebViewEvent& event);
    void OnDone(wxWebViewEvent& event);

    wxWebView* view;
    PageLoadWatch pageLoad; // the busy cursor is up until the page ends
    CertificateTrust certificates;
    SiteOwners owners;
    wxString asked;                 // the camera page last asked for
    unsigned opened = 0;            // how many were asked for
    bool loadWaits = false;         // and not loaded yet
    std::vector<wxString> toForget; // hosts whose data goes before it loads
    bool engineBusy = true;         // not ready yet, or removing data
    wxString refused;               // what the refusal page offers the browser
    bool refusalShown = false;
    // The camera whose page the local page stands in for, while it shows.
    struct Instead {
        std::array<wxString, 2> addresses;
        std::string serial;
        std::string name;
        wxString page;
    };
    std::optional<Instead> instead;
    std::unique_ptr<WebEngine> engine;
};
