/*
 * Shows a window-sized panel that edits one property of a clip: fade, volume, speed or pan, as
 * chosen by the mode. setupViews builds a dimmed background and a bottom sheet, then the mode's
 * controls; fade and speed use the sheet, while volume and pan hide it and float at the anchor.
 * For speed, volume and pan a gesture places the knob first and the value is read back from its
 * position. Fade and speed are sent when sure runs, whereas volume and pan are previewed during a
 * drag and applied at its end or on a tap.
 */
#include "EditAudio/VxEditView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxMediaViewTools.h"
#include "EditAudio/VxSlideFadeView.h"
#include "Common/Widgets/AppConstants.h"

#include "ui/Button.h"
#include "ui/DecimalText.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/gestures/TapGestureRecognizer.h"
#include "ui/WeakTarget.h"
#include "ui/Window.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

namespace {

// Speed knob: a 50 x 50 box whose centre runs from 12 inside the track's left end to 8 inside
// its right end.
constexpr double speedKnobSide = 50;
// The span of 1.8 between these limits is also written out in setupSpeedViews and placeSpeedKnob,
// so a new limit has to be carried over there.
constexpr double minSpeed = 0.2;
constexpr double maxSpeed = 2.0;

// Volume column: the knob's touch area (40 high) moves from y 0 (100 %) to y 90 (0 %).
constexpr double volumeBlockSide = 40;
// With a block 40 high, its centre runs from 20 to 110; updateVolumeValue measures from that 110.
constexpr double volumeTravel = 90;
// The track starts at 15 in the column and is 100 high, so this must follow its frame in
// setupVolumeViews.
constexpr double volumeTrackBottom = 115;

// Pan track: 126 wide, the knob 26 wide; knob x 0 is full left, 50 the centre, 100 full right.
constexpr double panTrackWidth = 126;
constexpr double panTrackHeight = 22;
constexpr double panKnobSide = 26;
// Half the knob's travel, (126 - 26) / 2 = 50: the distance from the centre to either end.
constexpr double panHalf = (panTrackWidth - panKnobSide) / 2;

const char* titleFor(EditViewType mode)
{
    switch (mode) {
    case EditViewType::fade:
        return "淡化";
    case EditViewType::volum:
        return "音量";
    case EditViewType::speed:
        return "变速";
    case EditViewType::pan:
        return "声道";
    case EditViewType::blank:
        break;
    }
    return "";
}

std::shared_ptr<ui::View> makeBox(const Rect& frame, const char* hex, double radius)
{
    auto v = std::make_shared<ui::View>(frame);
    v->setBackgroundColor(colorFromHex(hex));
    v->layer().setCornerRadius(radius);
    return v;
}

std::shared_ptr<ui::Label> makeControlLabel(const Rect& frame)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::named("PingFangSC-Medium", 12));
    label->setTextColor(colorFromHex("3bedce"));
    label->setTextAlignment(ui::TextAlignment::Center);
    return label;
}

void setOrigin(ui::View& v, ui::Point origin)
{
    auto f = v.frame();
    f.origin = origin;
    v.setFrame(f);
}

} // namespace

std::shared_ptr<VxEditView> VxEditView::show(EditViewType mode, double value, double secondValue,
                                             ui::Point anchor, double clipLength,
                                             std::weak_ptr<EditAudioDelegate> delegate)
{
    // A blank panel has no controls: shown, it would only swallow every touch.
    if (mode == EditViewType::blank) return nullptr;
    // Without a key window there is nowhere to show the panel, so callers must be ready for a null
    // result here as well as for a blank mode.
    ui::Window* window = ui::Window::keyWindow();
    if (!window) return nullptr;
    auto panel = ui::make<VxEditView>(mode, value, Rect(0, 0, screenWidth(), screenHeight()),
                                      secondValue, anchor, clipLength);
    panel->editValue = value;
    panel->updateValueDisplay();
    // Set before the panel enters the window, so the first touch already finds its receiver.
    panel->delegate = std::move(delegate);
    window->addSubview(panel);
    return panel;
}

// Just stores the opening values. The views and their handlers need sharedFromThis, which does not
// work inside a constructor, so that work waits for setupViews.
VxEditView::VxEditView(EditViewType mode, std::optional<double> value, const Rect& frame,
                       double secondValue, ui::Point anchor, double clipLength)
    : View(frame), totalTime(clipLength), mode(mode), openingValue(value),
      openingSecondValue(secondValue), anchor(anchor)
{
}

void VxEditView::setupViews()
{
    switch (mode) {
    case EditViewType::fade:
        // Without a value the mode keeps its default.
        fadeInValue = openingValue.value_or(fadeInValue);
        fadeOutValue = openingSecondValue;
        setupSheetViews();
        setupFadeSliders();
        break;
    case EditViewType::volum:
        setupSheetViews();
        // The volume and pan controls hang in the dimmed background instead, and the confirm
        // button is hidden along with the sheet. Their handlers therefore have to send the value
        // themselves.
        contentView->setHidden(true);
        setupVolumeViews();
        break;
    case EditViewType::speed:
        speedValue = openingValue.value_or(speedValue);
        setupSheetViews();
        setupSpeedViews();
        break;
    case EditViewType::pan:
        setupSheetViews();
        contentView->setHidden(true);
        setupPanViews();
        break;
    case EditViewType::blank:
        // Nothing to show, and nothing to take touches from the window.
        setUserInteractionEnabled(false);
        break;
    }
}

void VxEditView::updateValueDisplay()
{
    // The speed panel is the one mode with a readout in tipLabel; the others leave here, as does a
    // panel without a value.
    if (mode != EditViewType::speed || !tipLabel || !editValue) return;
    tipLabel->setText(ui::decimalText(*editValue, 1) + "x");
}

void VxEditView::sure()
{
    auto self = sharedFromThis(); // the window may hold the last reference
    // The panel leaves the window before the delegate is called, so it closes even when the
    // delegate is gone, and a receiver that opens another panel does not find this one still
    // showing.
    removeFromSuperview();
    auto d = delegate.lock();
    if (!d) return;
    switch (mode) {
    case EditViewType::fade:
        d->applyPartFade(fadeInValue, fadeOutValue);
        break;
    case EditViewType::volum:
        d->applyPartVolume(volumValue);
        break;
    // A panel opened with a speed below the knob's range (0 from an old archive) confirms
    // the slowest speed, never a rate the timeline would divide by.
    case EditViewType::speed:
        // NaN needs its own test because std::max would return it: a comparison with NaN is false.
        // So 0 and NaN both give 0.2, while 1.5 stays 1.5.
        d->applyPartSpeed(std::isnan(speedValue) ? minSpeed : std::max(speedValue, minSpeed));
        break;
    case EditViewType::blank:
        d->applyPartBlank();
        break;
    case EditViewType::pan:
        d->applyPartPan(panValue);
        break;
    }
}

void VxEditView::hide()
{
    // Keeps the panel alive until the method ends, as in sure. Nothing is sent here, so pending
    // fade or speed edits are dropped, while volume and pan changes already applied stay.
    auto self = sharedFromThis();
    removeFromSuperview();
}

void VxEditView::dimTapped(ui::GestureRecognizer&)
{
    hide();
}

void VxEditView::sureTapped(ui::Control&)
{
    sure();
}

// Sheet

void VxEditView::setupSheetViews()
{
    const double W = bounds().width(), H = bounds().height();
    dimBackgroundView = std::make_shared<View>(Rect(0, 0, W, H));
    dimBackgroundView->setBackgroundColor(ui::Color::black().withAlpha(0.3));
    dimBackgroundView->addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(ui::weakTarget(*this, &VxEditView::dimTapped)));
    addSubview(dimBackgroundView);

    const double sheetH = 0.25 * H;
    // The sheet takes the bottom quarter: in a panel 800 high it starts at 600 and is 200 high.
    contentView = std::make_shared<View>(Rect(0, 0.75 * H, W, sheetH));
    setThemeBackgroundColor(*contentView, "ffffff", "#1C1C1D");
    // The mask is computed from the sheet's present bounds, so it has to be built again if the
    // sheet is ever resized.
    contentView->layer().setMask(
        VxMediaViewTools::roundedRectPath(contentView->bounds(), 20, 20, 0, 0));
    addSubview(contentView);

    titleLabeL = std::make_shared<ui::Label>();
    titleLabeL->setFont(ui::Font::named("PingFangSC-Medium", 13));
    titleLabeL->setTextAlignment(ui::TextAlignment::Center);
    setThemeTextColor(*titleLabeL, "000000", "#FEFEFF");
    titleLabeL->setText(titleFor(mode));
    titleLabeL->sizeToFit();
    setOrigin(*titleLabeL, {25, sheetH - 30 - titleLabeL->bounds().height()});
    contentView->addSubview(titleLabeL);

    // Fade and speed move the button further in: at a width of 390 it starts at x 320 instead of
    // 340.
    const bool sheetMode = mode == EditViewType::fade || mode == EditViewType::speed;
    sureBtn =
        std::make_shared<ui::Button>(Rect(W - (sheetMode ? 40 : 20) - 30, sheetH - 60, 30, 30));
    sureBtn->setImage(ui::Image::named("edit_ok"), ui::StateNormal);
    sureBtn->addTarget(ui::TouchUpInside, ui::weakTarget(*this, &VxEditView::sureTapped));
    contentView->addSubview(sureBtn);

    splitLine = std::make_shared<View>(Rect(10, titleLabeL->frame().minY() - 20, W - 20, 0.5));
    splitLine->setBackgroundColor(colorFromHex("#555555"));
    contentView->addSubview(splitLine);
}

// Fade

void VxEditView::setupFadeSliders()
{
    const double W = bounds().width();
    std::weak_ptr<View> weak = sharedFromThis();
    // A length of zero is replaced by a suggestion when the clip length is known: 2 seconds for a
    // clip of 10, 1.5 for a clip of 3. Up to 4 seconds the two fades share the clip in halves, so
    // together they do not exceed it. The result goes into the fields, so confirming without
    // touching a slider sends the suggestion.
    auto prefill = [this](double length) {
        if (length != 0 || !(totalTime > 0)) return length;
        return totalTime > 4 ? 2.0 : ui::decimalValue(totalTime * 0.5, 1);
    };
    fadeInValue = prefill(fadeInValue);
    fadeOutValue = prefill(fadeOutValue);

    // The member pointer names the field a row starts from and writes back to, so one helper
    // serves both fades and sure finds the latest lengths there.
    auto makeRow = [&](const char* title, double top, double VxEditView::*length) {
        auto row = ui::make<VxSlideFadeView>(title, Rect(0, 0, W, 42));
        row->setFrame(Rect((contentView->bounds().width() - W) / 2, top, W, 42));
        row->totelTime = totalTime;
        row->setTime(this->*length);
        row->fideTimeChange = [weak, length](double seconds) {
            if (auto v = weak.lock()) static_cast<VxEditView&>(*v).*length = seconds;
        };
        contentView->addSubview(row);
        return row;
    };
    fadeInView = makeRow("淡入时长", 30, &VxEditView::fadeInValue);
    fadeOutView = makeRow("淡出时长", 30 + 42 + 10, &VxEditView::fadeOutValue);
}

// Speed

void VxEditView::setupSpeedViews()
{
    const double W = bounds().width();
    tipLabel = std::make_shared<ui::Label>();
    tipLabel->setFont(ui::Font::named("PingFangSC-Medium", 14));
    setThemeTextColor(*tipLabel, "000000", "ffffff");
    tipLabel->setTextAlignment(ui::TextAlignment::Center);
    tipLabel->setText(ui::decimalText(speedValue, 1) + "x");
    // The height is read after font and text are set, because the intrinsic size depends on them.
    tipLabel->setFrame(Rect(10, 25, W - 20, tipLabel->intrinsicContentSize().height));
    contentView->addSubview(tipLabel);

    const double trackW = W - 90;
    progressImageV = std::make_shared<ui::ImageView>(ui::Image::named("edit_speed"));
    progressImageV->setUserInteractionEnabled(true);
    // Keeps the picture's proportions of 570 to 64: a panel 390 wide gives a track 300 wide and
    // about 33.7 high.
    progressImageV->setFrame(Rect(45, tipLabel->frame().maxY() + 20, trackW, trackW * 64 / 570));
    contentView->addSubview(progressImageV);

    pointView = std::make_shared<ui::ImageView>(ui::Image::named("edit_v_icon"));
    pointView->setContentMode(ui::ContentMode::Center);
    pointView->setUserInteractionEnabled(true);
    // Zero is drawn at the slow end instead of left of the track. This changes the drawing alone;
    // speedValue stays 0 until the knob is placed or sure raises it.
    const double v = speedValue == 0 ? minSpeed : speedValue;
    const Rect track = progressImageV->frame();
    // Maps the speed to a distance along the track: on a track 300 wide starting at 45, a speed of
    // 1.0 gives 45 + 0.8 * 280 / 1.8 - 14, about 155.
    pointView->setFrame(Rect(track.minX() + (v - minSpeed) * (trackW - 20) / 1.8 - 14,
                             track.minY() - 18, speedKnobSide, speedKnobSide));
    contentView->addSubview(pointView);

    pointView->addGestureRecognizer(
        std::make_shared<ui::PanGestureRecognizer>(ui::weakTarget(*this, &VxEditView::panGes)));
    // The recognizer covers the whole sheet so that taps close to the thin track count too;
    // rateTapRecognizer sorts out the rest.
    contentView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxEditView::rateTapRecognizer)));
}

double VxEditView::knobLeftMin() const
{
    // Turns the leftmost centre into the left edge of the box: a track starting at 45 has its
    // centre limit at 57 and so an edge limit of 32.
    return progressImageV->frame().minX() + 12 - speedKnobSide / 2;
}

double VxEditView::knobLeftMax() const
{
    return progressImageV->frame().maxX() - 8 - speedKnobSide / 2;
}

// Drag and tap both end here, which keeps knob, text and stored speed in step. With limits of 32
// and 312, a left edge of 172 is halfway and gives 0.2 + 1.8 * 0.5 = 1.1.
void VxEditView::placeSpeedKnob(double left)
{
    const double a = knobLeftMin(), b = knobLeftMax();
    // This nesting still gives a defined result, the left limit, when the track is so narrow that
    // the limits cross; std::clamp does not allow crossed limits.
    left = std::max(a, std::min(left, b));
    setOrigin(*pointView, {left, pointView->frame().minY()});
    // The limits lie the track's width less 20 apart, so the test prevents a division by zero on a
    // very narrow track.
    const double speed = b > a ? minSpeed + 18 * 0.1 * (left - a) / (b - a) : minSpeed;
    tipLabel->setText(ui::decimalText(speed, 1) + "x");
    // Stored with one decimal like the text, so the speed sent on confirming is the one that was
    // read.
    speedValue = ui::decimalValue(speed, 1);
}

void VxEditView::panGes(ui::GestureRecognizer& g)
{
    // The end of a drag needs no handling, because the speed stays in speedValue until sure sends
    // it.
    if (g.state() != ui::GestureState::Changed) return;
    // The touch is measured inside the knob, which itself moves, so adding the knob's left edge
    // turns it into a position in the sheet.
    placeSpeedKnob(g.locationIn(pointView.get()).x + pointView->frame().minX());
}

void VxEditView::rateTapRecognizer(ui::GestureRecognizer& g)
{
    const ui::Point p = g.locationIn(contentView.get());
    const Rect track = progressImageV->frame();
    // Accepts taps from 20 above the track to 30 below it; taps elsewhere on the sheet, such as on
    // the title, leave the speed alone.
    if (p.y < track.minY() - 20 || p.y > track.maxY() + 30) return;
    placeSpeedKnob(p.x - speedKnobSide / 2);
}

// Volume column

void VxEditView::setupVolumeViews()
{
    volumValue = openingValue.value_or(volumValue);
    // The frames that follow are relative to this column: the track runs from 15 to 115 and the
    // label from 120 to 140.
    volumeSlideViewBg = std::make_shared<View>(Rect(anchor.x - 10, anchor.y - 20, 40, 160));
    volumeSlideViewBg->setBackgroundColor(ui::Color::clear());
    volumeSlideViewBg->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxEditView::volumeTapRecognizer)));
    dimBackgroundView->addSubview(volumeSlideViewBg);

    volumeSlideView = makeBox(Rect(15, 15, 10, 100), "353535", 5);
    volumeSlideView->layer().setBorderWidth(1);
    volumeSlideView->layer().setBorderColor(colorFromHex("3bedce"));
    volumeSlideViewBg->addSubview(volumeSlideView);
    // Starts without height; placeVolumeBlock gives it its extent once the knob has a position.
    volumeSlideMask = makeBox(Rect(16, 0, 8, 0), "359c8b", 4);
    volumeSlideViewBg->addSubview(volumeSlideMask);

    volumeSlideBlockBg = std::make_shared<View>(Rect(0, 0, volumeBlockSide, volumeBlockSide));
    volumeSlideBlockBg->setBackgroundColor(ui::Color::clear());
    volumeSlideBlockBg->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>(
        ui::weakTarget(*this, &VxEditView::volumeSlideBlockGes)));
    volumeSlideViewBg->addSubview(volumeSlideBlockBg);
    // The visible dot is 10 wide in the middle of a clear 40 point block, which makes the small
    // knob easier to grab.
    volumeSlideBlockView = makeBox(Rect(15, 15, 10, 10), "3be9cb", 5);
    volumeSlideBlockBg->addSubview(volumeSlideBlockView);

    volumelabel = makeControlLabel(Rect(0, 120, 40, 20));
    volumeSlideViewBg->addSubview(volumelabel);

    // The opening value is shown as it is, also outside 0...1, until the first touch.
    placeVolumeBlock(volumeTravel * (1 - volumValue));
    updateVolumeLabel();
}

void VxEditView::placeVolumeBlock(double y)
{
    setOrigin(*volumeSlideBlockBg, {0, y});
    const double c = volumeSlideBlockBg->center().y;
    // Fills the track from the knob's centre down to 114, just inside the border. At y 45 the
    // centre is 65 and the fill is 49 high. An opening value below zero can put the centre past
    // the bottom, where the height is held at 0.
    volumeSlideMask->setFrame(Rect(16, c, 8, std::max(0.0, volumeTrackBottom - 1 - c)));
}

// Reads the volume from the block, so the caller must place it first. At y 45 the centre is 65,
// and (110 - 65) / 90 gives 0.5. The flag decides whether the delegate gets a preview or a final
// value.
void VxEditView::updateVolumeValue(bool dragging)
{
    const double c = volumeSlideBlockBg->center().y;
    volumValue = ui::decimalValue((110 - c) / volumeTravel, 2);
    placeVolumeBlock(volumeSlideBlockBg->frame().minY());
    updateVolumeLabel();
    auto d = delegate.lock();
    if (!d) return;
    if (dragging)
        d->previewPartVolume(volumValue);
    else
        d->applyPartVolume(volumValue);
}

void VxEditView::updateVolumeLabel()
{
    volumelabel->setText(ui::decimalText(volumValue * 100, 0) + "%");
}

void VxEditView::volumeSlideBlockGes(ui::GestureRecognizer& g)
{
    auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
    switch (g.state()) {
    case ui::GestureState::Began:
        // The translation is added to the position at the start of the drag; adding it to the
        // current position would count earlier movement again with each event.
        volumeSlideBlockInitY = volumeSlideBlockBg->frame().minY();
        break;
    case ui::GestureState::Changed: {
        const double y = volumeSlideBlockInitY + pan.translationIn(volumeSlideViewBg.get()).y;
        // Limiting the position here is what keeps the volume read from it within 0 to 1.
        placeVolumeBlock(std::clamp(y, 0.0, volumeTravel));
        updateVolumeValue(true);
        break;
    }
    case ui::GestureState::Ended:
        // The drag has sent previews up to now, so its end applies the last value. States handled
        // by the default branch apply nothing.
        if (auto d = delegate.lock()) d->applyPartVolume(volumValue);
        break;
    default:
        break;
    }
}

void VxEditView::volumeTapRecognizer(ui::GestureRecognizer& g)
{
    // Subtracting half the block puts its centre under the finger: a tap at 65 gives y 45, or 50
    // %. No drag end follows a tap, so the value is applied at once.
    const double y = g.locationIn(volumeSlideViewBg.get()).y - volumeBlockSide / 2;
    placeVolumeBlock(std::clamp(y, 0.0, volumeTravel));
    updateVolumeValue(false);
}

// Pan track

void VxEditView::setupPanViews()
{
    panValue = openingValue.value_or(panValue);
    panSlideView = makeBox(Rect(anchor.x, anchor.y, panTrackWidth, panTrackHeight), "353535",
                           panTrackHeight / 2);
    panSlideView->layer().setBorderWidth(1);
    panSlideView->layer().setBorderColor(colorFromHex("3bedce"));
    panSlideView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        ui::weakTarget(*this, &VxEditView::panTapRecognizer)));
    dimBackgroundView->addSubview(panSlideView);

    // The knob is 26 high on a track of 22, so it starts at -2 to stick out equally above and
    // below.
    panSlideBlockView = makeBox(Rect(0, -2, panKnobSide, panKnobSide), "3bedce", 0);
    panSlideBlockView->addGestureRecognizer(std::make_shared<ui::PanGestureRecognizer>(
        ui::weakTarget(*this, &VxEditView::panSlideBlockGes)));
    panSlideView->addSubview(panSlideBlockView);

    panlabel = makeControlLabel(Rect(0, 0, panTrackWidth, panTrackHeight));
    // The label is a sibling of the track rather than its child, so it can be placed from the
    // track's own frame, with its bottom edge 5 above it.
    panlabel->setCenter(
        {panSlideView->center().x, panSlideView->frame().minY() - 5 - panTrackHeight / 2});
    dimBackgroundView->addSubview(panlabel);

    // Not clamped: an opening pan outside -1...1 shows until the first touch.
    placePanBlock(panHalf + panHalf * panValue);
    updatePanLabel();
}

void VxEditView::placePanBlock(double x)
{
    setOrigin(*panSlideBlockView, {x, -2});
}

void VxEditView::updatePanValue(bool dragging)
{
    // Reads the pan from the knob's left edge, so the knob has to be placed first: x 75 gives (75
    // - 50) / 50 = 0.5, and x 0 gives -1.
    panValue = ui::decimalValue((panSlideBlockView->frame().minX() - panHalf) / panHalf, 2);
    updatePanLabel();
    sendPan(dragging);
}

void VxEditView::sendPan(bool dragging)
{
    // Near the centre counts as the centre; panValue keeps what the knob shows.
    auto d = delegate.lock();
    if (!d) return;
    // A pan of 0.04 is sent as 0, while 0.06 goes out as it is, which makes the exact centre easy
    // to hit by hand.
    const double pan = std::abs(panValue) <= 0.05 ? 0 : panValue;
    if (dragging)
        d->previewPartPan(pan);
    else
        d->applyPartPan(pan);
}

void VxEditView::updatePanLabel()
{
    // This band is wider than the one in sendPan: 0.08 reads as the centre but is sent as 0.08.
    if (panValue > -0.1 && panValue < 0.1) {
        panlabel->setText("Pan:Center");
        return;
    }
    // Ten times the whole tens: 0.38 reads 40.
    const std::string n = ui::decimalText(10 * std::abs(panValue), 0) + "0";
    // The number was made from the absolute value, so the sign shows up only in the choice of
    // side.
    panlabel->setText("Pan:" + n + (panValue > 0 ? "%Right" : "%Left"));
}

void VxEditView::panSlideBlockGes(ui::GestureRecognizer& g)
{
    auto& pan = static_cast<ui::PanGestureRecognizer&>(g);
    switch (g.state()) {
    case ui::GestureState::Began:
        // As in the volume drag, the translation is counted from where the knob stood at the
        // start.
        panSlideBlockInitX = panSlideBlockView->frame().minX();
        break;
    case ui::GestureState::Changed: {
        const double x = panSlideBlockInitX + pan.translationIn(panSlideView.get()).x;
        // The travel of 0 to 100 keeps the pan between -1 and 1.
        placePanBlock(std::clamp(x, 0.0, 2 * panHalf));
        updatePanValue(true);
        break;
    }
    case ui::GestureState::Ended:
        // The value has not changed since the last movement; it is sent again as final, because so
        // far the delegate has received previews.
        sendPan(false);
        break;
    default:
        break;
    }
}

void VxEditView::panTapRecognizer(ui::GestureRecognizer& g)
{
    // Centres the knob under the finger: a tap at 63, the middle of the track, gives x 50 and a
    // pan of 0.
    const double x = g.locationIn(panSlideView.get()).x - panKnobSide / 2;
    placePanBlock(std::clamp(x, 0.0, 2 * panHalf));
    updatePanValue(false);
}
