/*
 * Lays out the dialog once in the constructor and fills it on each ShowFor call, which sets the
 * text, fits the height and blocks until the dialog is closed. The windows belong to their parents
 * and the sizers to the windows they are set on, so nothing is deleted here.
 */
#include "ui/about_dialog.h"

#include "ui/app_icon.h"
#include "base/network_text.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#ifndef KOVIL_MAKER_URL
// Used only when the build does not define the macro itself.
#define KOVIL_MAKER_URL "https://kovil.example/"
#endif

wxString ProductText()
{
    // The texts are plain ASCII; the narrow conversion keeps them as they are.
    return FromNarrowText("Kovil Discovery\nVersion: v0.1\n\nKovil");
}

AboutDialog::AboutDialog(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* outer = new wxBoxSizer(wxVERTICAL);

    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);

    picture = new wxStaticBitmap(panel, wxID_ANY, LoadAppIcon(), wxDefaultPosition,
                                 wxDefaultSize, 0);
    grid->Add(picture, 0, wxALL, 5);
    text = new wxStaticText(panel, wxID_ANY, "MyLabel", wxDefaultPosition, wxDefaultSize, 0);
    // A negative width turns wrapping off; lines break only at the text's own newlines.
    text->Wrap(-1);
    grid->Add(text, 1, wxALL, 5);
    // An empty cell under the picture, so the link lands in the second column, below the text.
    grid->Add(0, 0, 1, wxEXPAND, 5);
    link = new wxHyperlinkCtrl(panel, wxID_ANY, KOVIL_MAKER_URL, KOVIL_MAKER_URL,
                               wxDefaultPosition, wxDefaultSize, wxHL_DEFAULT_STYLE);
    grid->Add(link, 0, wxLEFT, 5);

    panel->SetSizer(grid);
    panel->Layout();
    grid->Fit(panel);
    outer->Add(panel, 1, wxEXPAND | wxALL, 5);

    buttonSizer = new wxStdDialogButtonSizer();
    okButton = new wxButton(this, wxID_OK, wxString(), wxDefaultPosition, wxDefaultSize, 0);
    buttonSizer->AddButton(okButton);
    // Must follow AddButton, as it places the buttons added so far.
    buttonSizer->Realize();
    outer->Add(buttonSizer, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);

    SetSizer(outer);
    Layout();
    Centre(wxBOTH);
}

void AboutDialog::ShowFor(const wxString& productText)
{
    okButton->SetFocus();
    text->SetLabelText(productText);

    // Fit changes both dimensions, so the width is saved first: 400 wide, fitted to 300 by 180,
    // ends as 400 by 180.
    const int width = GetSize().x;
    Fit();
    SetSize(width, GetSize().y);

    SetTitle("About ");
    ShowModal();
}
