/*
 * Draws one stem's fader and turns drags, taps and the mute switch into volume reports. The volume
 * label holds the current level: showValue writes it and report reads it back through labelValue,
 * so the label has to be set before a report. valueAt and setVolume convert between the block's
 * centre and a level in opposite directions, and placeBlockCentre moves block and mask together.
 * last_volume follows drags and taps and is what the mute switch restores.
 */
#include "Common/Widgets/VxTrackVolumeSlideView.h"

#include "Common/Widgets/VxDarkUtils.h"

#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "ui/Button.h"
#include "ui/DecimalText.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

using ui::Rect;

namespace {

struct StemIcons
{
    std::string_view title, off, on;
};

// Matched against the whole stem title, case included; a title not listed here sets no icon. The
// off image belongs to the unselected, muted button.
constexpr StemIcons stemIcons[] = {
    {"Vocals", "ic_vocals_gray", "ic_vocals"},
    {"Bass", "ic_bass_gray", "ic_bass"},
    {"Drums", "ic_drums_gray", "ic_drums"},
    {"Piano", "ic_piano_gray", "ic_piano"},
    {"Instruments", "ic_instruments_gray", "ic_instruments"},
    {"Guitar", "ic_Guitar_gray", "ic_Guitar"},
    {"Other", "ic_instruments_gray", "ic_instruments"},
};

// A missing image counts as zero size, so the layout goes on with an empty frame.
ui::Size imageSize(std::string_view name)
{
    auto image = ui::Image::named(name);
    return image ? image->size() : ui::Size{0, 0};
}

void setCentreX(ui::View& v, double x)
{
    v.setCenter({x, v.center().y});
}

} // namespace

VxTrackVolumeSlideView::VxTrackVolumeSlideView(std::optional<std::string> title, const Rect& frame)
    : View(frame), stemTitle(std::move(title))
{
}

void VxTrackVolumeSlideView::setupViews()
{
    moreBtnView = std::make_shared<ui::Button>(Rect(0, 0, 49, 32));
    auto dots = std::make_shared<ui::ImageView>(ui::Image::named("sep_volume_more"));
    dots->setFrame(Rect(13, 13, 22, 5));
    moreBtnView->addSubview(dots);
    moreBtnView->addTarget(ui::TouchUpInside,
                           ui::weakTarget(*this, &VxTrackVolumeSlideView::moreBtnAction));
    addSubview(moreBtnView);

    volumeValueBgView = std::make_shared<View>();
    volumeValueBgView->setHidden(true);
    auto bubble = std::make_shared<ui::ImageView>(ui::Image::named("bg_sep_volume_value"));
    bubble->setFrame(Rect(0, 0, 49, 32));
    volumeValueBgView->addSubview(bubble);
    volumeLabel = std::make_shared<ui::Label>();
    volumeLabel->setFont(ui::Font::named("PingFangSC-Regular", 14));
    volumeLabel->setTextColor(colorFromHex("#000000"));
    volumeLabel->setTextAlignment(ui::TextAlignment::Center);
    // Agrees with layoutViews, which stands the block in the middle of its travel.
    volumeLabel->setText("100");
    volumeValueBgView->addSubview(volumeLabel);
    addSubview(volumeValueBgView);

    titleLabel = std::make_shared<ui::Label>();
    titleLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
    titleLabel->setTextColor(colorFromHex("BEBEBE"));
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    addSubview(titleLabel);

    trackTypeImageBtn = std::make_shared<ui::Button>();
    trackTypeImageBtn->setSelected(true);
    trackTypeImageBtn->addTarget(
        ui::TouchUpInside, ui::weakTarget(*this, &VxTrackVolumeSlideView::trackTypeBtnAction));
    addSubview(trackTypeImageBtn);

    sliderAreaBgView = std::make_shared<View>();
    sliderAreaBgView->setBackgroundColor(ui::Color::clear());
    sliderBgImageView = std::make_shared<ui::ImageView>(ui::Image::named("bg_slider"));
    sliderMaskView = std::make_shared<View>();
    sliderMaskView->setBackgroundColor(colorFromHex("414141"));
    sliderMaskView->layer().setCornerRadius(1);
    sliderBlockImageView = std::make_shared<ui::ImageView>(ui::Image::named("slider_block"));
    sliderAreaBgView->addSubview(sliderBgImageView);
    sliderAreaBgView->addSubview(sliderMaskView);
    sliderAreaBgView->addSubview(sliderBlockImageView);
    sliderAreaBgView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxTrackVolumeSlideView::sliderBgAction)));
    addSubview(sliderAreaBgView);

    layoutViews();
    updateTrackType();
    sliderBlockImageView->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>(
        ui::weakTarget(*this, &VxTrackVolumeSlideView::slideBlockGes)));
    sliderBlockImageView->setUserInteractionEnabled(true);
}

void VxTrackVolumeSlideView::layoutViews()
{
    const double W = bounds().width();
    // Users stand the fader at y 0, so its height is the bottom edge of its frame.
    const double B = bounds().height();
    moreBtnView->setFrame(Rect((W - 49) / 2, 0, 49, 32));
    volumeLabel->setFrame(Rect(0, 0, 49, 25));
    volumeValueBgView->setFrame(Rect((W - 49) / 2, moreBtnView->frame().maxY(), 49, 32));
    titleLabel->setFrame(Rect(0, B - 20, W, 20));
    const ui::Size icon = imageSize("ic_vocals");
    trackTypeImageBtn->setFrame(Rect((W - icon.width) / 2, titleLabel->frame().minY() - icon.height,
                                     icon.width, icon.height));
    // The slider takes the room between bubble and icon, less 36. With a height of 400 and an icon
    // 30 high, the icon starts at 350 and the area at 64, which leaves 350 - 64 - 36 = 250.
    const double top = volumeValueBgView->frame().maxY();
    sliderAreaBgView->setFrame(
        Rect((W - 40) / 2, top, 40, trackTypeImageBtn->frame().minY() - top - 10 - 26));

    const double th = sliderAreaBgView->bounds().height();
    const double centreX = sliderAreaBgView->bounds().width() / 2;
    sliderBgImageView->setFrame(Rect(14, 0, 2, th));
    setCentreX(*sliderBgImageView, centreX);
    sliderMaskView->setFrame(Rect(14, 0, 2, th / 2));
    setCentreX(*sliderMaskView, centreX);
    const ui::Size block = imageSize("slider_block");
    sliderBlockImageView->setFrame(Rect(0, th / 2 - block.height / 2, block.width, block.height));
    setCentreX(*sliderBlockImageView, centreX);
}

void VxTrackVolumeSlideView::updateTrackType()
{
    titleLabel->setText(stemTitle.value_or(""));
    if (!stemTitle) return;
    for (const auto& icons : stemIcons) {
        if (icons.title != *stemTitle) continue;
        trackTypeImageBtn->setImage(ui::Image::named(icons.off), ui::StateNormal);
        trackTypeImageBtn->setImage(ui::Image::named(icons.on), ui::StateSelected);
    }
}

double VxTrackVolumeSlideView::trackHeight() const
{
    return sliderBgImageView->frame().height();
}

double VxTrackVolumeSlideView::blockHeight() const
{
    return sliderBlockImageView->frame().height();
}

// The centre runs from half a block below the track's top (200) to half a block above its end (0).
// With a track of 220 and a block of 20 the travel is 200, so centres 10, 110 and 210 give 200,
// 100 and 0.
double VxTrackVolumeSlideView::valueAt(double centreY) const
{
    const double travel = trackHeight() - blockHeight();
    if (!(travel > 0)) return 0; // a fader too short to move
    return max_volume - (centreY - blockHeight() / 2) * max_volume / travel;
}

double VxTrackVolumeSlideView::labelValue() const
{
    // Reading the text back gives the number the user sees, not the exact position of the block;
    // text that is no number gives 0.
    return std::strtod(volumeLabel->text().c_str(), nullptr);
}

void VxTrackVolumeSlideView::placeBlockCentre(double centreY)
{
    sliderBlockImageView->setCenter({sliderBlockImageView->center().x, centreY});
    auto mask = sliderMaskView->frame();
    // The mask starts at the track's top, so this height covers just the part above the block's
    // centre.
    mask.size.height = centreY;
    sliderMaskView->setFrame(mask);
}

void VxTrackVolumeSlideView::showValue(double v)
{
    volumeLabel->setText(ui::decimalText(v, 0));
}

void VxTrackVolumeSlideView::report()
{
    if (auto d = delegate.lock()) d->trackVolumeChanged(stemTitle.value_or(""), labelValue());
}

void VxTrackVolumeSlideView::updateValueFromBlock()
{
    showValue(valueAt(sliderBlockImageView->center().y));
}

// The inverse of valueAt: with a track of 220 and a block of 20, a level of 150 puts the centre at
// 200 x 50 / 200 + 10 = 60. v is not clamped, so a level out of range would put the block off the
// track.
void VxTrackVolumeSlideView::setVolume(double v)
{
    const double th = trackHeight(), bh = blockHeight();
    placeBlockCentre((th - bh) * (max_volume - v) / max_volume + bh / 2);
    showValue(v);
    report();
}

void VxTrackVolumeSlideView::slideBlockGes(ui::GestureRecognizer& g)
{
    // Measured in the fader, which stays still, and not in the block, which moves with the finger.
    const double y = g.locationIn(this).y;
    switch (g.state()) {
    case ui::GestureState::Began:
        fnd::log("block start == " + fnd::shortestText(y));
        initYPos = y;
        initYBlockPos = sliderBlockImageView->frame().minY();
        volumeValueBgView->setHidden(false);
        break;
    case ui::GestureState::Changed: {
        const double lowest = trackHeight() - blockHeight();
        // The block's top edge, held between 0 and the lowest place it can stand. A block at 60
        // grabbed at 150 and pulled to 170 goes to 80.
        const double top = std::max(0.0, std::min(y - initYPos + initYBlockPos, lowest));
        placeBlockCentre(top + blockHeight() / 2);
        updateValueFromBlock();
        // Taken from the label, so a position that shows as 0 also turns the icon off.
        last_volume = labelValue();
        report();
        trackTypeImageBtn->setSelected(last_volume > 0);
        break;
    }
    case ui::GestureState::Ended:
        volumeValueBgView->setHidden(true);
        fnd::log("block end == " + fnd::shortestText(y));
        updateValueFromBlock();
        report();
        break;
    // The block stays where the drag left it; any move was already reported by Changed.
    case ui::GestureState::Cancelled:
        volumeValueBgView->setHidden(true);
        break;
    default:
        break;
    }
}

void VxTrackVolumeSlideView::sliderBgAction(ui::GestureRecognizer& g)
{
    const double bh = blockHeight();
    const double y = g.locationIn(sliderAreaBgView.get()).y;
    // Centres the block on the tap but keeps it whole on the track: with a block of 20, a tap at 3
    // becomes 10.
    const double centreY = std::max(bh / 2, std::min(y, trackHeight() - bh / 2));
    placeBlockCentre(centreY);
    // At the bottom end the division can round to just below 0.
    const double value = std::max(0.0, valueAt(centreY));
    showValue(value);
    report();
    last_volume = value;
    trackTypeImageBtn->setSelected(last_volume > 0);
}

void VxTrackVolumeSlideView::trackTypeBtnAction(ui::Control&)
{
    trackTypeImageBtn->setSelected(!trackTypeImageBtn->isSelected());
    if (trackTypeImageBtn->isSelected()) {
        setVolume(last_volume);
    } else {
        // Saved before setVolume(0) overwrites the label: muting at 150 keeps 150 here, and the
        // next press brings 150 back.
        last_volume = labelValue();
        setVolume(0);
    }
}

void VxTrackVolumeSlideView::moreBtnAction(ui::Control&)
{
    if (auto d = delegate.lock()) d->showTrackFx(stemTitle.value_or(""));
}
