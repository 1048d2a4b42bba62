#include "ui/text_layout.h"

#include <wx/dc.h>

// No layout of the system's text engine is held here: the text is kept
// and measured once, and drawn by the context each time.
struct TextLayout::Native {};

TextLayout::TextLayout(wxDC& dc, const wxString& line) : text(line)
{
    dc.GetTextExtent(text, &width, &height);
    bytes = sizeof(*this) + text.length() * sizeof(wxChar);
}

TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;
TextLayout::~TextLayout() = default;

void TextLayout::Draw(wxDC& dc, int x, int y) const
{
    dc.DrawText(text, x, y);
}
