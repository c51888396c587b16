/*
 * Builds a grid tile from two subviews that are made on first use and then kept. setupViews asks
 * for each through its accessor before adding it, because the members stay null until then, and
 * the label takes its position from the icon's frame.
 */
#include "EffectsSounds/MediaTagButton.h"

#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Image.h"

MediaTagButton::MediaTagButton(MusicTagModelPtr tag, long i, const ui::Rect& frame)
    : ui::Button(frame), tagModel(std::move(tag)), index(i)
{
}

void MediaTagButton::setupViews()
{
    ui::Button::setupViews();
    setBackgroundColor(ui::Color::fromHex("#414141"));
    layer().setCornerRadius(8);
    iconIv();
    addSubview(icon);
    tagNameLabel();
    addSubview(nameLabel);
}

ui::ImageView& MediaTagButton::iconIv()
{
    if (icon) return *icon;
    // The double remainder keeps negative indexes in range: 12 gives tag_icon_3 and -1 gives
    // tag_icon_10.
    iconName = "tag_icon_" + std::to_string(((index % 10) + 10) % 10 + 1);
    auto image = ui::Image::named(iconName);
    const ui::Size size = image ? image->size() : ui::Size();
    icon = ui::make<ui::ImageView>(
        ui::Rect((frame().width() - size.width) / 2, 40, size.width, size.height));
    icon->setImage(image);
    return *icon;
}

ui::Label& MediaTagButton::tagNameLabel()
{
    if (nameLabel) return *nameLabel;
    nameLabel = ui::make<ui::Label>(ui::Rect(0, iconIv().frame().maxY() + 10, frame().width(), 20));
    nameLabel->setFont(ui::Font::named("Roboto-Black", 15));
    nameLabel->setTextColor(ui::Color::fromHex("#FFFFFF"));
    nameLabel->setTextAlignment(ui::TextAlignment::Center);
    // A missing tag or name leaves the label blank.
    nameLabel->setText(tagModel && tagModel->tagName ? *tagModel->tagName : "");
    return *nameLabel;
}
