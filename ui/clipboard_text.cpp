#include "ui/clipboard_text.h"

#include <wx/clipbrd.h>
#include <wx/log.h>

void CopyToClipboard(const wxString& text)
{
    // The toolkit would show its error log for a clipboard it cannot open.
    wxLogNull quiet;
    wxClipboardLocker locker;
    if (!locker)
        return;
    if (wxTheClipboard->SetData(new wxTextDataObject(text)))
        wxTheClipboard->Flush();
}
