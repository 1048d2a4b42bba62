#include "ui/browser_launch.h"

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

void OpenInBrowser(const wxString& url, wxWindow* parent)
{
    bool opened;
    {
        // Without a browser the toolkit would show its error log.
        wxLogNull quiet;
        opened = wxLaunchDefaultBrowser(url);
    }
    if (!opened) {
        wxMessageBox("No web browser is set up on this computer.", "Open in Browser",
                     wxOK | wxICON_INFORMATION | wxCENTRE, parent);
    }
}
