/*
 * Draws one playlist as a rounded card with a name, a song count and a more button. The views are
 * built once, placed again at each layout and refilled by setCellData, which also stores the row
 * that a later tap on the button reports to the delegate.
 */
#include "PlayList/VxPlayListCell.h"

#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxDarkUtils.h"

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Strings.h"

using ui::Rect;

void VxPlayListCell::setupViews()
{
    VxBaseTableViewCell::setupViews();
    selectionStyle = SelectionStyle::None;
    contentView().setBackgroundColor(colorFromHex("#1F1F1F"));
    bgView = ui::make<ui::View>();
    bgView->setBackgroundColor(colorFromHex("#414141"));
    bgView->layer().setCornerRadius(5);
    bgView->setUserInteractionEnabled(false);
    // Added first so that it lies beneath the labels and the button.
    contentView().addSubview(bgView);
    nameLabel = ui::make<ui::Label>();
    nameLabel->setFont(ui::Font::named("PingFangSC-Regular", 16));
    nameLabel->setTextColor(colorFromHex("#FEFEFE"));
    contentView().addSubview(nameLabel);
    countLabel = ui::make<ui::Label>();
    countLabel->setFont(ui::Font::named("PingFangSC-Regular", 13));
    countLabel->setTextColor(colorFromHex("#8D8D8D"));
    contentView().addSubview(countLabel);
    moreBtn = ui::make<ui::Button>();
    moreBtn->setImage(ui::Image::named("file_edit"));
    std::weak_ptr<ui::View> weak = sharedFromThis();
    moreBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) static_cast<VxPlayListCell&>(*self).tapMore();
    });
    contentView().addSubview(moreBtn);
}

void VxPlayListCell::layoutSubviews()
{
    VxBaseTableViewCell::layoutSubviews();
    const double w = contentView().bounds().width(), h = contentView().bounds().height();
    // For a width of 375 the card spans x 16 to 359, the labels end at 297 and the button spans
    // 309 to 353, so text never runs under the button.
    bgView->setFrame(Rect(16, 6, w - 32, h - 12));
    nameLabel->setFrame(Rect(32, 16, w - 110, 24));
    countLabel->setFrame(Rect(32, 44, w - 110, 18));
    moreBtn->setFrame(Rect(w - 16 - 50, (h - 44) / 2, 44, 44));
}

void VxPlayListCell::setCellData(const std::any& data, const ui::IndexPath& indexPath)
{
    // The pointer form of any_cast gives null for another type instead of throwing.
    const auto* model = std::any_cast<VxPlayListModelPtr>(&data);
    if (!model || !*model) return;
    playList = *model;
    row = indexPath.row;
    nameLabel->setText(playList->name.value_or(""));
    countLabel->setText(std::to_string(playList->songCount) + " " + ui::localizedText("Songs"));
}

void VxPlayListCell::tapMore()
{
    // The row is the one from the last setCellData, so a reused cell reports its current playlist.
    if (auto d = delegate.lock())
        d->transfer(PurperEvent::withRow(PurperEvent::Case::showActions, row));
}
