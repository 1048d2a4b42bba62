#pragma once

#include <wx/string.h>

#include <map>
#include <string>

// What the embedded view does with a top-level address it is about to go
// to, after the camera page it was asked to open.
enum class NavigationVerdict {
    Follow,
    // Another host than the camera's: a page may not take the view to a
    // host the user never chose, with no sign of it.
    OtherHost,
};

// The camera's own host is followed by any scheme and port (its HTTPS page
// among them); so is whatever is no http or https address (the blank page,
// and the local and data pages the engine itself refuses). With no camera
// page asked for, everything is followed.
NavigationVerdict JudgeNavigation(const wxString& cameraPage, const wxString& target);

// The short local page shown instead of a refused address: it names the
// address, and a link to openLink offers it to the browser when
// offerBrowser is true.
wxString RefusedNavigationPage(const wxString& target, const wxString& openLink,
                               bool offerBrowser);

// Whether an address may be handed to the user's browser: http or https
// with a host, nothing a browser would hand on to another program.
bool OpensInBrowser(const wxString& url);

// Which camera, by serial, each host's website data in the view came from,
// so that another device answering at an address meets none of it.
class SiteOwners {
public:
    // The page of host is about to be loaded for the camera with this
    // serial. True when the host's data may be another camera's: its page
    // was last loaded for another serial (or for an unknown one).
    bool Claim(const wxString& host, const std::string& serial);

private:
    std::map<wxString, std::string> owners;
};
