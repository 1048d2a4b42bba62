#pragma once

#include <wx/string.h>

#include <cstddef>
#include <memory>

class wxDC;

// A text laid out once in a device context's font and drawn again from
// that layout, with the pixels the context's own DrawText gives. Where the
// toolkit draws text through Pango, the Pango layout is kept, so drawing
// again measures and shapes nothing.
class TextLayout {
public:
    TextLayout(wxDC& dc, const wxString& text);
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;
    ~TextLayout();

    // Pixels, as the context's GetTextExtent gives them.
    int Width() const { return width; }
    int Height() const { return height; }
    // What the layout keeps in memory, roughly.
    std::size_t Bytes() const { return bytes; }

    // At (x, y) in the context's text colour; the context must be of the
    // kind the text was laid out in, with the same font.
    void Draw(wxDC& dc, int x, int y) const;

private:
    struct Native;
    std::unique_ptr<Native> native; // none where the context draws the text
    wxString text;
    int width = 0;
    int height = 0;
    std::size_t bytes = 0;
};
