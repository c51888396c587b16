/*
 * Lays out a full-size dimmed layer and, above it, a card with a background picture, an animation
 * and two texts. `setupViews` works from the outside in: the card's width comes first, then each
 * item is placed below the frame of the one before it. The accessors create their view on first
 * use with its look only, and the frames are given in `setupViews`.
 */
#include "Separator/VxSeparatorWaitingView.h"

#include "Common/SystemUtils.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "Model/VxDeviceInfo.h"

#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

using ui::Rect;

// The order of the subviews is the stacking order: the dimmed layer goes in before the card, and
// the card's picture before the animation and texts, which it would otherwise cover.
void VxSeparatorWaitingView::setupViews()
{
    const double w = bounds().width();
    bgFullScreen().setFrame(Rect(0, 0, w, bounds().height()));
    addSubview(bgFullScreen().sharedFromThis());
    // Unknown device information counts as a phone.
    const bool tablet =
        SystemUtils::shared().deviceInfo && SystemUtils::shared().deviceInfo->isIPad;
    // Both forms are centred. On a tablet 1024 wide the card starts at 251 and is 522 wide; on a
    // phone 375 wide it starts at 40 and is 295 wide.
    bgDialog().setFrame(tablet ? Rect(w / 4 - 5, 160, w / 2 + 10, 250)
                               : Rect(40, 160, w - 80, 250));
    addSubview(bgDialog().sharedFromThis());

    // This is read only after the card has its frame, since the card is created without one.
    const double cardWidth = bgDialog().bounds().width();
    auto picture = ui::make<ui::ImageView>(Rect(0, 0, cardWidth, 250));
    picture->setImage(ui::Image::named("sep_wait_bg"));
    picture->setContentMode(ui::ContentMode::ScaleToFill);
    bgDialog().addSubview(picture);
    gifIv().setFrame(Rect((cardWidth - 200) / 2, 30, 200, 86));
    bgDialog().addSubview(gifIv().sharedFromThis());
    // The animation ends at 116, so the title runs from 136 to 166 and the note from 166 to 226,
    // inside the card's 250. The animation's frame must be set before this line reads it.
    titleLabel().setFrame(Rect(0, gifIv().frame().maxY() + 20, cardWidth, 30));
    bgDialog().addSubview(titleLabel().sharedFromThis());
    descLabel().setFrame(Rect(15, titleLabel().frame().maxY(), cardWidth - 30, 60));
    bgDialog().addSubview(descLabel().sharedFromThis());
    playGif();
}

void VxSeparatorWaitingView::playGif()
{
    VxMediaViewTools::playBundleGif(gifIv(), "wave.gif");
}

ui::View& VxSeparatorWaitingView::bgFullScreen()
{
    if (!dim) {
        dim = ui::make<ui::View>();
        dim->setBackgroundColor(colorFromHex("#000000", 0.1));
    }
    return *dim;
}

ui::View& VxSeparatorWaitingView::bgDialog()
{
    if (!card) {
        card = ui::make<ui::View>();
        card->layer().setCornerRadius(6);
        // Clipping cuts the square background picture to the card's rounded corners.
        card->setClipsToBounds(true);
    }
    return *card;
}

ui::ImageView& VxSeparatorWaitingView::gifIv()
{
    if (!gif) gif = ui::make<ui::ImageView>();
    return *gif;
}

ui::Label& VxSeparatorWaitingView::titleLabel()
{
    if (!title) {
        title = ui::make<ui::Label>();
        title->setFont(ui::Font::named("PingFangSC-Regular", 19));
        title->setTextColor(colorFromHex("#FFFFFF"));
        title->setTextAlignment(ui::TextAlignment::Center);
        title->setText("Proscesing file...");
    }
    return *title;
}

ui::Label& VxSeparatorWaitingView::descLabel()
{
    if (!desc) {
        desc = ui::make<ui::Label>();
        desc->setFont(ui::Font::named("PingFangSC-Regular", 12));
        desc->setTextColor(colorFromHex("#D1D1D1"));
        desc->setTextAlignment(ui::TextAlignment::Center);
        desc->setNumberOfLines(3);
        desc->setText("This might take a few minutes.Don’t worry, we will notify you when it’s "
                      "ready.");
    }
    return *desc;
}
