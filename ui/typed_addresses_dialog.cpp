/*
 * Shows a list of entries and removes the selected one through two callbacks. The dialog keeps no
 * data of its own: Fill reads the whole list again at the start and after each removal. An entry
 * is known only by its place, so both callbacks must count in the same order.
 */
#include "ui/typed_addresses_dialog.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>

#include <algorithm>

TypedAddressesDialog::TypedAddressesDialog(wxWindow* parent, List list, Remove remove)
    : wxDialog(parent, wxID_ANY, "Typed Addresses", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      list(std::move(list)),
      remove(std::move(remove))
{
    entries = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(280, 200), 0, nullptr,
                            wxLB_SINGLE);
    removeButton = new wxButton(this, wxID_REMOVE, "Remove");
    auto* close = new wxButton(this, wxID_CLOSE, "Close");
    // With both ids set to Close, the button and Escape end the dialog through wxDialog's own
    // handling.
    SetAffirmativeId(wxID_CLOSE);
    SetEscapeId(wxID_CLOSE);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(removeButton, 0, wxRIGHT, 5);
    buttons->AddStretchSpacer(1);
    buttons->Add(close, 0);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(entries, 1, wxEXPAND | wxALL, 10);
    outer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(outer);

    entries->Bind(wxEVT_LISTBOX, &TypedAddressesDialog::OnSelect, this);
    removeButton->Bind(wxEVT_BUTTON, &TypedAddressesDialog::OnRemove, this);
    Fill(0);
    close->SetFocus();
    CentreOnParent();
}

void TypedAddressesDialog::Fill(int select)
{
    entries->Set(list());
    const int count = static_cast<int>(entries->GetCount());
    // Removing the last of three passes 2 with two left, so place 1 is selected. An empty list has
    // nothing to select.
    if (count > 0)
        entries->SetSelection(std::min(select, count - 1));
    // Selecting from code sends no wxEVT_LISTBOX, so OnSelect does not run and the button is set
    // here.
    removeButton->Enable(entries->GetSelection() != wxNOT_FOUND);
}

void TypedAddressesDialog::OnSelect(wxCommandEvent&)
{
    removeButton->Enable(entries->GetSelection() != wxNOT_FOUND);
}

void TypedAddressesDialog::OnRemove(wxCommandEvent&)
{
    const int selected = entries->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    remove(static_cast<std::size_t>(selected));
    // The next one takes its place in the selection, so Remove can go on.
    Fill(selected);
}
