/*
 * Splits the tile's label at its line breaks and joins the non-empty lines with ", " into one
 * phrase.
 */
#include "tiles/spoken_label.h"

namespace {

// The line breaks the text renderer breaks a label at.
bool BreaksLine(wxUniChar c)
{
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

} // namespace

wxString SpokenLabel(const Tile& tile)
{
    wxString spoken;
    wxString line;
    // The empty line between \r and \n is dropped here, so the pair makes one separator.
    const auto endLine = [&] {
        if (line.empty())
            return;
        if (!spoken.empty())
            spoken += ", ";
        spoken += line;
        line.clear();
    };
    for (const wxUniChar c : TileLabel(tile)) {
        if (BreaksLine(c))
            endLine();
        else
            line += c;
    }
    // The last line may have no break after it.
    endLine();
    return spoken;
}
