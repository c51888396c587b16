/*
 * Builds a list row as a card holding a picture, a name and a button. setupViews creates the views
 * without frames, layoutSubviews places them from the row's current size, and setCellData fills
 * them and stores the index path. A tap on the button runs tapMore, which sends the row stored
 * last to the delegate.
 */
#include "Home/VxProjectListItemView.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"

#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

void VxProjectListItemView::setupViews()
{
    VxBaseTableViewCell::setupViews();
    selectionStyle = SelectionStyle::None;
    contentView().setBackgroundColor(colorFromHex("#1F1F1F"));
    bgView = ui::make<ui::View>();
    bgView->setBackgroundColor(colorFromHex("#414141"));
    contentView().addSubview(bgView);
    iconView = ui::make<ui::ImageView>();
    iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
    bgView->addSubview(iconView);
    nameLabel = ui::make<ui::Label>();
    nameLabel->setFont(ui::Font::named("PingFangSC-Regular", 16));
    nameLabel->setTextColor(colorFromHex("#FFFFFF"));
    bgView->addSubview(nameLabel);
    moreBtn = ui::make<ui::Button>();
    moreBtn->setImage(ui::Image::named("file_edit"));
    // The row owns the button and the button holds this handler, so a strong reference here would
    // form a cycle.
    std::weak_ptr<ui::View> weak = sharedFromThis();
    moreBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) static_cast<VxProjectListItemView&>(*self).tapMore();
    });
    bgView->addSubview(moreBtn);
}

void VxProjectListItemView::layoutSubviews()
{
    VxBaseTableViewCell::layoutSubviews();
    const auto content = contentView().bounds();
    bgView->setFrame(ui::Rect(0, 6, content.width(), std::max(0.0, content.height() - 12)));
    const double w = bgView->bounds().width();
    const double h = bgView->bounds().height();
    iconView->setFrame(ui::Rect(10, (h - 60) / 2, 80, 60));
    moreBtn->setFrame(ui::Rect(w - 15 - 50, (h - 50) / 2, 50, 50));
    // The name starts 10 past the picture's right edge at 90 and stops 5 before the button: a card
    // 360 wide leaves 190. A narrow card gives width 0, not a negative one.
    nameLabel->setFrame(ui::Rect(100, (h - 22) / 2, std::max(0.0, w - 15 - 50 - 5 - 100), 22));
}

void VxProjectListItemView::setCellData(const std::any& data, const ui::IndexPath& path)
{
    VxBaseTableViewCell::setCellData(data, path);
    // The pointer form of any_cast yields null on another type instead of throwing; the second
    // test stops a held null pointer.
    const auto* project = std::any_cast<VxProjectModelPtr>(&data);
    if (!project || !*project) return;
    indexPath = path;
    nameLabel->setText((*project)->name.value_or(""));
    auto picture = (*project)->image ? VxMediaViewTools::pictureOf(*(*project)->image) : nullptr;
    iconView->setImage(picture ? picture : ui::Image::named("p_audio"));
}

void VxProjectListItemView::tapMore()
{
    if (!indexPath) return;
    if (auto d = delegate.lock())
        d->transfer(PurperEvent::withRow(PurperEvent::Case::showActions, indexPath->row));
}
