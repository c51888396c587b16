#pragma once

#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Text.h"

#include <string>

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace ui {

// Text laid out once in a font (or a whole style: wrapping width, lines, truncation, alignment),
// then drawn as often as needed with GraphicsContext::drawText (labels a view draws on every
// frame, such as a ruler's or a Label's). Main thread only.
class TextLine
{
public:
    TextLine(std::string text, const Font& font);
    // Set as GraphicsContext::drawText sets it in a box as wide as style.width.
    TextLine(std::string text, const TextStyle& style);
    ~TextLine();
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;
    TextLine(TextLine&& o) noexcept;
    TextLine& operator=(TextLine&& o) noexcept;

    const std::string& text() const { return content; }
    const Font& font() const { return textStyle.font; }
    const TextStyle& style() const { return textStyle; }
    // Size in points, as measureText gives it.
    Size size() const { return extent; }
    PangoLayout* layout() const { return laidOut; }
    // The layout matched to a drawing context: laid out again only when the context's scale or
    // its surface's font options differ from the last drawing's.
    PangoLayout* layoutFor(cairo_t* cr) const;

private:
    std::string content;
    TextStyle textStyle;
    Size extent;
    PangoLayout* laidOut = nullptr;
    mutable double drawnScale[4] = {1, 0, 0, 1};
    mutable cairo_font_options_t* drawnOptions = nullptr;
};

} // namespace ui
