/*
 * Shows one media file as a card row and turns taps on its buttons into events for the delegate.
 * setupViews builds the card, layoutSubviews places it, and setCellData fills it from a model and
 * remembers the index path that the events carry. Button states are set from the model whenever a
 * row is filled, so a reused cell doesn't keep the previous file's state. A check tap is written
 * back to the model, but a play tap changes just the button and is reported.
 */
#include "Common/Widgets/VxListMediaCell.h"

#include "Common/Widgets/PurperEvent.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/VxTools.h"
#include "Engine/VxMediaDuration.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr double kCardInset = 6;

// Adds a button to the card and binds it to a method of the cell. The call goes through a member
// pointer, so an override of the virtual tapCheck in a subclass is the one that runs.
std::shared_ptr<ui::Button> cardButton(ui::View& card, void (VxListMediaCell::*action)(),
                                       VxListMediaCell& cell)
{
    auto button = ui::make<ui::Button>();
    // The cell owns the button and the button owns this closure; a strong pointer here would form
    // a cycle and the cell would never be freed.
    std::weak_ptr<ui::View> weak = cell.sharedFromThis();
    button->addTarget(ui::TouchUpInside, [weak, action](ui::Control&) {
        if (auto self = weak.lock()) (static_cast<VxListMediaCell&>(*self).*action)();
    });
    card.addSubview(button);
    return button;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

void VxListMediaCell::setupViews()
{
    VxBaseTableViewCell::setupViews();
    selectionStyle = SelectionStyle::None;
    contentView().setBackgroundColor(colorFromHex("#1F1F1F"));
    bgView = ui::make<ui::View>();
    bgView->setBackgroundColor(colorFromHex("#414141"));
    contentView().addSubview(bgView);

    playBtn = cardButton(*bgView, &VxListMediaCell::playAudio, *this);
    moreBtn = cardButton(*bgView, &VxListMediaCell::tapMore, *this);
    moreBtn->setImage(ui::Image::named("file_edit"));
    checkBtn = cardButton(*bgView, &VxListMediaCell::tapCheck, *this);
    checkBtn->setImage(ui::Image::named("unselect"));
    checkBtn->setImage(ui::Image::named("selected"), ui::StateSelected);
    checkBtn->setHidden(true);

    titleLabel = ui::make<ui::Label>();
    titleLabel->setFont(ui::Font::named("PingFangSC-Regular", 16));
    formatLabel = ui::make<ui::Label>();
    formatLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
    bgView->addSubview(titleLabel);
    bgView->addSubview(formatLabel);
    // Must come after both labels are created, as it dereferences them.
    applyLabelColours();
}

void VxListMediaCell::layoutSubviews()
{
    VxBaseTableViewCell::layoutSubviews();
    const auto content = contentView().bounds();
    bgView->setFrame(
        ui::Rect(0, kCardInset, content.width(), std::max(0.0, content.height() - 2 * kCardInset)));
    const double w = bgView->bounds().width();
    const double h = bgView->bounds().height();
    playBtn->setFrame(ui::Rect(10, (h - 40) / 2, 40, 40));
    // The more and check buttons share this frame; setCellData hides one of them, so they don't
    // overlap on screen.
    const ui::Rect right(w - 15 - 50, (h - 50) / 2, 50, 50);
    moreBtn->setFrame(right);
    checkBtn->setFrame(right);
    const double textLeft = 10 + 40 + 20;
    // A card 375 wide puts the right button at 310, so the text gets 310 - 5 - 70 = 235. On a very
    // narrow card the width stops at 0.
    const double textWidth = std::max(0.0, right.x() - 5 - textLeft);
    titleLabel->setFrame(ui::Rect(textLeft, 12, textWidth, 22));
    formatLabel->setFrame(ui::Rect(textLeft, h - 12 - 17, textWidth, 17));
}

void VxListMediaCell::setCellData(const std::any& data, const ui::IndexPath& path)
{
    VxBaseTableViewCell::setCellData(data, path);
    // The pointer form of any_cast gives null for another type instead of throwing. A null model
    // also stops here, and the previous file and index path stay in force.
    const auto* item = std::any_cast<VxFileModelPtr>(&data);
    if (!item || !*item) return;
    fileItem = *item;
    indexPath = path;

    const std::string ext = fileItem->filePath ? upper(fileExtension(*fileItem->filePath)) : "";
    // Without a filePath the extension is empty and the hyphen remains: the title "song" reads
    // "song-".
    titleLabel->setText(fileItem->title.value_or("") + "-" + ext);
    formatLabel->setText(VxMediaDuration::durationAndSizeText(*fileItem).value_or(""));
    moreBtn->setImage(ui::Image::named("file_edit"));
    applyLabelColours();

    // Restores the state from the model, which undoes a toggle made by playAudio unless the
    // model's played flag was changed too.
    playBtn->setSelected(fileItem->played);
    fnd::log(std::string("VxListMediaCell item played=") + (fileItem->played ? "true" : "false"));
    // Three picture pairs alternate by row: rows 0, 1 and 2 use 1, 2 and 3, and row 3 starts again
    // at 1.
    const std::string n = std::to_string(path.row % 3 + 1);
    playBtn->setImage(ui::Image::named("play_" + n));
    playBtn->setImage(ui::Image::named("pause_" + n), ui::StateSelected);
    checkBtn->setSelected(fileItem->selected);

    // pageType is read just here, so set it before filling the row; a later change shows at the
    // next setCellData.
    const bool manage = pageType == 0;
    moreBtn->setHidden(!manage);
    checkBtn->setHidden(manage);
}

void VxListMediaCell::applyLabelColours()
{
    titleLabel->setTextColor(colorFromHex("#2D2D2D"));
    setThemeTextColor(*titleLabel, "2d2d2d", "ffffff");
    formatLabel->setTextColor(colorFromHex("#8C8C8C"));
    setThemeTextColor(*formatLabel, "8c8c8c", "#84848A");
}

void VxListMediaCell::tapCheck()
{
    checkBtn->setSelected(!checkBtn->isSelected());
    // The model is updated before the report, so a delegate that looks at it sees the new state.
    if (fileItem) fileItem->selected = checkBtn->isSelected();
    if (indexPath)
        report(PurperEvent::withState(PurperEvent::Case::select, checkBtn->isSelected(),
                                      indexPath->row));
}

void VxListMediaCell::tapMore()
{
    if (indexPath) report(PurperEvent::withRow(PurperEvent::Case::showActions, indexPath->row));
}

void VxListMediaCell::playAudio()
{
    // The button switches before reporting, so the event carries the new state: true means it now
    // shows the pause picture. Before a row has been filled it still toggles but nothing is
    // reported.
    playBtn->setSelected(!playBtn->isSelected());
    if (indexPath)
        report(PurperEvent::withState(PurperEvent::Case::PlayAudio, playBtn->isSelected(),
                                      indexPath->row));
}

void VxListMediaCell::report(const std::any& event)
{
    // Events are dropped silently once the delegate is gone.
    if (auto d = delegate.lock()) d->transfer(event);
}
