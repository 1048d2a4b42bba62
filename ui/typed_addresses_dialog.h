#pragma once

#include <wx/dialog.h>

#include <cstddef>
#include <functional>
#include <vector>

class wxButton;
class wxListBox;

// "Typed Addresses…": the addresses and ranges typed into Detect Camera,
// this run's and the remembered ones, with Remove and Close.
class TypedAddressesDialog : public wxDialog {
public:
    using List = std::function<std::vector<wxString>()>;
    // Takes the entry at this place in the list out.
    using Remove = std::function<void(std::size_t index)>;

    TypedAddressesDialog(wxWindow* parent, List list, Remove remove);

private:
    void OnRemove(wxCommandEvent& event);
    void OnSelect(wxCommandEvent& event);
    void Fill(int select);

    List list;
    Remove remove;
    wxListBox* entries;
    wxButton* removeButton;
};
