#pragma once

#include <wx/string.h>

#include <optional>
#include <string>

// What the explanation page shows of a camera whose page came with a
// certificate this computer does not trust. Names and serials come from
// the network, subject and dates from the certificate: all of it is shown
// as escaped text only.
struct CertificateFacts {
    std::string name;   // the camera's, as it sent it
    std::string serial; // likewise
    wxString address;   // the host of the page
    unsigned problems = 0; // TlsProblem bits
    std::string fingerprint;
    wxString subject;
    wxString validFrom; // empty when unknown
    wxString validUntil;
    // When the user trusted another certificate for this serial before.
    std::optional<std::string> pinned;
};

// Where the page's three links lead; the web pane knows them by heart.
struct CertificatePageLinks {
    wxString trust;
    wxString browser;
    wxString cancel;
};

wxString UntrustedCertificatePage(const CertificateFacts& facts, const CertificatePageLinks& links);
