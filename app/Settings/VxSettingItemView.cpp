/*
 * Lays out one settings row: icon at the left, arrow at the right, and the title filling the space
 * between them. The icon and label are created by their accessors on first use and then reused, so
 * setupViews() must go through an accessor before it adds the member.
 */
#include "Settings/VxSettingItemView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Color.h"
#include "ui/Image.h"

using ui::Rect;

VxSettingItemView::VxSettingItemView(std::string t, std::string image, SettingItemType kind,
                                     const Rect& frame)
    : ui::View(frame), title(std::move(t)), imageName(std::move(image)), type(kind)
{
}

void VxSettingItemView::setupViews()
{
    const double H = frame().height(), w = frame().width();
    // The page reads this tag to find out which row was tapped; type must hold a value here, and
    // the constructor sets it.
    setTag(long(*type));
    iconIv().setFrame(Rect(3, (H - 28) / 2, 28, 28));
    addSubview(icon);
    auto arrow = ui::make<ui::ImageView>(ui::Image::named("right_arrow_white"));
    arrow->setFrame(Rect(w - 16 - 7, (H - 13) / 2, 7, 13));
    addSubview(arrow);
    // The arrow is placed first because its left edge limits the title. In a row 370 wide the icon
    // ends at 31 and the arrow starts at 347, so the title runs from 47 for 300.
    const double left = icon->frame().maxX() + 16;
    titleLabel().setFrame(Rect(left, (H - 20) / 2, arrow->frame().minX() - left, 20));
    addSubview(label);
}

ui::ImageView& VxSettingItemView::iconIv()
{
    if (!icon) icon = ui::make<ui::ImageView>(ui::Image::named(imageName.value_or("")));
    return *icon;
}

ui::Label& VxSettingItemView::titleLabel()
{
    if (!label) {
        label = ui::make<ui::Label>();
        label->setFont(ui::Font::named("PingFangSC-Regular", 18));
        label->setTextColor(colorFromHex("#FFFFFF"));
        label->setText(title.value_or(""));
    }
    return *label;
}
