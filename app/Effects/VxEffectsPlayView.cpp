/*
 * Plays one file from a bar and works out the position from the clock instead of asking the
 * player. playAction notes the start position and the time, and a repeating timer then runs
 * foTimer, which adds the elapsed time and moves the play line and the label. stopSound ends that
 * loop for a pause as well as at the end of the file. setupViews has to run before playAction or
 * foTimer, because both use the views it makes without a check.
 */
#include "Effects/VxEffectsPlayView.h"

#include "Common/UtilityTools.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxWavePlotView.h"
#include "Effects/VxEffectsItemView.h"
#include "Effects/VxEffectsStrip.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/VxBaseViewController.h"

#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"

#include <algorithm>
#include <cmath>

using ui::Rect;

VxEffectsPlayView::VxEffectsPlayView(VxFileModelPtr model, const Rect& frame)
    : View(frame), fileModel(std::move(model)), startPlayTime(fnd::now())
{
}

VxEffectsPlayView::~VxEffectsPlayView()
{
    // Ends the timer now; otherwise it would stay scheduled until its next tick finds the view
    // gone.
    if (timer) timer->invalidate();
}

void VxEffectsPlayView::setupViews()
{
    const double w = bounds().width(), h = bounds().height();
    setBackgroundColor(colorFromHex("#414141"));
    layer().setCornerRadius(6);

    playBtn = VxEffectsStrip::makePlayButton(ui::weakTarget(*this, &VxEffectsPlayView::playAction));
    playBtn->setFrame(Rect(10, (h - 40) / 2, 40, 40));
    addSubview(playBtn);

    playTime = std::make_shared<ui::Label>();
    playTime->setFont(ui::Font::named("PingFangSC-Regular", 12));
    playTime->setTextColor(colorFromHex("#FFFFFF"));
    playTime->setTextAlignment(ui::TextAlignment::Left);
    playTime->setNumberOfLines(1);
    playTime->setText("00:00/00:00");
    playTime->setFrame(Rect(w - 10 - 80, (h - 30) / 2, 80, 30));
    addSubview(playTime);

    // In a bar 375 wide the button ends at 50 and the label starts at 285, so the plot runs from
    // 60 to 275 with 10 free on either side.
    const double left = playBtn->frame().maxX();
    waveView = VxEffectsStrip::makeWaveView(
        Rect(left + 10, 2, playTime->frame().minX() - left - 20, h - 4));
    addSubview(waveView);

    // The file is read in a later turn of the main queue, so setup returns first. The weak pointer
    // lets the bar go away before that turn comes.
    std::weak_ptr<View> weak = sharedFromThis();
    fnd::mainQueue().async([weak] {
        if (auto v = weak.lock()) static_cast<VxEffectsPlayView&>(*v).loadWaveform();
    });

    playLineView = VxEffectsStrip::makePlayLine();
    Rect line = playLineView->frame();
    line.size.height = waveView->frame().height();
    line.origin = {waveView->frame().minX(), (h - line.size.height) / 2};
    playLineView->setFrame(line);
    addSubview(playLineView);
}

void VxEffectsPlayView::loadWaveform()
{
    if (!fileModel || !fileModel->filePath || !waveView) return;
    VxEffectsStrip::showWaveform(*waveView, *fileModel->filePath, fileModel->totalTime);
}

void VxEffectsPlayView::movePlayLine(double x)
{
    if (!playLineView) return;
    Rect f = playLineView->frame();
    f.origin.x = x;
    playLineView->setFrame(f);
}

void VxEffectsPlayView::playAction(ui::Control&)
{
    // The button's selected state doubles as the playing flag.
    if (playBtn->isSelected()) return stopPlay();
    fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    if (auto page = delegate.lock())
        for (const auto& item : page->effectsItemViews())
            if (item) item->stopSound();
    // Player and clock arithmetic start from this same value, so a file paused at 12 s goes on
    // from 12 s.
    const double x = waveView->currentPlayTime;
    VxAudioGraphPlayer::shared().playAudio(fileModel, x);
    currentTimeOfPlay = x;
    startPlayTime = fnd::now();
    playBtn->setSelected(true);
    if (timer) timer->invalidate();
    timer = VxEffectsStrip::startTimer(*this, &VxEffectsPlayView::foTimer);
    // foTimer may reach the end at once and reset the member, so this copy keeps the timer alive
    // while it fires.
    auto first = timer;
    first->fire();
    if (auto parent = parentController.lock()) parent->updateNowPlayingInfo();
}

void VxEffectsPlayView::foTimer()
{
    // Started at 12 s with 3 s gone since, t is 15.
    const double t = currentTimeOfPlay + (fnd::now() - startPlayTime);
    // A missing end time becomes NaN, and the tick then leaves the views alone.
    const double e = fileModel && fileModel->endTime ? *fileModel->endTime : NAN;
    if (std::isnan(t) || std::isnan(e)) return;
    if (t >= e) {
        currentTimeOfPlay = 0;
        waveView->currentPlayTime = 0;
        movePlayLine(waveView->frame().minX());
        stopSound();
    } else {
        waveView->currentPlayTime = t;
        // With the plot at 60 and 215 wide, 15 s of 60 s puts the line at 113.75.
        movePlayLine(waveView->frame().minX() + t * waveView->frame().width() / e);
    }
    // The cap keeps a late tick, say 60.1 s of 60 s, from showing more than the length.
    playTime->setText(UtilityTools::durationText(std::min(t, e)) + "/" +
                      UtilityTools::durationText(e));
}

void VxEffectsPlayView::stopSound()
{
    VxAudioGraphPlayer::shared().stop();
    if (timer) timer->invalidate();
    timer.reset();
    if (playBtn) playBtn->setSelected(false);
}

void VxEffectsPlayView::stopPlay()
{
    stopSound();
    if (!parentController.expired())
        NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}
