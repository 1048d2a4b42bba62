#pragma once

#include "tiles/page_load_watch.h"
#include "ui/certificate_trust.h"

#include <wx/string.h>

#include <array>
#include <string>

class wxWebView;
class wxWebViewEvent;
class wxWindow;

// The right pane: a camera's own web page in the toolkit's web view. It
// loads only what the page rule allows, and keeps the busy cursor over the
// view until the page asked for ends.
class WebPane {
public:
    // Makes the web view as a child of parent. Without a web engine the
    // toolkit gives none: then View() is null and nothing loads.
    explicit WebPane(wxWindow* parent);
    WebPane(const WebPane&) = delete;
    WebPane& operator=(const WebPane&) = delete;

    wxWindow* View() const;
    // Loads the page of a tile with these addresses, if it may open one;
    // serial and name are the camera's, for the trust in its certificate.
    void Open(const std::array<wxString, 2>& addresses, const std::string& serial,
              const std::string& name);
    bool HasTrustedCertificate(const std::string& serial) const;
    void ForgetTrustedCertificate(const std::string& serial);

private:
    void OnNavigating(wxWebViewEvent& event);
    void OnDone(wxWebViewEvent& event);

    wxWebView* view;
    PageLoadWatch pageLoad; // the busy cursor is up until the page ends
    CertificateTrust certificates;
};
