/*
 * Drives a play button, a position slider and a time label from a repeating timer. Taps, drags and
 * reaching the end all go through playBtnAction, which flips the button, tells the delegate and
 * starts or stops the timer. The slider holds the position between runs: starting reads its value
 * as the base, and each tick adds the time since the start. The length is worked out from
 * dataArray whenever it is needed.
 */
#include "ScreenBase/VxFxPlayerView.h"

#include "Common/UtilityTools.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxHorizonSliderView.h"

#include "foundation/Clock.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"

#include <algorithm>

using ui::Rect;

VxFxPlayerView::VxFxPlayerView(std::optional<std::string> mask, std::optional<std::string> bg,
                               int bar, const Rect& frame)
    : View(frame), startPlayTime(fnd::now()), maskColorStr(std::move(mask)),
      bgColorStr(std::move(bg)), barHeight(bar)
{
}

VxFxPlayerView::~VxFxPlayerView()
{
    // The timer's callback holds the view weakly, so the view can be destroyed while the timer is
    // still scheduled; this ends it.
    if (timer) timer->invalidate();
}

void VxFxPlayerView::setupViews()
{
    const double w = bounds().width(), h = bounds().height();
    setBackgroundColor(colorFromHex("#333333"));
    playBtn = std::make_shared<ui::Button>(Rect(10, (h - 32) / 2, 32, 32));
    playBtn->setImage(ui::Image::named("fx_play"), ui::StateNormal);
    playBtn->setImage(ui::Image::named("fx_stop"), ui::StateSelected);
    playBtn->addTarget(ui::TouchUpInside, ui::weakTarget(*this, &VxFxPlayerView::playBtnAction));
    addSubview(playBtn);

    timeLabel = std::make_shared<ui::Label>();
    timeLabel->setFrame(Rect(w - 10 - 75, (h - 20) / 2, 75, 20));
    timeLabel->setFont(ui::Font::named("PingFangSC-Regular", 12));
    timeLabel->setTextColor(colorFromHex("#979797"));
    timeLabel->setText("00:00/00:00");
    addSubview(timeLabel);

    // The range of 0 to 100 only serves until resetProgress or the first tick puts the real length
    // in as the maximum.
    auto parameters = makeSliderParameters({}, 0, 100, 0);
    parameters->maskColorStr = maskColorStr;
    parameters->bgColorStr = bgColorStr;
    parameters->bgHeightOrWidth = barHeight;
    parameters->delegate = std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis());
    const double left = playBtn->frame().maxX();
    playProgress = ui::make<VxHorizonSliderView>(
        Rect(left + 10, (h - 30) / 2, timeLabel->frame().minX() - left - 10, 30), parameters);
    addSubview(playProgress);
}

double VxFxPlayerView::totalTime(const VxTrackList& tracks)
{
    double total = 0;
    for (const auto& track : tracks) {
        for (const auto& c : track) {
            if (!c) continue;
            // A pitchRate other than 1 replaces the effect's rate; the two are not multiplied. A
            // clip at 2 that runs from 1 to 9 at rate 2 ends at 2 + 8 / 2 = 6. Missing times count
            // as 0.
            const double r = c->pitchRate != 1 ? c->pitchRate : c->rateEffectItem->rate;
            const double end =
                c->posOnTrack.value_or(0) + (c->endTime.value_or(0) - c->startTime.value_or(0)) / r;
            total = std::max(total, end);
        }
    }
    return total;
}

void VxFxPlayerView::showTime(double position, double total)
{
    timeLabel->setText(UtilityTools::durationText(position) + "/" +
                       UtilityTools::durationText(total));
}

void VxFxPlayerView::report(bool play)
{
    if (auto d = delegate.lock()) d->transfer(VxFxEvent::playAudio(play));
}

// Leaves the timer alone, so stop a running preview first or the next tick moves the slider back
// to its own position.
void VxFxPlayerView::resetProgress()
{
    playProgress->setValue(0);
    const double total = totalTime(dataArray);
    showTime(0, total);
    playProgress->parameters->minValue = 0;
    playProgress->parameters->maxValue = total;
}

// The flip comes first because the report and the branch both read the new state. The delegate is
// told before the timer starts, as starting runs a tick at once and that tick may toggle again.
void VxFxPlayerView::playBtnAction(ui::Control& sender)
{
    sender.setSelected(!sender.isSelected());
    report(sender.isSelected());
    if (sender.isSelected()) {
        startProgressTimer();
    } else {
        stopProgressTimer();
    }
}

void VxFxPlayerView::stopProgressTimer()
{
    playBtn->setSelected(false);
    if (timer) timer->invalidate();
    timer.reset();
}

void VxFxPlayerView::startProgressTimer()
{
    playBtn->setSelected(true);
    startPlayTime = fnd::now();
    currentTimeOfPlay = playProgress->currentValue();
    if (timer) timer->invalidate();
    std::weak_ptr<View> weak = sharedFromThis();
    timer = fnd::Timer::scheduled(0.2, fnd::Repeats::Yes, [weak](fnd::Timer& t) {
        auto v = weak.lock();
        if (!v) return t.invalidate();
        static_cast<VxFxPlayerView&>(*v).foTimer();
    });
    // The first tick can stop playback and clear the timer member, so this copy keeps the timer
    // alive until fire returns.
    auto first = timer;
    first->fire();
}

void VxFxPlayerView::foTimer()
{
    const double elapsed = fnd::now() - startPlayTime;
    const double total = totalTime(dataArray);
    playProgress->parameters->maxValue = total;
    // Measuring from the start keeps late ticks from adding up: starting at 3, the position 0.6 s
    // later is 3.6 however many ticks ran.
    const double pos = currentTimeOfPlay + elapsed;
    if (total <= 0) {
        // Nothing to play through: stop instead of restarting without end.
        playBtnAction(*playBtn);
        showTime(0, 0);
        return;
    }
    // At the end the first toggle stops and the second starts again, so the delegate hears false,
    // then true. The slider must be at 0 in between: the restart takes its base from it, and with
    // the old position its immediate tick would find the end again.
    if (total <= pos) {
        playBtnAction(*playBtn);
        currentTimeOfPlay = 0;
        playProgress->setValue(0);
        playBtnAction(*playBtn);
        return;
    }
    playProgress->setValue(pos);
    showTime(std::min(pos, total), total);
}

// Pauses for the length of the drag, so ticks do not move the slider under the finger, and
// remembers whether to resume.
void VxFxPlayerView::sliderWillChange(VxBaseSliderView&)
{
    isPlayWhenDragBegan = playBtn->isSelected();
    if (isPlayWhenDragBegan) playBtnAction(*playBtn);
}

void VxFxPlayerView::sliderValueChanging(VxBaseSliderView&, double value)
{
    showTime(value, totalTime(dataArray));
}

void VxFxPlayerView::sliderValueDidChange(VxBaseSliderView&, double)
{
    // Resuming takes the slider's new value as the base: after a drag to 12, the ticks go on from
    // 12.
    if (isPlayWhenDragBegan) playBtnAction(*playBtn);
}
