/*
 * Lays out one row of a list from left to right: icon, title with an optional subtitle, then the
 * arrow at the right edge. The icon and labels are made on first use by their accessors, from the
 * strings the constructor stored, so setupViews() calls each accessor before it touches the member
 * behind it. A change to title, subTitle or imageName after that does not reach a view already
 * made.
 */
#include "Settings/VxMoreItemView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Color.h"
#include "ui/Image.h"

using ui::Rect;

VxMoreItemView::VxMoreItemView(std::string t, std::string sub, std::string image, MoreItemType kind,
                               const Rect& frame)
    : ui::View(frame), title(std::move(t)), subTitle(std::move(sub)), imageName(std::move(image)),
      type(kind)
{
}

void VxMoreItemView::setupViews()
{
    const double H = frame().height(), w = frame().width();
    setTag(long(*type));
    // The default size also serves the two sibling applications when their image did not load.
    ui::Size iconSize{28, 28};
    if ((type == MoreItemType::Recorder || type == MoreItemType::Quorell) && iconIv().image())
        iconSize = iconIv().image()->size();
    iconIv().setFrame(Rect(5, (H - iconSize.height) / 2, iconSize.width, iconSize.height));
    addSubview(icon);
    const Rect titleFrame(icon->frame().maxX() + 16, (H - 20) / 2, 200, 20);
    titleLabel().setFrame(titleFrame);
    addSubview(label);
    // The pair straddles the middle of the row. In a row 70 high the title starts at y = 25, then
    // moves up to 12, and the subtitle goes to 38, which leaves 6 between them.
    if (subTitle && !subTitle->empty()) {
        subTitleLabel().setFrame(titleFrame.offsetBy(0, 13));
        addSubview(subLabel);
        label->setFrame(titleFrame.offsetBy(0, -13));
    }
    auto arrow = ui::make<ui::ImageView>(ui::Image::named("right_arrow_gray"));
    arrow->setFrame(Rect(w - 16 - 5, (H - 9) / 2, 5, 9));
    addSubview(arrow);
}

ui::ImageView& VxMoreItemView::iconIv()
{
    if (!icon) icon = ui::make<ui::ImageView>(ui::Image::named(imageName.value_or("")));
    return *icon;
}

static std::shared_ptr<ui::Label> rowLabel(const std::string& text)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::named("PingFangSC-Regular", 18));
    label->setTextColor(colorFromHex("#FFFFFF"));
    label->setText(text);
    return label;
}

ui::Label& VxMoreItemView::titleLabel()
{
    if (!label) label = rowLabel(title.value_or(""));
    return *label;
}

ui::Label& VxMoreItemView::subTitleLabel()
{
    if (!subLabel) subLabel = rowLabel(subTitle.value_or(""));
    return *subLabel;
}
