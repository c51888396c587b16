/*
 * Draws text in a view, with optional shrinking to the width. Setters that can change the measured
 * size go through textChanged, while those that affect appearance just ask for a redraw. Drawing
 * takes its layout from laidOutText, which compares the cached one with the current state, so
 * setters need not discard it.
 */
#include "ui/Label.h"

#include "ui/GraphicsContext.h"
#include "ui/Strings.h"

#include <pango/pango.h>

#include <cmath>

namespace ui {

Label::Label()
{
    setUserInteractionEnabled(false);
}

Label::Label(const Rect& frame) : View(frame)
{
    setUserInteractionEnabled(false);
}

void Label::textChanged()
{
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setText(std::string t)
{
    // The localized result is compared as well, so setting the same text again takes effect when
    // its localization has changed.
    std::string s = localizedText(t);
    if (t == rawText && s == shown) return;
    rawText = std::move(t);
    shown = std::move(s);
    textChanged();
}

void Label::setFont(const Font& f)
{
    if (f == textFont) return;
    textFont = f;
    textChanged();
}

// Without a colour of its own the label works one out on each call, so it follows the interface
// style.
Color Label::textColor() const
{
    if (color) return *color;
    return interfaceStyle() == InterfaceStyle::Dark ? Color::white() : Color::black();
}

void Label::setTextColor(std::optional<Color> c)
{
    if (c == color) return;
    color = c;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment a)
{
    if (a == alignment) return;
    alignment = a;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int n)
{
    // Negative counts become 0.
    n = std::max(0, n);
    if (n == lines) return;
    lines = n;
    textChanged();
}

void Label::setLineBreakMode(LineBreakMode m)
{
    if (m == lineBreak) return;
    lineBreak = m;
    textChanged();
}

void Label::setAdjustsFontSizeToFitWidth(bool on)
{
    adjustsFontSizeToFitWidth = on;
    setNeedsDisplay();
}

void Label::setUnderlined(bool u)
{
    if (u == underlined) return;
    underlined = u;
    setNeedsDisplay();
}

void Label::setEnabled(bool e)
{
    if (e == enabled) return;
    enabled = e;
    setNeedsDisplay();
}

// Carries the font as set, not the shrunk one; laidOutText swaps that in.
TextStyle Label::style(double width) const
{
    TextStyle s;
    s.font = textFont;
    s.width = width;
    s.lines = lines;
    s.lineBreak = lineBreak;
    s.alignment = alignment;
    s.underline = underlined;
    return s;
}

Size Label::intrinsicContentSize() const
{
    if (shown.empty()) return {0, 0};
    // A single line is measured at its full natural width; other line counts wrap at the preferred
    // width if there is one.
    double w = lines != 1 && preferredMaxLayoutWidth > 0 ? preferredMaxLayoutWidth : INFINITY;
    return measureText(shown, style(w));
}

// The height offered is ignored, and a width that is zero, negative or infinite counts as no
// limit.
Size Label::sizeThatFits(Size s) const
{
    if (shown.empty()) return {0, 0};
    double w = lines == 1 || !std::isfinite(s.width) || s.width <= 0 ? INFINITY : s.width;
    return measureText(shown, style(w));
}

Font Label::fittedFont() const
{
    if (!adjustsFontSizeToFitWidth || lines != 1 || shown.empty()) return textFont;
    double w = bounds().width();
    double natural = measureText(shown, textFont).width;
    if (natural <= w || natural <= 0) return textFont;
    // Text 100 wide in a width of 80 gives 0.8, so size 20 becomes 16; a minimum of 0.9 would stop
    // it at 18.
    double factor = std::max(minimumScaleFactor > 0 ? minimumScaleFactor : 0.0, w / natural);
    Font f = textFont.withSize(textFont.size() * factor);
    // Rounding of glyph advances can leave it a hair too wide: step down until it fits.
    for (int i = 0; i < 8 && measureText(shown, f).width > w &&
                    f.size() > textFont.size() * minimumScaleFactor;
         ++i)
        f = f.withSize(f.size() * 0.97);
    return f;
}

// The returned reference holds until a later call rebuilds the layout. Width is part of the style,
// so a resize rebuilds it; colour is not, and is applied when drawing.
const TextLine& Label::laidOutText()
{
    TextStyle s = style(bounds().width());
    if (!laidOut || laidOut->text != shown || laidOut->style != s ||
        laidOut->shrinks != adjustsFontSizeToFitWidth ||
        laidOut->minimumScale != minimumScaleFactor) {
        TextStyle fitted = s;
        fitted.font = fittedFont();
        // Stored with the unshrunk style, as that is what the next call compares; the fitted one
        // would differ whenever text was shrunk and force a new layout on each draw.
        laidOut = LaidOut{shown, s, adjustsFontSizeToFitWidth, minimumScaleFactor,
                          TextLine(shown, fitted)};
    }
    return laidOut->line;
}

void Label::draw(GraphicsContext& ctx, const Rect&)
{
    if (shown.empty()) return;
    Rect b = bounds();
    const TextLine& line = laidOutText();
    // A single line stays centred in a label lower than the line (its middle shows, as the
    // platform draws it); of several lines, those that do not fit the height are cut.
    const bool oneLine = !line.layout() || pango_layout_get_line_count(line.layout()) <= 1;
    const double h = oneLine ? line.size().height : std::min(line.size().height, b.height());
    const double y = b.y() + (b.height() - h) / 2;
    Color c = textColor();
    if (!enabled) c = c.withAlpha(c.alpha * 0.45);
    ctx.save();
    // Text may reach outside the bounds, as above; the save and restore keep this clip from
    // affecting later drawing.
    ctx.clip(b);
    ctx.drawText(line, {b.x(), y}, c);
    ctx.restore();
}

} // namespace ui
