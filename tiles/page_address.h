#pragma once

#include <wx/string.h>

#include <optional>

// A web address in the parts the engine compares: the scheme and host in
// lower case, the port with the scheme's default made explicit, and the rest
// (path, query, fragment) as it stands, "/" for none. Only addresses with a
// host ("scheme://host...") are read.
struct PageAddress {
    wxString scheme;
    wxString host;
    long port = -1; // -1: none given and no default known
    wxString rest;

    bool operator==(const PageAddress& other) const;
};

std::optional<PageAddress> ReadPageAddress(const wxString& url);

// Whether two addresses name the same page, as the engine reports one it
// was asked for: "http://10.0.0.1:80" is "http://10.0.0.1/". Text that is
// not such an address is the same only as itself.
bool SamePage(const wxString& a, const wxString& b);
