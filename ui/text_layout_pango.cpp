#include "ui/text_layout.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <pango/pangocairo.h>

namespace {

// The Cairo context the toolkit draws this context's text into; none for
// a context of another kind, or a font with lines Pango attributes draw.
cairo_t* CairoOf(const wxDC& dc)
{
    const wxFont& font = dc.GetFont();
    if (!font.IsOk() || font.GetUnderlined() || font.GetStrikethrough())
        return nullptr;
    wxGraphicsContext* const context = dc.GetGraphicsContext();
    if (context == nullptr || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
        return nullptr;
    return static_cast<cairo_t*>(context->GetNativeContext());
}

// What Pango keeps a character: its glyph, log attributes and clusters.
constexpr std::size_t LayoutBytesPerChar = 40;

} // namespace

struct TextLayout::Native {
    explicit Native(PangoLayout* made) : layout(made) {}
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() { g_object_unref(layout); }
    PangoLayout* const layout;
};

TextLayout::TextLayout(wxDC& dc, const wxString& line)
{
    cairo_t* const cairo = CairoOf(dc);
    const wxScopedCharBuffer utf8 = line.utf8_str();
    if (cairo == nullptr || !utf8) {
        text = line;
        dc.GetTextExtent(text, &width, &height);
        bytes = sizeof(*this) + text.length() * sizeof(wxChar);
        return;
    }
    // As the toolkit's own text drawing does it: a layout of the context,
    // in the font's description, measured in whole pixels.
    PangoLayout* const layout = pango_cairo_create_layout(cairo);
    native = std::make_unique<Native>(layout);
    pango_layout_set_font_description(layout, dc.GetFont().GetNativeFontInfo()->description);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
    pango_layout_get_pixel_size(layout, &width, &height);
    bytes = sizeof(*this) + sizeof(Native) + utf8.length()
        + line.length() * LayoutBytesPerChar;
}

TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;
TextLayout::~TextLayout() = default;

void TextLayout::Draw(wxDC& dc, int x, int y) const
{
    cairo_t* const cairo = native ? CairoOf(dc) : nullptr;
    if (cairo == nullptr) {
        if (native) {
            // Laid out in another kind of context: that one's layout is no
            // good here.
            dc.DrawText(wxString::FromUTF8(pango_layout_get_text(native->layout)), x, y);
        } else {
            dc.DrawText(text, x, y);
        }
        return;
    }
    const wxColour colour = dc.GetTextForeground();
    cairo_save(cairo);
    cairo_set_source_rgba(cairo, colour.Red() / 255.0, colour.Green() / 255.0,
                          colour.Blue() / 255.0, colour.Alpha() / 255.0);
    // Lays out again only if the context's resolution or font options moved.
    pango_cairo_update_layout(cairo, native->layout);
    cairo_move_to(cairo, x, y);
    pango_cairo_show_layout(cairo, native->layout);
    cairo_restore(cairo);
}
