#pragma once

#include "ui/Font.h"
#include "ui/Geometry.h"

#include <limits>
#include <string_view>

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace ui {

enum class TextAlignment { Left, Center, Right, Natural, Justified };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// How a block of text is set: font, wrapping width (infinite: one line per paragraph),
// number of lines (0: as many as needed), line breaking and alignment.
struct TextStyle
{
    Font font;
    double width = std::numeric_limits<double>::infinity();
    int lines = 0;
    LineBreakMode lineBreak = LineBreakMode::WordWrap;
    TextAlignment alignment = TextAlignment::Left;
    bool underline = false;
    bool operator==(const TextStyle&) const = default;
};

// Size in points of text set in this style (width: the widest line, rounded up like the
// platform's bounding rectangles).
Size measureText(std::string_view text, const TextStyle& style);
// Single line: the size of the text in this font.
Size measureText(std::string_view text, const Font& font);

// A Pango layout of the text in this style, for the given Cairo context (null: the shared
// measuring context). Caller unrefs it with g_object_unref. Main thread only.
PangoLayout* makeTextLayout(cairo_t* cr, std::string_view text, const TextStyle& style);
// The same on a Pango context of its own, for a layout kept and drawn into many contexts:
// pango_cairo_update_layout matches it to each (TextLine does).
PangoLayout* makeOwnTextLayout(std::string_view text, const TextStyle& style);

} // namespace ui
