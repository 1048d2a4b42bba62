#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

class wxTextCtrl;

// The diagnosis as text, asked anew every second while the dialog is open,
// and a Copy button that puts it on the clipboard for a support ticket.
class DiagnosticsDialog : public wxDialog {
public:
    // Interface thread; report is called there too.
    DiagnosticsDialog(wxWindow* parent, std::function<wxString()> report);

private:
    void ShowReport();
    void OnTimer(wxTimerEvent& event);
    void OnCopy(wxCommandEvent& event);

    const std::function<wxString()> report;
    wxTextCtrl* text;
    wxTimer timer;
};
