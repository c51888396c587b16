/*
 * Turns text and a style into Pango layouts and measures them. Both layout makers end in setText,
 * which applies font, attributes, width, wrapping, truncation and alignment; they differ in the
 * Pango context used. The caller owns the returned layout and releases it with g_object_unref, as
 * measureText does.
 */
#include "ui/Text.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <string>

namespace ui {

namespace {

cairo_font_options_t* textOptions()
{
    // Unhinted metrics: measured widths do not depend on the scale text is drawn at.
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;
    }();
    return options;
}

PangoContext* measuringContext()
{
    // Created once and kept; layouts made without a Cairo context share it.
    static PangoContext* context = [] {
        PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
        pango_cairo_context_set_font_options(c, textOptions());
        return c;
    }();
    return context;
}

// Latin letters, digits and ASCII marks: text whose quotes should be narrow.
bool isLatinNeighbour(gunichar c)
{
    // The letter test drops signs such as the multiplication sign, which sits among the accented
    // letters.
    return (c > 0x20 && c < 0x7f) || (c >= 0xc0 && c <= 0x24f && g_unichar_isalpha(c));
}

// The CJK face sets curly quotes full width; next to Latin text they take their proportional
// form, so that "Don’t" reads as one word.
void addProportionalQuotes(PangoAttrList* attrs, std::string_view text)
{
    // The decoding below relies on valid UTF-8; other text keeps its quotes as they are.
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return;
    const char* begin = text.data();
    const char* end = begin + text.size();
    gunichar previous = 0;
    for (const char* p = begin; p < end;) {
        const char* next = g_utf8_next_char(p);
        const gunichar c = g_utf8_get_char(p);
        const bool quote = c == 0x2018 || c == 0x2019 || c == 0x201c || c == 0x201d;
        if (quote) {
            // One Latin neighbour is enough. At either end of the text the missing neighbour is 0,
            // which does not count as Latin.
            const gunichar following = next < end ? g_utf8_get_char(next) : 0;
            if (isLatinNeighbour(previous) || isLatinNeighbour(following)) {
                PangoAttribute* a = pango_attr_font_features_new("pwid");
                // Pango counts in bytes, not characters: the quote in "Don’t" runs from 3 to 6.
                a->start_index = guint(p - begin);
                a->end_index = guint(next - begin);
                pango_attr_list_insert(attrs, a);
            }
        }
        previous = c;
        p = next;
    }
}

void setText(PangoLayout* layout, std::string_view text, const TextStyle& style)
{
    PangoFontDescription* desc = style.font.pangoDescription();
    pango_layout_set_font_description(layout, desc);
    // The layout keeps its own copy of the description, so this one can be freed at once.
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    if (style.underline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    addProportionalQuotes(attrs, text);
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    // An infinite or negative width means no limit.
    bool finiteWidth = std::isfinite(style.width) && style.width >= 0;
    bool truncates = style.lineBreak == LineBreakMode::TruncateHead ||
                     style.lineBreak == LineBreakMode::TruncateTail ||
                     style.lineBreak == LineBreakMode::TruncateMiddle;
    if (finiteWidth && style.lines == 1 && !truncates) {
        // One line that does not truncate never wraps: too wide, it runs on and is clipped.
        int w = 0;
        // No width is set yet, so this is the natural width, in Pango units of 1024 to the point:
        // a limit of 100 compares as 102400.
        pango_layout_get_size(layout, &w, nullptr);
        if (w > style.width * PANGO_SCALE) finiteWidth = false;
    }
    if (finiteWidth) pango_layout_set_width(layout, int(std::floor(style.width * PANGO_SCALE)));
    pango_layout_set_wrap(layout, style.lineBreak == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR
                                                                              : PANGO_WRAP_WORD_CHAR);
    PangoEllipsizeMode ellipsis = PANGO_ELLIPSIZE_NONE;
    switch (style.lineBreak) {
    case LineBreakMode::TruncateHead: ellipsis = PANGO_ELLIPSIZE_START; break;
    case LineBreakMode::TruncateTail: ellipsis = PANGO_ELLIPSIZE_END; break;
    case LineBreakMode::TruncateMiddle: ellipsis = PANGO_ELLIPSIZE_MIDDLE; break;
    default: break;
    }
    if (finiteWidth && ellipsis != PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_ellipsize(layout, ellipsis);
        // A negative height is a number of lines per paragraph, so -2 allows two before the
        // ellipsis. With no line limit, a very large count stands in.
        pango_layout_set_height(layout, style.lines > 0 ? -style.lines : -1000000);
    }
    switch (style.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    case TextAlignment::Justified: pango_layout_set_justify(layout, true); break;
    default: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    }
}

} // namespace

PangoLayout* makeTextLayout(cairo_t* cr, std::string_view text, const TextStyle& style)
{
    PangoLayout* layout;
    if (cr) {
        layout = pango_cairo_create_layout(cr);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), textOptions());
        // The layout was made before its context's options changed, so it has to be told to
        // recompute.
        pango_layout_context_changed(layout);
    } else {
        layout = pango_layout_new(measuringContext());
    }
    setText(layout, text, style);
    return layout;
}

PangoLayout* makeOwnTextLayout(std::string_view text, const TextStyle& style)
{
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_font_options(context, textOptions());
    PangoLayout* layout = pango_layout_new(context);
    // The layout holds its own reference, so the context lives exactly as long as it is needed.
    g_object_unref(context);
    setText(layout, text, style);
    return layout;
}

Size measureText(std::string_view text, const TextStyle& style)
{
    // Pango would give an empty layout the height of one line.
    if (text.empty()) return {0, 0};
    PangoLayout* layout = makeTextLayout(nullptr, text, style);
    double width = 0, height = 0;
    int shown = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        // Lines past the limit do not count: text wrapping to three lines under a limit of 2 gets
        // the height of two.
        if (style.lines > 0 && shown == style.lines) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        width = std::max(width, logical.width / double(PANGO_SCALE));
        // Line positions are measured from the top of the layout, so the bottom of the latest line
        // is the height so far; nothing is summed.
        height = (logical.y + logical.height) / double(PANGO_SCALE);
        ++shown;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    if (std::isfinite(style.width)) width = std::min(width, style.width);
    // Rounded up to whole points so that the text fits: 40.2 becomes 41.
    return {std::ceil(width), std::ceil(height)};
}

Size measureText(std::string_view text, const Font& font)
{
    return measureText(text, TextStyle{font});
}

} // namespace ui
