#pragma once

#include <wx/dialog.h>

class wxButton;
class wxHyperlinkCtrl;
class wxPanel;
class wxStaticBitmap;
class wxStaticText;
class wxStdDialogButtonSizer;

// The four lines the About box shows: product, version, a blank line, maker.
wxString ProductText();

// Icon, product text and the maker's link over an OK button.
class AboutDialog : public wxDialog {
public:
    AboutDialog(wxWindow* parent, const wxString& title, const wxSize& size);

    // Sets the text, keeps the width and fits the height, then shows the
    // dialog modally.
    void ShowFor(const wxString& productText);

private:
    wxPanel* panel;
    wxStaticBitmap* picture;
    wxStaticText* text;
    wxHyperlinkCtrl* link;
    wxStdDialogButtonSizer* buttonSizer;
    wxButton* okButton;
};
