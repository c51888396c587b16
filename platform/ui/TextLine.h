#pragma once

#include "ui/Font.h"
#include "ui/Geometry.h"

#include <string>

typedef struct _PangoLayout PangoLayout;

namespace ui {

// One line of text laid out once in a font, then drawn as often as needed with
// GraphicsContext::drawText (labels a view draws on every frame, such as a ruler's).
// Main thread only.
class TextLine
{
public:
    TextLine(std::string text, const Font& font);
    ~TextLine();
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;
    TextLine(TextLine&& o) noexcept;
    TextLine& operator=(TextLine&& o) noexcept;

    const std::string& text() const { return content; }
    const Font& font() const { return lineFont; }
    // Size in points, as measureText gives it.
    Size size() const { return extent; }
    PangoLayout* layout() const { return laidOut; }

private:
    std::string content;
    Font lineFont;
    Size extent;
    PangoLayout* laidOut = nullptr;
};

} // namespace ui
