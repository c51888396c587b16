/*
 * Shows one audio file with its details and waveform, and plays it through the shared player.
 * setupViews builds the subviews and, a moment later, loads the waveform in the background; back
 * on the main queue, the drawn waveform starts playback. The position is not asked of the player:
 * it is the run's start offset plus the clock time since. The waveform's currentPlayTime carries
 * the position from a stop to the next start, and the button's selected flag is the playing state.
 */
#include "Separator/VxSeparatorPlayView.h"

#include "Common/VxTools.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxMediaDuration.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "ScreenBase/VxBaseViewController.h"

#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "media/WaveformSummary.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

using ui::Rect;

namespace {

constexpr double waveInset = 20;
constexpr double waveHeight = 80;

// The frame is left to the caller: timeLabel sets its own, and fillFileInfo places the labels of
// the file row.
std::shared_ptr<ui::Label> rowLabel(double pointSize, ui::TextAlignment alignment)
{
    auto l = ui::make<ui::Label>();
    l->setFont(ui::Font::named("PingFangSC-Regular", pointSize));
    l->setTextColor(colorFromHex("FEFEFF"));
    l->setTextAlignment(alignment);
    l->setNumberOfLines(1);
    return l;
}

} // namespace

VxSeparatorPlayView::VxSeparatorPlayView(VxFileModelPtr model, std::optional<SeparatorType> type,
                                         const Rect& frame)
    : VxSeparatorPlayCard(std::move(model), type, frame)
{
    // Covers the item with no end time at all; the base constructor has already dealt with a
    // stored 0. Without an end time playButtonClick and foTimer return at once.
    if (fileModel && !fileModel->endTime) VxMediaDuration::initTimeParams(*fileModel);
}

// Needs the view to be owned by a shared_ptr, since the subviews' callbacks and the delayed load
// take weak pointers to it. The accessors build each subview on first use.
void VxSeparatorPlayView::setupViews()
{
    const double w = bounds().width();
    bg = ui::make<ui::View>(Rect(0, 0, w, bounds().height()));
    bg->setBackgroundColor(ui::Color::clear());
    addSubview(bg);
    addSubview(textBgView().sharedFromThis());
    addSubview(waveView().sharedFromThis());
    addSubview(playBgView().sharedFromThis());
    playBgView().addSubview(playButton().sharedFromThis());
    playBgView().addSubview(timeLabel().sharedFromThis());
    addSubview(playLineView().sharedFromThis());
    // The button works as state even while its panel is hidden: isPlaying reads its selected flag.
    playBgView().setHidden(true);
    fillFileInfo();
    // Any end above 0 would do here; position 0 puts the line on the waveform's left edge.
    placePlayLine(0, 1);

    std::weak_ptr<VxSeparatorPlayView> weak =
        std::static_pointer_cast<VxSeparatorPlayView>(sharedFromThis());
    // The weak pointer lets the card be dropped during the wait, in which case no load starts.
    fnd::mainQueue().asyncAfter(0.2, [weak] {
        if (auto self = weak.lock()) self->loadWaveform();
    });
}

ui::View& VxSeparatorPlayView::textBgView()
{
    if (!textBg) {
        textBg = ui::make<ui::View>(Rect(0, 0, bounds().width(), 30));
        textBg->setBackgroundColor(ui::Color::clear());
    }
    return *textBg;
}

ui::Label& VxSeparatorPlayView::titleLabel()
{
    if (!title) title = rowLabel(15, ui::TextAlignment::Right);
    return *title;
}

ui::Label& VxSeparatorPlayView::sizeLabel()
{
    if (!size) size = rowLabel(15, ui::TextAlignment::Center);
    return *size;
}

ui::Label& VxSeparatorPlayView::typeLabel()
{
    if (!type) type = rowLabel(15, ui::TextAlignment::Left);
    return *type;
}

VxWavePlotView& VxSeparatorPlayView::waveView()
{
    if (!wave) {
        wave = std::make_shared<VxWavePlotView>(
            Rect(waveInset, 35, bounds().width() - 2 * waveInset, waveHeight));
        wave->setGain(1.0);
        wave->setColor(colorFromHex("4c96a9"));
        wave->setBackgroundColor(colorFromHex("#414141"));
        wave->layer().setCornerRadius(6);
        wave->setClipsToBounds(true);
    }
    return *wave;
}

// The line takes its top from the waveform's frame, and placePlayLine later changes only its x. It
// ignores touches so that it does not block the waveform beneath.
ui::View& VxSeparatorPlayView::playLineView()
{
    if (!playLine) {
        playLine = ui::make<ui::View>(Rect(waveInset, waveView().frame().minY(), 1, waveHeight));
        playLine->setBackgroundColor(colorFromHex("#DB3F3F"));
        playLine->layer().setCornerRadius(0.5);
        playLine->layer().setZPosition(999);
        playLine->setUserInteractionEnabled(false);
    }
    return *playLine;
}

ui::View& VxSeparatorPlayView::playBgView()
{
    if (!playBg) {
        playBg = ui::make<ui::View>(
            Rect((bounds().width() - 180) / 2, waveView().frame().maxY() + 20, 180, 60));
        playBg->layer().setBorderWidth(1);
        playBg->layer().setBorderColor(colorFromHex("FFFFFF"));
        playBg->layer().setCornerRadius(6);
    }
    return *playBg;
}

// Must not be called from the constructor, because sharedFromThis needs an owner. The button holds
// the card weakly, as the card owns the button and a strong capture would form a cycle.
ui::Button& VxSeparatorPlayView::playButton()
{
    if (!button) {
        button = ui::make<ui::Button>(Rect(20, 15, 30, 30));
        button->setImage(ui::Image::named("sp_play"));
        button->setImage(ui::Image::named("sp_pause"), ui::StateSelected);
        std::weak_ptr<VxSeparatorPlayView> weak =
            std::static_pointer_cast<VxSeparatorPlayView>(sharedFromThis());
        button->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) self->playButtonClick(false);
        });
    }
    return *button;
}

ui::Label& VxSeparatorPlayView::timeLabel()
{
    if (!time) {
        time = rowLabel(13, ui::TextAlignment::Center);
        time->setFrame(Rect(180 - 20 - 90, 15, 90, 30));
        time->setText("00:00/00:00");
    }
    return *time;
}

// Walks the pieces between dots and keeps the last non-empty one: "/a/mix.final.mp3" gives "MP3".
// A trailing dot adds an empty piece, which is skipped, and an empty path gives an empty string.
std::string VxSeparatorPlayView::fileTypeText(const std::string& path)
{
    std::string last;
    std::size_t from = 0;
    // The test is <= because a trailing dot leaves from equal to the size, where substr is still
    // valid and returns an empty piece.
    while (from <= path.size()) {
        const auto dot = path.find('.', from);
        const std::string piece =
            path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        if (!piece.empty()) last = piece;
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    std::transform(last.begin(), last.end(), last.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return last;
}

// Fills the row and sets totalTimeStr, which updateTime appends to the running time. With no item
// or path the texts are built from an empty path.
void VxSeparatorPlayView::fillFileInfo()
{
    const std::string path = fileModel ? fileModel->filePath.value_or("") : "";
    sizeLabel().setText(VxTools::fileSizeText(path));
    typeLabel().setText(fileTypeText(path));
    totalTimeStr = VxAESUtils::audioDurationFromUrl(path, 1.0);
    timeLabel().setText("00:00/" + *totalTimeStr);

    const double w = bounds().width();
    // The size label is centred and the others are laid outwards from it. At a width of 375 it
    // starts at 145, the separators at 124 and 230, the title at 24 and the type at 251.
    const double sizeX = (w - 85) / 2;
    auto& row = textBgView();
    split1 = rowLabel(13, ui::TextAlignment::Center);
    split2 = rowLabel(13, ui::TextAlignment::Center);
    split1->setText("|");
    split2->setText("|");
    sizeLabel().setFrame(Rect(sizeX, 0, 85, 30));
    split1->setFrame(Rect(sizeX - 21, 0, 21, 30));
    split2->setFrame(Rect(sizeX + 85, 0, 21, 30));
    titleLabel().setFrame(Rect(sizeX - 21 - 100, 0, 100, 30));
    typeLabel().setFrame(Rect(sizeX + 85 + 21, 0, 60, 30));
    titleLabel().setText(fileModel ? fileModel->title.value_or("") : "");
    for (const auto& l : {title, split1, size, split2, type})
        row.addSubview(l);
}

// The file is read on a background queue from a copied path; views and the item are touched only
// back on the main queue. The card may go away at either hop, so both blocks hold it weakly.
void VxSeparatorPlayView::loadWaveform()
{
    if (!fileModel || !fileModel->filePath) return;
    const std::string path = *fileModel->filePath;
    std::weak_ptr<VxSeparatorPlayView> weak =
        std::static_pointer_cast<VxSeparatorPlayView>(sharedFromThis());
    fnd::globalQueue().async([weak, path] {
        auto summary = media::WaveformSummary::load(path);
        fnd::mainQueue().async([weak, summary = std::move(summary)] {
            auto self = weak.lock();
            if (!self || !summary) return; // nothing drawn, nothing played
            fnd::log(
                "VxSeparatorPlayView waveform points=" +
                std::to_string(summary.value()->frames() / media::WaveformSummary::finestFrames));
            // The position is put back after the new waveform is shown, because playButtonClick
            // below starts from it.
            const double played = self->waveView().currentPlayTime;
            self->waveView().showWaveform(*summary.value());
            self->waveView().totalTime = self->fileModel->totalTime;
            self->waveView().currentPlayTime = played;
            self->waveView().setNeedsDisplay();
            self->playButtonClick(false);
        });
    });
}

// Reads the member, not playButton(), so that asking does not create the button; before it exists
// the answer is false.
bool VxSeparatorPlayView::isPlaying() const
{
    return button && button->isSelected();
}

// On a stop the waveform keeps its position, so the next click resumes there. An item without an
// end time is ignored, as foTimer could not tell when its run is over.
void VxSeparatorPlayView::playButtonClick(bool keepNowPlaying)
{
    if (!fileModel || !fileModel->endTime) return;
    const double end = *fileModel->endTime;
    auto owner = parentController.lock();
    if (isPlaying()) {
        stopPlay();
        if (!keepNowPlaying && owner) NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo({});
        return;
    }
    // Posted before playAudio, so that the request to stop other playback comes ahead of this run.
    if (owner) fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    VxAnalyseTools::eventTrace("separator_play_init_audio");
    currentTimeOfPlay = waveView().currentPlayTime;
    updateTime(currentTimeOfPlay, end);
    startPlayTime = fnd::now();
    VxAudioGraphPlayer::shared().playAudio(fileModel, currentTimeOfPlay);
    playButton().setSelected(true);
    // Comes after the offset, start time and selected flag are set, because startTimer ticks at
    // once and foTimer computes from them.
    startTimer();
    if (owner) owner->updateNowPlayingInfo();
}

void VxSeparatorPlayView::stopPlay()
{
    VxAudioGraphPlayer::shared().stop();
    stopTimer();
    if (button) button->setSelected(false);
}

// Maps time to x linearly: with a waveform from 20 and 335 wide, 30 s of 120 s gives 20 + 30 * 335
// / 120 = 103.75. An end of 0 or less puts the line at the left edge instead of dividing by it.
void VxSeparatorPlayView::placePlayLine(double position, double end)
{
    const Rect w = waveView().frame();
    const double x = end > 0 ? w.minX() + position * w.width() / end : w.minX();
    auto f = playLineView().frame();
    f.origin.x = x;
    playLineView().setFrame(f);
}

// A run begun at 12 s is at 15.4 s after 3.4 s of clock time.
void VxSeparatorPlayView::foTimer()
{
    if (!fileModel || !fileModel->endTime) return;
    const double position = currentTimeOfPlay + (fnd::now() - startPlayTime);
    const double end = *fileModel->endTime;
    // At the end the run restarts in place: offset, waveform and line return to 0 and the clock
    // restarts. The timer and the selected flag are left alone, so the ticks carry on into the
    // next pass.
    if (end <= position) {
        currentTimeOfPlay = 0;
        waveView().currentPlayTime = 0;
        placePlayLine(0, end);
        VxAudioGraphPlayer::shared().stop();
        startPlayTime = fnd::now();
        VxAudioGraphPlayer::shared().playAudio(fileModel, 0);
        return;
    }
    waveView().currentPlayTime = position;
    placePlayLine(position, end);
    updateTime(position, end);
}

// Shows the position in seconds with two decimals, such as "15.40/", before the stored total text.
void VxSeparatorPlayView::updateTime(double position, double total)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.02f", position);
    fnd::log("updateTime curTime=" + std::to_string(position) +
             ",totalTime=" + std::to_string(total));
    timeLabel().setText(std::string(text) + "/" + totalTimeStr.value_or(""));
    // A position exactly at the end is stored as 0, so that the next start begins at the beginning
    // and not at the end.
    waveView().currentPlayTime = (position == total || position == 0) ? 0 : position;
}

// Clears the flag that isPlaying reads, so the next playButtonClick starts a run.
void VxSeparatorPlayView::playPause()
{
    if (button) button->setSelected(false);
}

void VxSeparatorPlayView::playerFinished()
{
    if (button) button->setSelected(false);
}
