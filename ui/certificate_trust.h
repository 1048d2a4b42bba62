#pragma once

#include "trust/trusted_certificates.h"

#include <wx/string.h>

#include <memory>
#include <string>

class wxWebView;
class wxWindowDestroyEvent;

// The web pane's part in camera pages served over HTTPS with a
// certificate this computer does not trust. WebKitGTK's TLS failure of the
// camera's own page shows a local page that explains it, with the
// certificate's fingerprint, and lets the user trust it for that camera's
// serial; a certificate is let through only when it is the one stored for
// the serial of the camera whose page is open. Other back ends (IE on
// Windows) give no certificate to look at: there they show their own
// error page, and nothing is let through here.
class CertificateTrust {
public:
    CertificateTrust(wxWebView* view, wxString configPath);
    ~CertificateTrust();
    CertificateTrust(const CertificateTrust&) = delete;
    CertificateTrust& operator=(const CertificateTrust&) = delete;

    // The camera whose page loads next; host: its address as the page has it.
    void Opening(const std::string& serial, const std::string& name, const wxString& host);
    // Before the engine goes to url: true when this stops it (a link of the
    // explanation page, or an allowance of this run that no longer holds
    // for the camera open).
    bool Intercepts(const wxString& url);

    bool HasTrusted(const std::string& serial) const;
    // Empty when forgotten, else why the file could not say so.
    std::string Forget(const std::string& serial);

    struct Native; // the back end's part

private:
    void OnViewDestroyed(wxWindowDestroyEvent& event);

    wxWebView* view;
    TrustedCertificates trusted;
    std::unique_ptr<Native> native;
};
