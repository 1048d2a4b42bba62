#pragma once

#include <wx/string.h>

#include <array>

// What a typed filter keeps of the list: the cameras whose name, location,
// either address or serial contains the text, case-insensitively, as
// Unicode text. The list itself is untouched: a camera filtered out is
// still discovered, still expires and is still counted.
class CameraFilter {
public:
    CameraFilter() = default;
    explicit CameraFilter(const wxString& text);

    bool Empty() const { return folded.empty(); }
    const wxString& Text() const { return text; }
    bool Matches(const wxString& name, const wxString& location,
                 const std::array<wxString, 2>& addresses, const wxString& serial) const;
    // Whether every camera this filter keeps, wider keeps too: its text
    // holds wider's, as typing on does.
    bool Within(const CameraFilter& wider) const;

private:
    bool In(const wxString& field) const;

    wxString text;
    wxString folded;
};
