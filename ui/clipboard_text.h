#pragma once

#include <wx/string.h>

// Puts text on the clipboard, to stay there after the program ends. A
// clipboard that cannot be opened leaves things as they were, without a
// word.
void CopyToClipboard(const wxString& text);
