#pragma once

#include <wx/string.h>

class wxDataViewCtrl;
class wxWindow;

// What the toolkit leaves to the native widgets: the name a screen reader
// reads for a window that shows no label of its own, and the tree view's
// own type-ahead search, which would take the keys the filter wants.
// Nothing on systems where the toolkit does it itself or has no such thing.
void SetAccessibleName(wxWindow* window, const wxString& name);
void TurnOffNativeSearch(wxDataViewCtrl* table);
