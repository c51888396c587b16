/*
 * Plays a mix of stems with a progress slider, skip buttons and a repeat switch. The audio comes
 * from the owning VxSeparatorMixController, which supplies the tracks and the engine. The slider
 * holds the position between runs: playButtonClick reads its start from there, foTimer moves it
 * while playing, and dragging or skipping changes it before playing again. Elapsed time is worked
 * out from the clock, not read from the engine. Playing state is the play button's selected flag,
 * so each path that wants a fresh start must first be stopped.
 */
#include "Separator/VxSeparatorPlayViewV2.h"

#include "Engine/VxMediaDuration.h"
#include "Separator/VxSeparatorMixController.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/VxAnalyseTools.h"

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"

#include <cstdio>

using ui::Rect;

namespace {

std::string twoDecimals(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.02f", v);
    return text;
}

std::shared_ptr<ui::Label> timeText(const Rect& frame, ui::TextAlignment alignment)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setFont(ui::Font::named("PingFangSC-Regular", 13));
    label->setTextColor(colorFromHex("FEFEFF"));
    label->setTextAlignment(alignment);
    label->setText("00:00");
    return label;
}

} // namespace

VxSeparatorPlayViewV2::VxSeparatorPlayViewV2(VxFileModelPtr model,
                                             std::optional<SeparatorType> type, const Rect& frame)
    : VxSeparatorPlayCard(std::move(model), type, frame)
{
}

// Everything is placed from the slider's frame, then the buttons from the row below it. Other
// methods use the slider, labels and buttons without a null check, so this must run before them.
void VxSeparatorPlayViewV2::setupViews()
{
    const double w = frame().width();
    auto parameters = makeSliderParameters({}, 0, fileModel ? fileModel->totalTime : 0, 0);
    // A cast across from View to the delegate interface, which needs dynamic_pointer_cast;
    // sharedFromThis requires the card to be owned by a shared_ptr already.
    parameters->delegate = std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis());
    parameters->bgColorStr = "#38F8D4";
    parameters->maskColorStr = "#C5C5C5";
    parameters->sliderBlockImageName = "bg_volume_block";
    parameters->bgHeightOrWidth = 2;
    parameters->slideBlockWidth = 20;
    const Rect sliderFrame(22, 20, w - 44, 20);
    progressSlider = ui::make<VxHorizonSliderView>(sliderFrame, parameters);
    addSubview(progressSlider);

    startTimeLabel = timeText(Rect(sliderFrame.minX() + 10, sliderFrame.maxY() + 5, 80, 16),
                              ui::TextAlignment::Left);
    addSubview(startTimeLabel);
    endTimeLabel = timeText(Rect(sliderFrame.maxX() - 80 - 10, sliderFrame.maxY() + 5, 80, 16),
                            ui::TextAlignment::Right);
    addSubview(endTimeLabel);

    playBgView = std::make_shared<ui::View>(Rect(sliderFrame.minX() + 10,
                                                 startTimeLabel->frame().maxY() + 20,
                                                 sliderFrame.width() - 20, 60));
    addSubview(playBgView);
    const double rowW = playBgView->bounds().width(), rowH = 60;
    // The actions are captureless lambdas passed as function pointers, and the stored callback
    // adds only a weak pointer to the card. The captured this is used just while setupViews runs.
    auto button = [this](const Rect& f, const char* image, const char* selectedImage,
                         void (*act)(VxSeparatorPlayViewV2&)) {
        auto b = std::make_shared<ui::Button>(f);
        if (image) b->setImage(ui::Image::named(image), ui::StateNormal);
        if (selectedImage) b->setImage(ui::Image::named(selectedImage), ui::StateSelected);
        std::weak_ptr<ui::View> weak = sharedFromThis();
        b->addTarget(ui::TouchUpInside, [weak, act](ui::Control&) {
            if (auto v = weak.lock()) act(static_cast<VxSeparatorPlayViewV2&>(*v));
        });
        playBgView->addSubview(b);
        return b;
    };
    playButton =
        button(Rect((rowW - 39) / 2, (rowH - 39) / 2, 39, 39), "sep_detail_play", "sep_detail_stop",
               [](VxSeparatorPlayViewV2& v) { v.playButtonClick(false); });
    fxBtn = button(Rect(0, (rowH - 27) / 2, 33, 27), nullptr, nullptr,
                   [](VxSeparatorPlayViewV2& v) { v.fxAction(); });
    fxBtn->setBackgroundImage(ui::Image::named("sep_fx_bg"));
    fxBtn->setTitle(std::string("FX"));
    // Falls back to the upright font when it has no italic variant.
    const auto fx = ui::Font::named("TrebuchetMS", 13);
    fxBtn->titleLabel().setFont(fx.italicVariant().value_or(fx));
    recycleBtn =
        button(Rect(rowW - 30, (rowH - 30) / 2, 30, 30), "sep_recycle", "sep_recycle_selected",
               [](VxSeparatorPlayViewV2& v) { v.recycleAction(); });
    // Rewind and fast forward are centred in the gaps beside the play button, so that button, FX
    // and repeat must be built first. At a row width of 311, FX ends at 33 and play starts at 136,
    // so the middle is 84.5 and rewind starts at 69.5.
    const double leftMid = (fxBtn->frame().maxX() + playButton->frame().minX()) / 2;
    rewindQuicklyBtn = button(Rect(leftMid - 15, (rowH - 30) / 2, 30, 30), "sep_rewind_quickly",
                              nullptr, [](VxSeparatorPlayViewV2& v) { v.rewindQuicklyAction(); });
    const double rightMid = (playButton->frame().maxX() + recycleBtn->frame().minX()) / 2;
    fastForwardBtn = button(Rect(rightMid - 15, (rowH - 30) / 2, 30, 30), "sep_fast_forward",
                            nullptr, [](VxSeparatorPlayViewV2& v) { v.fastForwarAction(); });

    if (fileModel) {
        endTimeLabel->setText(twoDecimals(fileModel->totalTime));
        // The mixer has just measured the file.
        if (fileModel->filePath)
            totalTimeStr = VxAESUtils::audioDurationString(float(fileModel->totalTime));
    }
}

// Gives null when the owner is gone or is another kind of controller. The returned pointer does
// not keep the owner alive, so use it at once and do not store it.
VxSeparatorMixController* VxSeparatorPlayViewV2::mixOwner() const
{
    auto owner = parentController.lock();
    return dynamic_cast<VxSeparatorMixController*>(owner.get());
}

bool VxSeparatorPlayViewV2::isPlaying() const
{
    return playButton && playButton->isSelected();
}

void VxSeparatorPlayViewV2::showElapsed(double seconds)
{
    startTimeLabel->setText(twoDecimals(seconds));
}

// Toggles: a running mix is stopped, otherwise one starts at the slider's position. Button and
// timer change only after the engine has started, so a failed start leaves the card stopped.
void VxSeparatorPlayViewV2::playButtonClick(bool keepNowPlaying)
{
    if (!fileModel || !fileModel->endTime) return;
    const double end = *fileModel->endTime;
    if (isPlaying()) {
        stopPlay();
        if (!keepNowPlaying && parentController.lock())
            NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
        return;
    }
    if (parentController.lock())
        fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    VxAnalyseTools::eventTrace("separator_play_mix_audio");
    auto* owner = mixOwner();
    if (!owner) return;
    const double max = progressSlider->parameters->maxValue.value_or(0);
    // Scales the slider's value to the item's time. With a maximum of 120 and a total of 120 s, a
    // value of 30 starts at 30 s; a missing or zero maximum starts at 0 and avoids the division.
    currentTimeOfPlay = max > 0 ? progressSlider->currentValue() * fileModel->totalTime / max : 0;
    // The first run starts at 0 whatever the slider holds; later runs follow the slider.
    if (initPlay) {
        initPlay = false;
        currentTimeOfPlay = 0;
    }
    currentTimeOfPlay = std::max(0.0, currentTimeOfPlay);
    updateTime(currentTimeOfPlay, end);
    startPlayTime = fnd::now();
    // No stem in the mix (more names than stems) counts as an engine that cannot start.
    const auto tracks = owner->mixTracks();
    if (tracks.empty() || !owner->audioGraphCtrl ||
        !owner->audioGraphCtrl->mixPlay(nullptr, tracks, false, false, currentTimeOfPlay)) {
        VxCommonHud::showFailedHint(std::string("文件错误，请返回上一页面重新分离"), nullptr);
        return;
    }
    playButton->setSelected(true);
    // foTimer runs at once from here, so currentTimeOfPlay and startPlayTime must already describe
    // this run.
    startTimer();
    owner->updateNowPlayingInfo();
}

// A card with no type is treated as Separator_detail. For that type the owner's engine is stopped
// too, if it is in progress; for others only the timer and button change.
void VxSeparatorPlayViewV2::stopPlay()
{
    if (separatorType.value_or(SeparatorType::Separator_detail) ==
        SeparatorType::Separator_detail) {
        auto* owner = mixOwner();
        if (!owner) return;
        if (owner->audioGraphCtrl && owner->audioGraphCtrl->getInProgressing())
            owner->audioGraphCtrl->stop();
    }
    stopTimer();
    playButton->setSelected(false);
}

void VxSeparatorPlayViewV2::foTimer()
{
    if (!fileModel) return;
    const double position = currentTimeOfPlay + (fnd::now() - startPlayTime);
    const double end = fileModel->endTime.value_or(0);
    if (end <= position) {
        currentTimeOfPlay = 0;
        // The slider goes back to 0 before the repeat below, because playButtonClick takes its
        // start from it.
        progressSlider->setValue(0);
        startTimeLabel->setText("00:00");
        // Repeat needs this stop first: with the button still selected, playButtonClick would stop
        // instead of start. The stop also drops the timer, and a repeat schedules a new one from
        // within this tick.
        stopPlay();
        if (recycleBtn->isSelected()) playButtonClick(false);
        return;
    }
    updateTime(position, end);
}

// Label and slider move together, so a stop leaves the slider at the last shown position, ready
// for the next start.
void VxSeparatorPlayViewV2::updateTime(double position, double total)
{
    fnd::log("updateTime curTime=" + std::to_string(position) +
             ",totalTime=" + std::to_string(total));
    showElapsed(position);
    progressSlider->setValue(position);
}

void VxSeparatorPlayViewV2::fxAction()
{
    if (auto* owner = mixOwner()) owner->showEffectsDialog();
}

// Only flips the switch; foTimer reads it when a run reaches the end.
void VxSeparatorPlayViewV2::recycleAction()
{
    recycleBtn->setSelected(!recycleBtn->isSelected());
}

// Moves by step seconds and always ends in a start, even if the card was stopped. Stopping first
// makes the toggle at the end start a run.
void VxSeparatorPlayViewV2::seek(double step)
{
    if (isPlaying()) stopPlay();
    const double max = progressSlider->parameters->maxValue.value_or(0);
    double target = progressSlider->currentValue() + step;
    // Going past the end wraps round: with a maximum of 120, 115 plus 15 gives 130, which becomes
    // 10. Landing exactly on the maximum does not wrap.
    if (max < target) target -= max;
    // A rewind near the start begins at the start, never before it.
    if (target < 0) target = 0;
    progressSlider->setValue(target);
    playButtonClick(false);
}

void VxSeparatorPlayViewV2::playPause()
{
    playButton->setSelected(false);
}

void VxSeparatorPlayViewV2::playerFinished()
{
    playButton->setSelected(false);
}

// The first change of a drag stops the run, so ticks no longer move the slider under the finger.
// Later changes find it stopped and only update the label.
void VxSeparatorPlayViewV2::sliderValueChanging(VxBaseSliderView&, double value)
{
    fnd::log("valueChanged value = " + std::to_string(value));
    showElapsed(value);
    if (isPlaying()) playButtonClick(false);
}

// The run was stopped while dragging, so this toggle starts one from where the slider was
// released.
void VxSeparatorPlayViewV2::sliderValueDidChange(VxBaseSliderView&, double value)
{
    fnd::log("dragComplete value = " + std::to_string(value));
    showElapsed(value);
    playButtonClick(false);
}
