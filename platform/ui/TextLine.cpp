/*
 * Sets a string once, at construction, and hands the same Pango layout back for each drawing,
 * refreshing it only when the target's scale or font options change. The size is measured up front
 * and kept apart from that layout. The object owns the layout and a copy of the last font options;
 * a move takes both and leaves null behind.
 */
#include "ui/TextLine.h"

#include "ui/Text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace ui {

TextLine::TextLine(std::string text, const Font& font) : TextLine(std::move(text), TextStyle{font})
{
}

// The body and measureText read content, since text has been moved from by then.
TextLine::TextLine(std::string text, const TextStyle& style)
    : content(std::move(text)), textStyle(style), extent(measureText(content, style))
{
    // Empty text keeps laidOut null, and layoutFor then returns null too.
    if (!content.empty()) laidOut = makeOwnTextLayout(content, style);
}

TextLine::~TextLine()
{
    if (laidOut) g_object_unref(laidOut);
    if (drawnOptions) cairo_font_options_destroy(drawnOptions);
}

TextLine::TextLine(TextLine&& o) noexcept
    : content(std::move(o.content)), textStyle(std::move(o.textStyle)), extent(o.extent),
      laidOut(std::exchange(o.laidOut, nullptr)),
      drawnOptions(std::exchange(o.drawnOptions, nullptr))
{
    std::copy(std::begin(o.drawnScale), std::end(o.drawnScale), drawnScale);
}

TextLine& TextLine::operator=(TextLine&& o) noexcept
{
    if (this == &o) return *this;
    if (laidOut) g_object_unref(laidOut);
    if (drawnOptions) cairo_font_options_destroy(drawnOptions);
    content = std::move(o.content);
    textStyle = std::move(o.textStyle);
    extent = o.extent;
    laidOut = std::exchange(o.laidOut, nullptr);
    drawnOptions = std::exchange(o.drawnOptions, nullptr);
    std::copy(std::begin(o.drawnScale), std::end(o.drawnScale), drawnScale);
    return *this;
}

PangoLayout* TextLine::layoutFor(cairo_t* cr) const
{
    if (!laidOut) return nullptr;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The translation (x0, y0) is left out, so text that only moves isn't laid out again.
    const double scale[4] = {m.xx, m.yx, m.xy, m.yy};
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    if (drawnOptions && cairo_font_options_equal(options, drawnOptions) &&
        std::equal(scale, scale + 4, drawnScale)) {
        cairo_font_options_destroy(options);
        return laidOut;
    }
    // As a layout made for this context would be.
    pango_cairo_update_context(cr, pango_layout_get_context(laidOut));
    pango_layout_context_changed(laidOut);
    if (drawnOptions) cairo_font_options_destroy(drawnOptions);
    // Ownership passes to the member here; the early return above destroys its copy instead.
    drawnOptions = options;
    std::copy(scale, scale + 4, drawnScale);
    return laidOut;
}

} // namespace ui
