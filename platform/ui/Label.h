#pragma once

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Text.h"
#include "ui/TextLine.h"
#include "ui/View.h"

#include <optional>
#include <string>

namespace ui {

// Text in a font and colour, vertically centred in the bounds. Takes no touches unless enabled.
// The text shown is the given text looked up in the app's string table.
class Label : public View
{
public:
    Label();
    explicit Label(const Rect& frame);

    const std::string& text() const { return rawText; }
    void setText(std::string t);
    // The text as drawn (after the string-table lookup).
    const std::string& shownText() const { return shown; }
    const Font& font() const { return textFont; }
    void setFont(const Font& f);
    Color textColor() const;
    void setTextColor(std::optional<Color> c);
    TextAlignment textAlignment() const { return alignment; }
    void setTextAlignment(TextAlignment a);
    // 0: as many lines as needed; 1 by default.
    int numberOfLines() const { return lines; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return lineBreak; }
    void setLineBreakMode(LineBreakMode m);
    // Shrinks the font (down to minimumScaleFactor) so one line fits the width.
    bool adjustsFontSizeToFitWidth = false;
    double minimumScaleFactor = 0;
    void setAdjustsFontSizeToFitWidth(bool on);
    // Wrapping width for the natural size of a multi-line label (0: none).
    double preferredMaxLayoutWidth = 0;
    // A single underline under the whole text.
    bool isUnderlined() const { return underlined; }
    void setUnderlined(bool u);
    bool isEnabled() const { return enabled; }
    void setEnabled(bool e);

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size s) const override;
    void draw(GraphicsContext& ctx, const Rect& dirty) override;
    // The font actually used for the current width (shrunk to fit when asked).
    Font fittedFont() const;

private:
    TextStyle style(double width) const;
    void textChanged();
    // The shown text laid out for the current bounds, kept until what it depends on changes.
    const TextLine& laidOutText();
    std::string rawText;
    std::string shown;
    Font textFont = Font::system(17);
    std::optional<Color> color;
    TextAlignment alignment = TextAlignment::Natural;
    int lines = 1;
    LineBreakMode lineBreak = LineBreakMode::TruncateTail;
    bool enabled = true;
    bool underlined = false;

    struct LaidOut
    {
        std::string text;
        TextStyle style; // before fitting
        bool shrinks = false;
        double minimumScale = 0;
        TextLine line{"", Font()};
    };
    std::optional<LaidOut> laidOut;
};

} // namespace ui
