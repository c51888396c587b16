/*
 * Builds buttons from plain values, with colours as hex strings and images by name. makeButton()
 * applies just the options that are set, while makeIconTextButton() lays out its own icon and
 * label as subviews instead of using the button's title and image.
 */
#include "Common/Widgets/VxComponentUtils.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/Text.h"

// An option left unset is skipped, so the button keeps its own default for it. Font and title
// colour are applied only along with a title.
std::shared_ptr<ui::Button> VxComponentUtils::makeButton(const ButtonSpec& s)
{
    auto b = std::make_shared<ui::Button>(s.frame);
    if (s.title) {
        b->setTitle(*s.title, ui::StateNormal);
        if (!s.keepSystemFont)
            b->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", s.fontSize));
        if (s.titleColor) b->setTitleColor(colorHexInit(*s.titleColor), ui::StateNormal);
    }
    if (s.imageName) b->setImage(ui::Image::named(*s.imageName), ui::StateNormal);
    if (s.selectedImageName) b->setImage(ui::Image::named(*s.selectedImageName), ui::StateSelected);
    if (s.borderColor) b->layer().setBorderColor(colorHexInit(*s.borderColor));
    if (s.backgroundColor) b->setBackgroundColor(colorHexInit(*s.backgroundColor));
    if (s.backgroundImageName)
        b->setBackgroundImage(ui::Image::named(*s.backgroundImageName), ui::StateNormal);
    return b;
}

std::shared_ptr<ui::Button>
VxComponentUtils::makeIconTextButton(const std::optional<std::string>& backgroundImageName,
                                     const std::string& iconName, const std::string& text,
                                     const ui::Rect& frame)
{
    auto b = std::make_shared<ui::Button>(frame);
    double W = frame.width(), H = frame.height();
    if (backgroundImageName)
        b->setBackgroundImage(ui::Image::named(*backgroundImageName), ui::StateNormal);
    auto image = ui::Image::named(iconName);
    // An image that can't be found counts as 0 by 0, so the text is still placed.
    ui::Size is = image ? image->size() : ui::Size{0, 0};
    auto icon = std::make_shared<ui::ImageView>(image);
    icon->setFrame(ui::Rect(0, (H - is.height) / 2, is.width, is.height));
    b->addSubview(icon);

    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, W, H));
    // The text "Paste" gets size 10, any other text size 12.
    label->setFont(ui::Font::named("PingFangSC-Medium", text == "Paste" ? 10 : 12));
    label->setTextColor(ui::Color::white());
    label->setText(text);
    b->addSubview(label);

    ui::TextStyle style;
    style.font = label->font();
    style.width = screenWidth();
    // Measured from the text the label shows, with the screen width as the limit rather than the
    // button's own width.
    double textWidth = ui::measureText(label->shownText(), style).width;
    auto lf = label->frame();
    lf.size.width = textWidth;
    // With W 100, an icon 16 wide and text 42 wide, the group is 60 wide and x is 20. The label
    // then starts at 38 and ends at 80, leaving 20 on both sides.
    double x = (W - (is.width + textWidth + 2)) / 2;
    icon->setFrame(ui::Rect(x, icon->frame().minY(), is.width, is.height));
    lf.origin.x = icon->frame().maxX() + 2;
    label->setFrame(lf);
    return b;
}
