/*
 * Runs the volume or pan pop-up. show creates it at the screen's size and adds it; setupViews
 * builds the engine, the panel and the preview strip, then puts off the start of playback. A
 * slider move writes to fileModel and to the engine, so the preview and the value that confirm
 * hands on stay the same. The accessors create their views on first use and place some of them by
 * the frames of others, so playView must exist before the volume or pan row is asked for. Both
 * ways out, confirm and a tap above the panel, end in closeView.
 */
#include "EditAudio/VxUpdateView.h"

#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxHorizonBlockSliderView.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "ScreenBase/VxBaseViewController.h"
#include "ScreenBase/VxFxPlayerView.h"

#include "foundation/Log.h"
#include "ui/Button.h"
#include "ui/Deferred.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"
#include "ui/gestures/TapGestureRecognizer.h"

using ui::Rect;

namespace {

std::shared_ptr<ui::Label> makeLabel(const Rect& frame, double size, const char* colour,
                                     const std::string& text)
{
    auto label = ui::make<ui::Label>(frame);
    label->setFont(ui::Font::named("PingFangSC-Medium", size));
    label->setTextColor(colorFromHex(colour));
    label->setText(text);
    return label;
}

// Gives both sliders the same look and leaves range, value and track colour to the caller. The
// delegate is weak because the pop-up owns its sliders.
std::shared_ptr<VxHorizonBlockSliderView>
makeBlockSlider(const Rect& frame, std::weak_ptr<VxSliderDelegate> delegate, double minValue,
                double maxValue, double value, const char* trackColour, const char* section)
{
    auto p = makeSliderParameters(std::move(delegate), minValue, maxValue, value);
    p->bgColorStr = trackColour;
    p->maskColorStr = "#37383A";
    p->bgHeightOrWidth = 2;
    p->slideBlockWidth = 40;
    p->sectionName = section;
    return ui::make<VxHorizonBlockSliderView>(frame, p);
}

} // namespace

std::shared_ptr<VxUpdateView> VxUpdateView::show(VxBaseViewController& screen,
                                                 const VxFileModelPtr& fileModel,
                                                 std::function<void(double)> valueUpdated,
                                                 EditViewType type, double startTime,
                                                 std::shared_ptr<audio::OutputDevice> device)
{
    const Rect b = screen.view().bounds();
    auto view = ui::make<VxUpdateView>(type, fileModel, Rect(0, 0, b.width(), b.height()),
                                       startTime, std::move(device));
    view->parentController =
        std::static_pointer_cast<VxBaseViewController>(screen.shared_from_this());
    // confirmAction reads the callback only when the user confirms, so setting it after the view
    // is made is early enough.
    view->valueUpdated = std::move(valueUpdated);
    screen.view().addSubview(view);
    return view;
}

VxUpdateView::VxUpdateView(EditViewType type, VxFileModelPtr model, const Rect& frame, double start,
                           std::shared_ptr<audio::OutputDevice> device)
    : View(frame), updateType(type), fileModel(std::move(model)), startTime(start),
      outputDevice(std::move(device))
{
}

// Stops the sound for a pop-up that is destroyed without closeView. The engine is null if
// setupViews never ran.
VxUpdateView::~VxUpdateView()
{
    if (audioGraphCtrl) audioGraphCtrl->stop();
}

void VxUpdateView::setupViews()
{
    // Made before the strip: transfer uses the engine without a null check, and setupPlayView
    // connects the strip to transfer.
    audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>(outputDevice);
    setBackgroundColor(colorFromHex("#000000", 0.2));
    layer().setZPosition(999);
    addSubview(bgFuncView());
    bgFuncView()->addSubview(titleLabel());
    bgFuncView()->addSubview(confirmBtn());
    setupPlayView();

    addGestureRecognizer(
        std::make_shared<ui::TapGestureRecognizer>(ui::weakTarget(*this, &VxUpdateView::tapSelf)));
    setUserInteractionEnabled(true);

    // Has to follow setupPlayView, which creates the strip and resets its progress; the preview
    // then starts from this position.
    playView->playProgress->setValue(startTime);
    // Put off so that show can finish connecting the view and add it to the screen before playback
    // starts.
    ui::runLater<VxUpdateView>(std::static_pointer_cast<VxUpdateView>(sharedFromThis()),
                               [](VxUpdateView& v) { v.startPreview(); });
}

void VxUpdateView::setupPlayView()
{
    playView = ui::make<VxFxPlayerView>("#37383A", "#CD5153", 2, Rect(0, 38, bounds().width(), 60));
    playView->setBackgroundColor(ui::Color::clear());
    playView->playBtn->setImage(ui::Image::named("edit_update_play"), ui::StateNormal);
    playView->playBtn->setImage(ui::Image::named("edit_update_stop"), ui::StateSelected);
    playView->timeLabel->setFont(ui::Font::named("PingFangSC-Medium", 12));
    playView->timeLabel->setTextColor(colorFromHex("#FFFFFF"));
    playView->delegate = std::static_pointer_cast<VxUpdateView>(sharedFromThis());
    bgFuncView()->addSubview(playView);
    // One track with the one clip, in the same shape that mixPlay gets, which is why the sliders
    // address track 0.
    playView->dataArray = {{fileModel}};
    playView->resetProgress();

    // A kind other than these two gets the strip alone, an empty title and a confirm button that
    // just closes.
    if (updateType == EditViewType::pan) {
        setupPanViews();
    } else if (updateType == EditViewType::volum) {
        bgFuncView()->addSubview(volumeBgView());
        volumeBgView()->addSubview(volumeIv());
        volumeBgView()->addSubview(volumeSliderView());
    }
}

void VxUpdateView::setupPanViews()
{
    bgFuncView()->addSubview(panBgView());
    panBgView()->addSubview(panAlertLabel());
    panBgView()->addSubview(leftLabel());
    panBgView()->addSubview(rightLabel());
    panBgView()->addSubview(panSliderView());
}

// The strip's timer starts only once mixPlay has succeeded, so the position does not run on
// without sound. Without an engine or a clip nothing starts.
bool VxUpdateView::startPreview()
{
    if (!audioGraphCtrl || !fileModel) return false;
    if (!audioGraphCtrl->mixPlay(nullptr, {{fileModel}}, false, false,
                                 playView->playProgress->currentValue()))
        return false;
    playView->startProgressTimer();
    return true;
}

void VxUpdateView::transfer(const std::any& event)
{
    // The pointer form of any_cast gives null for another type instead of throwing, so a foreign
    // event is logged and dropped.
    const auto* e = std::any_cast<VxFxEvent>(&event);
    if (!e) {
        fnd::log(std::string("VxUpdateView transfer unmatch=") + event.type().name());
        return;
    }
    if (e->kind != VxFxEvent::Kind::PlayAudio) return;
    if (!e->on) {
        audioGraphCtrl->stop();
        return;
    }
    // Read at the moment of the tap, so play resumes from wherever the strip stands.
    if (fileModel)
        audioGraphCtrl->mixPlay(nullptr, {{fileModel}}, false, false,
                                playView->playProgress->currentValue());
}

// Tells the sliders apart by address, using the fields and not the accessors, which would create
// the missing slider. The model is written first: mixPlay gets the same model at the next start,
// and confirmAction reads the value from it.
void VxUpdateView::sliderValueChanging(VxBaseSliderView& slider, double value)
{
    if (!fileModel) return;
    if (&slider == volumeSlider.get()) {
        fileModel->volumeEffectItem->volume = value;
        // Track 0's audible clips follow at once.
        if (audioGraphCtrl->trackDataArray) audioGraphCtrl->setTrackVolume(0, value);
    } else if (&slider == panSlider.get()) {
        fileModel->pan = value;
        audioGraphCtrl->setTrackPan(0, value);
    }
}

// Taps on the panel or less than 10 points above it are ignored. On a view 800 high the panel
// starts at 800 - 230 = 570, so a tap closes the pop-up at y = 560 or less.
void VxUpdateView::tapSelf(ui::GestureRecognizer& g)
{
    if (g.locationIn(this).y <= bgFuncView()->frame().minY() - 10) closeView();
}

void VxUpdateView::confirmTapped(ui::Control&)
{
    confirmAction();
}

// The value comes from the model, not the slider, so confirming without a move hands on the value
// the pop-up opened with. The callback runs while the pop-up is still on screen.
void VxUpdateView::confirmAction()
{
    if (valueUpdated && fileModel) {
        if (updateType == EditViewType::pan)
            valueUpdated(fileModel->pan);
        else if (updateType == EditViewType::volum)
            valueUpdated(fileModel->volumeEffectItem->volume);
    }
    closeView();
}

// Sets the strip back as well as the engine, so that the button does not show playing, nor the
// timer run, after the sound has ended.
void VxUpdateView::stopPreview()
{
    if (playView) {
        playView->playBtn->setSelected(false);
        playView->stopProgressTimer();
    }
    if (audioGraphCtrl) audioGraphCtrl->stop();
}

// Removal comes last because it may release the last reference to this view; no member may be
// touched after it.
void VxUpdateView::closeView()
{
    stopPreview();
    setHidden(true);
    removeFromSuperview();
}

// --- Views, made on first use ------------------------------------------------------------

const std::shared_ptr<ui::View>& VxUpdateView::bgFuncView()
{
    if (!panel) {
        panel = ui::make<ui::View>(
            Rect(0, bounds().height() - kPanelHeight, bounds().width(), kPanelHeight));
        panel->setBackgroundColor(colorFromHex("#1C1C1C"));
    }
    return panel;
}

const std::shared_ptr<ui::Label>& VxUpdateView::titleLabel()
{
    if (!title) {
        std::string text;
        if (updateType == EditViewType::volum) text = "Vol";
        if (updateType == EditViewType::pan) text = "Pan";
        title = makeLabel(Rect(16, kPanelHeight - 28 - 22, 200, 22), 18, "#FFFFFF", text);
    }
    return title;
}

const std::shared_ptr<ui::Button>& VxUpdateView::confirmBtn()
{
    if (!confirm) {
        confirm = ui::make<ui::Button>(Rect(bounds().width() - 40 - 8, 0, 40, 40));
        // The title covers 180 to 202 in the panel, so its centre is 191 and the 40-point button
        // ends up at 171 to 211.
        confirm->setCenter({confirm->center().x, titleLabel()->center().y});
        for (unsigned state : {ui::StateNormal, ui::StateHighlighted})
            confirm->setImage(ui::Image::named("edit_confirm"), state);
        confirm->addTarget(ui::TouchUpInside, ui::weakTarget(*this, &VxUpdateView::confirmTapped));
    }
    return confirm;
}

// The strip covers 38 to 98 in the panel, so the row takes 98 to 158 and ends above the title at
// 180.
const std::shared_ptr<ui::View>& VxUpdateView::volumeBgView()
{
    if (!volumeRow)
        volumeRow = ui::make<ui::View>(
            Rect(0, playView->frame().maxY(), bgFuncView()->bounds().width(), 60));
    return volumeRow;
}

const std::shared_ptr<ui::ImageView>& VxUpdateView::volumeIv()
{
    if (!volumeIcon) {
        auto image = ui::Image::named("edit_volume_icon");
        // A missing image still needs a size, because the slider starts where the icon ends; 24 x
        // 24 then puts the icon at y = (60 - 24) / 2 = 18.
        const ui::Size s = image ? image->size() : ui::Size{24, 24};
        volumeIcon = ui::make<ui::ImageView>(Rect(16, (60 - s.height) / 2, s.width, s.height));
        volumeIcon->setImage(image);
    }
    return volumeIcon;
}

// Fills the row from 16 points after the icon to 16 before the edge. With a 24-point icon and a
// panel 375 wide, x is 16 + 24 + 16 = 56 and the width 303. Without a clip it shows full volume.
const std::shared_ptr<VxHorizonBlockSliderView>& VxUpdateView::volumeSliderView()
{
    if (!volumeSlider) {
        const double x = volumeIv()->frame().maxX() + 16;
        volumeSlider = makeBlockSlider(Rect(x, 15, bgFuncView()->bounds().width() - 16 - x, 30),
                                       std::static_pointer_cast<VxUpdateView>(sharedFromThis()), 0,
                                       1, fileModel ? fileModel->volumeEffectItem->volume : 1,
                                       "#CD5153", "volume");
    }
    return volumeSlider;
}

const std::shared_ptr<ui::View>& VxUpdateView::panBgView()
{
    if (!panRow)
        panRow = ui::make<ui::View>(
            Rect(0, playView->frame().maxY(), bgFuncView()->bounds().width(), 60));
    return panRow;
}

const std::shared_ptr<ui::Label>& VxUpdateView::panAlertLabel()
{
    if (!panAlert) {
        panAlert = makeLabel(Rect(16, 0, bgFuncView()->bounds().width() - 32, 20), 9, "#979797",
                             "Wear headphones to feel changes");
        panAlert->setTextAlignment(ui::TextAlignment::Center);
    }
    return panAlert;
}

const std::shared_ptr<ui::Label>& VxUpdateView::leftLabel()
{
    if (!left) left = makeLabel(Rect(16, 20, 30, 20), 10, "#979797", "L");
    return left;
}

const std::shared_ptr<ui::Label>& VxUpdateView::rightLabel()
{
    if (!right) {
        right = makeLabel(Rect(bgFuncView()->bounds().width() - 16 - 30, 20, 30, 20), 10, "#979797",
                          "R");
        right->setTextAlignment(ui::TextAlignment::Right);
    }
    return right;
}

// Spans the space between the two letters: in a panel 375 wide, L ends at 46 and R starts at 329,
// which leaves 283 points. The range is -1 to 1, and 0, the middle, is shown when there is no
// clip.
const std::shared_ptr<VxHorizonBlockSliderView>& VxUpdateView::panSliderView()
{
    if (!panSlider) {
        const double x = leftLabel()->frame().maxX();
        panSlider = makeBlockSlider(Rect(x, 15, rightLabel()->frame().minX() - x, 30),
                                    std::static_pointer_cast<VxUpdateView>(sharedFromThis()), -1, 1,
                                    fileModel ? fileModel->pan : 0, "#37383A", "pan");
    }
    return panSlider;
}
