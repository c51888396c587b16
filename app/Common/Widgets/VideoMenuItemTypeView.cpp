/*
 * Builds one menu tile from an icon name, a title and a subtitle, each of them optional. The
 * constructor only stores the strings. setupViews creates the subviews, fills them and computes
 * their frames from the bounds, so the tile needs its size by then, and strings changed later are
 * not shown by themselves.
 */
#include "Common/Widgets/VideoMenuItemTypeView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <cmath>

using ui::Rect;

VideoMenuItemTypeView::VideoMenuItemTypeView(const Rect& frame, std::optional<std::string> icon_,
                                             std::optional<std::string> title_,
                                             std::optional<std::string> subTitle_)
    : View(frame), iconName(std::move(icon_)), title(std::move(title_)),
      subTitle(std::move(subTitle_))
{
}

ui::ImageView& VideoMenuItemTypeView::iconIv()
{
    if (!icon) icon = std::make_shared<ui::ImageView>(Rect(10, 9, 47, 47));
    return *icon;
}

ui::Label& VideoMenuItemTypeView::titleLabel()
{
    if (!titleView) {
        titleView = std::make_shared<ui::Label>();
        titleView->setFont(ui::Font::named("PingFangSC-Medium", 17));
        titleView->setTextColor(colorHexInit("#FFFFFF"));
        titleView->setNumberOfLines(1);
    }
    return *titleView;
}

ui::Label& VideoMenuItemTypeView::subTitleLabel()
{
    if (!subTitleView) {
        subTitleView = std::make_shared<ui::Label>();
        subTitleView->setFont(ui::Font::named("PingFangSC-Regular", 11));
        subTitleView->setTextColor(colorHexInit("#A6A6A6"));
        subTitleView->setNumberOfLines(2);
    }
    return *subTitleView;
}

void VideoMenuItemTypeView::setupViews()
{
    setBackgroundColor(colorHexInit("#414141"));
    layer().setCornerRadius(6);
    // Called for their side effect: they create icon, titleView and subTitleView, which are used
    // directly below and are null until then.
    iconIv();
    titleLabel();
    subTitleLabel();
    addSubview(icon);
    addSubview(titleView);
    addSubview(subTitleView);

    icon->setImage(ui::Image::named(iconName.value_or("")));
    titleView->setText(title.value_or(""));
    subTitleView->setText(subTitle.value_or(""));

    // The y of 9 set in iconIv centres the icon only in a tile 65 high. In a tile 80 high this
    // gives 16.5.
    auto f = icon->frame();
    f.origin.y = (bounds().height() - f.height()) / 2;
    icon->setFrame(f);

    double iconRight = std::floor(icon->frame().maxX());
    double centreY = std::floor(icon->frame().midY());
    double tileWidth = std::floor(bounds().width());
    // With the icon's right edge at 57, a tile 200 wide gives a title that starts at 73 and is 200
    // - 77 - 10 = 113 wide.
    Rect tf(iconRight + 16, centreY - 20, tileWidth - (iconRight + 20) - 10, 20);
    titleView->setFrame(tf);
    // A missing icon name compares unequal to the text, so such a tile gets the height of 20.
    double subHeight = iconName == "files_app" ? 35 : 20;
    subTitleView->setFrame(Rect(tf.minX(), tf.maxY() + 2, tf.width(), subHeight));
    titleView->setCenter({titleView->center().x, icon->frame().midY()});
}
