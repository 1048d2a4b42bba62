#pragma once

#include <wx/string.h>

class wxWindow;

// Hands a page to the user's web browser, or tells the user, over parent,
// that there is none.
void OpenInBrowser(const wxString& url, wxWindow* parent);
