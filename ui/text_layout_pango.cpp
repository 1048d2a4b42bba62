#include "ui/text_layout.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <pango/pangocairo.h>

#include <optional>
#include <vector>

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

// What Pango keeps of a character, its glyph, log attributes and clusters
// among them, as measured with 60,000-byte lines.
constexpr std::size_t LayoutBytesPerChar = 60;
// How far a glyph's ink may reach from its place, in pixels: glyphs that
// far outside the clip are left out.
constexpr double Overhang = 128;

// A run of glyphs in one font, where the layout puts it, in Pango units.
struct RunPlace {
    PangoFont* font; // the layout's
    const PangoGlyphString* glyphs;
    int x;
    int baseline;
    int top;
    int bottom;
};

// Where the layout puts its runs: Pango's own walk over a layout measures
// every glyph, at every paint.
std::vector<RunPlace> PlaceRuns(PangoLayout* layout)
{
    std::vector<RunPlace> places;
    PangoLayoutIter* const runs = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* const run = pango_layout_iter_get_run_readonly(runs);
        if (run == nullptr)
            continue; // the end of a line
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(runs, nullptr, &logical);
        places.push_back({run->item->analysis.font, run->glyphs, logical.x,
                          pango_layout_iter_get_baseline(runs), logical.y,
                          logical.y + logical.height});
    } while (pango_layout_iter_next_run(runs));
    pango_layout_iter_free(runs);
    return places;
}

// Draws the glyphs of the runs at (x, y) that can reach the clip, as
// pango_cairo_show_layout draws them all: at the same places, in one call
// a run. A layout of a long right-to-left line holds tens of thousands of
// glyphs, nearly all outside.
void ShowVisibleGlyphs(cairo_t* cairo, const std::vector<RunPlace>& places, double x, double y)
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    cairo_clip_extents(cairo, &left, &top, &right, &bottom);
    const double from = (left - x - Overhang) * PANGO_SCALE;
    const double to = (right - x + Overhang) * PANGO_SCALE;
    const double above = (top - y - Overhang) * PANGO_SCALE;
    const double below = (bottom - y + Overhang) * PANGO_SCALE;
    for (const RunPlace& run : places) {
        if (run.bottom < above || run.top > below)
            continue;
        const PangoGlyphString* const glyphs = run.glyphs;
        int position = run.x;
        int first = -1;
        int last = -1;
        int firstPosition = 0;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const int at = position + glyphs->glyphs[i].geometry.x_offset;
            if (at >= from && at <= to) {
                if (first < 0) {
                    first = i;
                    firstPosition = position;
                }
                last = i;
            } else if (at > to && first >= 0) {
                break;
            }
            position += glyphs->glyphs[i].geometry.width;
        }
        if (first < 0)
            continue;
        PangoGlyphString shown = *glyphs;
        shown.num_glyphs = last - first + 1;
        shown.glyphs = glyphs->glyphs + first;
        shown.log_clusters = glyphs->log_clusters + first;
        cairo_move_to(cairo, x + static_cast<double>(firstPosition) / PANGO_SCALE,
                      y + static_cast<double>(run.baseline) / PANGO_SCALE);
        pango_cairo_show_glyph_string(cairo, run.font, &shown);
    }
}

// What a layout depends on in the context it is drawn in: the font
// options of the context and its surface, and the scale of its matrix.
struct ContextLook {
    explicit ContextLook(cairo_t* cairo) : options(cairo_font_options_create())
    {
        cairo_surface_get_font_options(cairo_get_target(cairo), options);
        cairo_font_options_t* const own = cairo_font_options_create();
        cairo_get_font_options(cairo, own);
        cairo_font_options_merge(options, own);
        cairo_font_options_destroy(own);
        cairo_get_matrix(cairo, &matrix);
    }
    ContextLook(const ContextLook&) = delete;
    ContextLook& operator=(const ContextLook&) = delete;
    ~ContextLook() { cairo_font_options_destroy(options); }

    bool operator==(const ContextLook& other) const
    {
        return cairo_font_options_equal(options, other.options) && matrix.xx == other.matrix.xx
            && matrix.yx == other.matrix.yx && matrix.xy == other.matrix.xy
            && matrix.yy == other.matrix.yy;
    }

    cairo_font_options_t* const options;
    cairo_matrix_t matrix;
};

} // namespace

struct TextLayout::Native {
    Native(PangoLayout* made, cairo_t* cairo) : layout(made), look(cairo) {}
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native() { g_object_unref(layout); }
    PangoLayout* const layout;
    std::optional<ContextLook> look;
    std::vector<RunPlace> runs; // none until drawn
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
    native = std::make_unique<Native>(layout, cairo);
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
    // Pango's own check of the context finds it changed at every paint.
    ContextLook now(cairo);
    if (!(now == *native->look)) {
        pango_cairo_update_layout(cairo, native->layout);
        native->look.emplace(cairo);
        native->runs.clear();
    }
    if (native->runs.empty())
        native->runs = PlaceRuns(native->layout);
    ShowVisibleGlyphs(cairo, native->runs, x, y);
    cairo_restore(cairo);
}
