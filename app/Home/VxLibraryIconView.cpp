/*
 * Draws one tile of the media row and turns taps on it into playback. configView builds the
 * subviews once, then lays them out and fills them on each call, ending in refreshPlayState, which
 * picks the picture. A tap goes through togglePlayback, which sets the item's `played` flag, and
 * then to the delegate. The end of playback comes back through playerFinished, which clears that
 * flag and redraws.
 */
#include "Home/VxLibraryIconView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Engine/VxAudioPlayer.h"
#include "Home/VxEditToolIconView.h"
#include "Home/VxHomeViewController.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/TapGestureRecognizer.h"

void VxLibraryIconView::configView()
{
    const ui::Rect b = bounds();
    // A set playImageView marks the tile as built, so a repeated call adds no second set of
    // subviews, targets or recognizers.
    if (!playImageView) {
        VxEditToolIconView::applyTileStyle(*this);
        playImageView = std::make_shared<ui::ImageView>();
        addSubview(playImageView);
        titleLabel = std::make_shared<ui::Label>();
        titleLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
        titleLabel->setTextColor(colorHexInit("#FFFFFF"));
        titleLabel->setTextAlignment(ui::TextAlignment::Left);
        titleLabel->setNumberOfLines(2);
        addSubview(titleLabel);
        moreBtn = std::make_shared<ui::Button>();
        moreBtn->setImage(ui::Image::named("more"));
        // The tile owns the button and the button holds this closure, so a strong pointer here
        // would keep the tile alive for good.
        std::weak_ptr<ui::View> weak = sharedFromThis();
        moreBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            auto self = std::static_pointer_cast<VxLibraryIconView>(weak.lock());
            if (!self) return;
            if (auto d = self->delegate.lock()) d->libraryMoreClick(self->tag());
        });
        addSubview(moreBtn);
        addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
            ui::weakTarget(*this, &VxLibraryIconView::libraryClickWithRecognizer)));
        setUserInteractionEnabled(true);
    }
    const bool file = hasFile();
    moreBtn->setFrame(ui::Rect(b.width() - 40, 0, 40, 40));
    moreBtn->setHidden(!file);
    titleLabel->setFrame(ui::Rect(10, b.height() - 44, b.width() - 20, 36));
    titleLabel->setHidden(!file);
    titleLabel->setText(fileModel ? fileModel->title.value_or("") : "");
    refreshPlayState();
}

void VxLibraryIconView::refreshPlayState()
{
    if (!playImageView) return;
    const ui::Rect b = bounds();
    if (!hasFile()) {
        playImageView->setImage(ui::Image::named("add"));
        // Centres the 32-point picture: in a 100 by 100 tile it starts at (34, 34).
        playImageView->setFrame(ui::Rect((b.width() - 32) / 2, (b.height() - 32) / 2, 32, 32));
        return;
    }
    playImageView->setImage(ui::Image::named(fileModel->played ? "pause_1" : "play_1"));
    playImageView->setFrame(ui::Rect(10, 10, 28, 28));
}

bool VxLibraryIconView::hasFile() const
{
    return fileModel && fileModel->filePath && !fileModel->filePath->empty();
}

void VxLibraryIconView::libraryClickWithRecognizer(ui::GestureRecognizer&)
{
    if (hasFile()) togglePlayback();
    if (auto d = delegate.lock()) d->libraryItemClick(fileModel);
}

void VxLibraryIconView::togglePlayback()
{
    // Holds the tapped item itself, so the flag still lands on it if stopping the home page leads
    // to a new fileModel.
    auto item = fileModel;
    if (item->played) {
        VxHomeViewController::pauseSharedPlayer();
        item->played = false;
        refreshPlayState();
        return;
    }
    if (auto home = parentController.lock()) home->stopAllPlayback();
    auto self = std::dynamic_pointer_cast<VxPlayerDelegate>(sharedFromThis());
    // The flag takes the player's answer: a file that does not start leaves "play_1" showing.
    item->played = VxAudioPlayer::shared().playFile(*item->filePath, self);
    refreshPlayState();
}

void VxLibraryIconView::playerFinished()
{
    if (fileModel) fileModel->played = false;
    refreshPlayState();
}
