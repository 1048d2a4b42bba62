/*
 * Shows a text report that a timer renews while the dialog exists. The constructor, the timer and
 * the Copy button all go through ShowReport, which calls the report function and touches the
 * control only on a change.
 */
#include "ui/diagnostics_dialog.h"

#include "ui/clipboard_text.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {
constexpr int RefreshPeriodMs = 1000;
const wxSize InitialSize(640, 480);
} // namespace

DiagnosticsDialog::DiagnosticsDialog(wxWindow* parent, std::function<wxString()> report)
    : wxDialog(parent, wxID_ANY, "Diagnostics", wxDefaultPosition, InitialSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      report(std::move(report))
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    // Unwrapped lines in a fixed-width font keep the report's columns aligned; long lines scroll
    // sideways.
    text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    text->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    outer->Add(text, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* copy = new wxButton(this, wxID_COPY, "Copy");
    buttons->Add(copy, 0, wxRIGHT, 5);
    buttons->Add(new wxButton(this, wxID_CLOSE, "Close"), 0);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(outer);
    // Escape and the window's close box then act as the Close button, which needs no handler of
    // its own.
    SetEscapeId(wxID_CLOSE);

    copy->Bind(wxEVT_BUTTON, &DiagnosticsDialog::OnCopy, this);
    timer.SetOwner(this);
    Bind(wxEVT_TIMER, &DiagnosticsDialog::OnTimer, this);
    // Filled before the timer starts, or the text would stay empty for the first second.
    ShowReport();
    timer.Start(RefreshPeriodMs, wxTIMER_CONTINUOUS);
    copy->SetFocus();
    Centre(wxBOTH);
}

void DiagnosticsDialog::ShowReport()
{
    // Set only when it changed, so a reader's selection and scroll stay.
    const wxString now = report();
    if (now != text->GetValue())
        text->ChangeValue(now);
}

void DiagnosticsDialog::OnTimer(wxTimerEvent&)
{
    ShowReport();
}

void DiagnosticsDialog::OnCopy(wxCommandEvent&)
{
    // Asked once more, so the copy is not up to a second old.
    ShowReport();
    CopyToClipboard(text->GetValue());
}
