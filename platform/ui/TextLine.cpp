#include "ui/TextLine.h"

#include "ui/Text.h"

#include <pango/pangocairo.h>

#include <utility>

namespace ui {

TextLine::TextLine(std::string text, const Font& font)
    : content(std::move(text)), lineFont(font), extent(measureText(content, font))
{
    if (!content.empty()) laidOut = makeTextLayout(nullptr, content, TextStyle{font});
}

TextLine::~TextLine()
{
    if (laidOut) g_object_unref(laidOut);
}

TextLine::TextLine(TextLine&& o) noexcept
    : content(std::move(o.content)), lineFont(std::move(o.lineFont)), extent(o.extent),
      laidOut(std::exchange(o.laidOut, nullptr))
{
}

TextLine& TextLine::operator=(TextLine&& o) noexcept
{
    if (this == &o) return *this;
    if (laidOut) g_object_unref(laidOut);
    content = std::move(o.content);
    lineFont = std::move(o.lineFont);
    extent = o.extent;
    laidOut = std::exchange(o.laidOut, nullptr);
    return *this;
}

} // namespace ui
