/*
 * Shows a duration as one centred line made of three labels, which setupViews creates and styles,
 * setSeconds fills before asking for a layout, and layoutSubviews places by their measured widths,
 * so setupViews has to run before the rest.
 */
#include "Export/VxCutTimeLabel.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Strings.h"

#include <cstdio>

void VxCutTimeLabel::setupViews()
{
    prefix = ui::make<ui::Label>();
    number = ui::make<ui::Label>();
    suffix = ui::make<ui::Label>();
    for (auto& l : {prefix, number, suffix}) {
        l->setTextColor(ui::Color::white());
        l->setFont(ui::Font::named("PingFangSC-Regular", 12));
        addSubview(l);
    }
    number->setTextColor(colorFromHex("#4C96A9"));
    number->setFont(ui::Font::named("PingFangSC-Regular", 18));
    prefix->setText("Automatic Cut of");
}

void VxCutTimeLabel::setSeconds(double seconds)
{
    char text[32];
    // Rounds to whole seconds, so 29.7 is shown as 30.
    std::snprintf(text, sizeof text, " %.0f", seconds);
    number->setText(text);
    suffix->setText(" " + ui::localizedText("S"));
    setNeedsLayout();
}

std::string VxCutTimeLabel::text() const
{
    return prefix->shownText() + number->shownText() + suffix->shownText();
}

void VxCutTimeLabel::layoutSubviews()
{
    const ui::Rect b = bounds();
    double widths[3], total = 0;
    int i = 0;
    for (auto& l : {prefix, number, suffix})
        total += widths[i++] = l->intrinsicContentSize().width;
    // Centres the three as one run: widths of 100, 20 and 10 in 180 points start at x = 25.
    double x = (b.width() - total) / 2;
    i = 0;
    for (auto& l : {prefix, number, suffix}) {
        l->setFrame(ui::Rect(x, 0, widths[i], b.height()));
        x += widths[i++];
    }
}
