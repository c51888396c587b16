/*
 * Builds a legend entry from the title and hex colour the constructor stores; nothing is visible
 * until setupViews adds the swatch and the label.
 */
#include "EditAudio/TitleColorView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Font.h"
#include "ui/Label.h"

#include <algorithm>

using ui::Rect;

TitleColorView::TitleColorView(std::string title, std::string colorHex, const Rect& frame)
    : View(frame), title(std::move(title)), colorHex(std::move(colorHex))
{
}

void TitleColorView::setupViews()
{
    const double W = bounds().width(), H = bounds().height();
    colorView = std::make_shared<View>(Rect(0, (H - 10) / 2, 10, 10));
    colorView->setBackgroundColor(colorFromHex(colorHex));
    colorView->layer().setCornerRadius(2);
    addSubview(colorView);

    // The text starts 6 points right of the 10-point swatch; a frame narrower than 16 gives width
    // 0 instead of a negative one.
    titleLabel = std::make_shared<ui::Label>(Rect(16, 0, std::max(0.0, W - 16), H));
    titleLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
    setThemeTextColor(*titleLabel, "000000", "ffffff");
    titleLabel->setText(title);
    addSubview(titleLabel);
}
