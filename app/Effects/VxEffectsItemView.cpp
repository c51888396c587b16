/*
 * Builds one tool's card and drives it from Apply to a playable, exportable result. Apply goes
 * through a short delay into runTool, which either has ffmpeg process a WAV copy of the source or
 * has the audio graph render it in reverse. Both routes meet in showApplyResult, which stores the
 * output as releaseFileModel and swaps the Apply button for the result strip. Playback goes
 * through one player shared by the whole app, so starting an item first silences the library, the
 * page's bar and the other items. The loading HUD stays up across these asynchronous steps, so
 * each step that ends the chain has to hide it.
 */
#include "Effects/VxEffectsItemView.h"

#include "Common/VxTools.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxWavePlotView.h"
#include "Effects/VxEffectsPaths.h"
#include "Effects/VxEffectsPlayView.h"
#include "Effects/VxEffectsStrip.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxEditAudioTool.h"
#include "Engine/VxFfmpegUtils.h"
#include "Engine/VxMediaDuration.h"
#include "ScreenBase/VxAnalyseTools.h"
#include "Storage/VxFilePathManager.h"

#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/WeakTarget.h"

#include <algorithm>
#include <cctype>
#include <cmath>

using media::CommandPiece;
using ui::Rect;
using VxEffectsPaths::inDocuments;
using VxEffectsPaths::lowerExtension;

namespace {

std::shared_ptr<ui::Label> makeLabel(double size, const char* color, const std::string& text)
{
    auto l = std::make_shared<ui::Label>();
    l->setFont(ui::Font::named("PingFangSC-Regular", size));
    l->setTextColor(colorFromHex(color));
    l->setTextAlignment(ui::TextAlignment::Left);
    l->setNumberOfLines(1);
    l->setText(text);
    return l;
}

} // namespace

// Stores the inputs only: the subviews stay null until setupViews runs, which is why stopSound
// checks playBtn before using it.
VxEffectsItemView::VxEffectsItemView(VxFileModelPtr model, std::optional<std::string> t,
                                     std::optional<std::string> sub, Effects_Type kind,
                                     const Rect& frame)
    : View(frame), fileModel(std::move(model)), title(std::move(t)), subTitle(std::move(sub)),
      type(kind), startPlayTime(fnd::now())
{
}

// A play timer may still be running if the item goes away during playback; invalidating it ends
// the ticks.
VxEffectsItemView::~VxEffectsItemView()
{
    if (timer) timer->invalidate();
}

std::optional<media::FfmpegCommand> VxEffectsItemView::effectCommand(Effects_Type type,
                                                                     const std::string& input,
                                                                     const std::string& output)
{
    // Each case must set line or return, since a null template would otherwise reach fromTemplate.
    // The two %@ slots are filled in order, input first and output second, and the quotes around
    // them keep a path with spaces as one argument.
    const char* line = nullptr;
    switch (type) {
    case Effects_Type::Noise_reduction:
        // Keeps roughly the 300 to 3000 Hz speech band, cutting rumble below it and hiss above it.
        line = "-i \"%@\" -af \"highpass=f=300, lowpass=f=3000\"  \"%@\"";
        break;
    case Effects_Type::Enhanced_vocals:
        // A lower band than noise reduction, 200 to 2000 Hz, followed by ffmpeg's FFT denoiser.
        line = "-i \"%@\" -af \"highpass=f=200, lowpass=f=2000,afftdn\"  \"%@\"";
        break;
    case Effects_Type::Volumn_gain:
        // A linear factor, about +3.5 dB: a sample at 0.4 of full scale becomes 0.6, while
        // anything above two thirds of full scale would exceed the range.
        line = "-i \"%@\" -filter:a \"volume=1.5\"  \"%@\"";
        break;
    case Effects_Type::Stereo:
        line = "-i \"%@\" -ac 2  \"%@\"";
        break;
    case Effects_Type::Reverse:
    case Effects_Type::Metadata:
        return std::nullopt;
    }
    return media::FfmpegCommand::fromTemplate(
        line, {CommandPiece::path(input), CommandPiece::path(output)});
}

// Enhanced_vocals reports a name ending in _click where the other tools end in _apply, so the
// names are listed rather than built from a pattern. The empty string after the switch is reached
// only by a value outside the enumerators.
const char* VxEffectsItemView::applyEvent(Effects_Type type)
{
    switch (type) {
    case Effects_Type::Noise_reduction:
        return "effects_noise_reduction_apply";
    case Effects_Type::Enhanced_vocals:
        return "effects_enhanced_vocals_click";
    case Effects_Type::Volumn_gain:
        return "effects_volumn_gain_apply";
    case Effects_Type::Stereo:
        return "effects_stereo_apply";
    case Effects_Type::Reverse:
        return "effects_reverse_apply";
    case Effects_Type::Metadata:
        return "effects_metadata_apply";
    }
    return "";
}

const char* VxEffectsItemView::downloadEvent(Effects_Type type)
{
    switch (type) {
    case Effects_Type::Noise_reduction:
        return "effects_noise_reduction_download";
    case Effects_Type::Enhanced_vocals:
        return "effects_enhanced_vocals_download";
    case Effects_Type::Volumn_gain:
        return "effects_volumn_gain_download";
    case Effects_Type::Stereo:
        return "effects_stereo_download";
    case Effects_Type::Reverse:
        return "effects_reverse_download";
    case Effects_Type::Metadata:
        return "effects_metadata_download";
    }
    return "";
}

// Frames are computed once from the current bounds, so the item needs its final size before this
// runs. The subtitle must be placed before setupPlayViews, which hangs the strip below it.
void VxEffectsItemView::setupViews()
{
    const double m = page_margin, w = bounds().width(), h = bounds().height();
    setBackgroundColor(colorFromHex("#414141"));
    layer().setCornerRadius(6);

    titleLabel = makeLabel(15, "#FFFFFF", title.value_or(""));
    titleLabel->setFrame(Rect(m, m, w / 2, 20));
    addSubview(titleLabel);

    subTitleLabel = makeLabel(12, "#A0A0A0", subTitle.value_or(""));
    subTitleLabel->setFrame(Rect(m, titleLabel->frame().maxY(), w - 2 * m, 18));
    addSubview(subTitleLabel);

    applyButton = std::make_shared<ui::Button>(Rect(w - m - 68, h - m - 32, 68, 32));
    applyButton->setBackgroundImage(ui::Image::named("bg_apply_button"), ui::StateNormal);
    applyButton->setTitle("Apply");
    applyButton->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 15));
    applyButton->addTarget(ui::TouchUpInside,
                           ui::weakTarget(*this, &VxEffectsItemView::applyAction));
    addSubview(applyButton);

    setupPlayViews();
}

// Lays the strip out from both ends and gives the wave what is left. For an item 320 wide with
// margin 10, the strip is 300 wide, the play button ends at 50 and the download button starts at
// 260, so the wave spans 55 to 255 with a gap of 5 on each side.
void VxEffectsItemView::setupPlayViews()
{
    const double m = page_margin, w = bounds().width();
    bgPlayView =
        std::make_shared<ui::View>(Rect(m, subTitleLabel->frame().maxY() + m / 2, w - 2 * m, 44));
    bgPlayView->setBackgroundColor(colorFromHex("#000000"));
    bgPlayView->layer().setCornerRadius(6);
    // Hidden until showApplyResult has something to play.
    bgPlayView->setHidden(true);
    addSubview(bgPlayView);
    const double sw = bgPlayView->bounds().width(), sh = bgPlayView->bounds().height();

    playBtn = VxEffectsStrip::makePlayButton(ui::weakTarget(*this, &VxEffectsItemView::playAction));
    playBtn->setFrame(Rect(m, (sh - 40) / 2, 40, 40));
    bgPlayView->addSubview(playBtn);

    downloadBtn = std::make_shared<ui::Button>(Rect(sw - m - 30, (sh - 30) / 2, 30, 30));
    downloadBtn->setImage(ui::Image::named("download"), ui::StateNormal);
    downloadBtn->addTarget(ui::TouchUpInside,
                           ui::weakTarget(*this, &VxEffectsItemView::downloadAction));
    bgPlayView->addSubview(downloadBtn);

    const double left = playBtn->frame().maxX();
    waveView = VxEffectsStrip::makeWaveView(
        Rect(left + m / 2, 2, downloadBtn->frame().minX() - left - m, sh - 4));
    bgPlayView->addSubview(waveView);

    playLineView = VxEffectsStrip::makePlayLine();
    const double lh = playLineView->frame().height();
    playLineView->setFrame(Rect(waveView->frame().minX(), (sh - lh) / 2, 1, lh));
    bgPlayView->addSubview(playLineView);
}

void VxEffectsItemView::later(double seconds, void (VxEffectsItemView::*step)())
{
    // Needs the item to be owned by a shared_ptr already. Holding it weakly lets the item be
    // destroyed during the delay, in which case the step is skipped.
    std::weak_ptr<View> weak = sharedFromThis();
    fnd::mainQueue().asyncAfter(seconds, [weak, step] {
        if (auto v = weak.lock()) (static_cast<VxEffectsItemView&>(*v).*step)();
    });
}

void VxEffectsItemView::applyAction(ui::Control&)
{
    VxCommonHud::showLoading("");
    // The delay returns control to the main loop so the HUD can appear before the tool's work
    // starts.
    later(0.1, &VxEffectsItemView::runTool);
}

void VxEffectsItemView::runTool()
{
    if (!type) return VxCommonHud::hideLoading();
    VxAnalyseTools::eventTrace(applyEvent(*type));
    switch (*type) {
    case Effects_Type::Reverse:
        return reverseAudio();
    case Effects_Type::Metadata:
        // Metadata has no processing step here: its event is logged and the HUD taken down.
        return VxCommonHud::hideLoading();
    default:
        return applyEffect(fileModel);
    }
}

void VxEffectsItemView::applyEffect(const VxFileModelPtr& model)
{
    VxCommonHud::showLoading("");
    // Without a source path or a tool there is nothing to run, so the HUD shown above is removed
    // at once.
    if (!model || !model->filePath || !type) return VxCommonHud::hideLoading();
    const std::string source = *model->filePath;
    std::string input = rootedDocumentPath(source);
    if (lowerExtension(source) == "m4a") {
        const std::string aac = inDocuments(VxTools::makeTimestampName() + ".aac");
        // The second converter is tried only if the first reports failure. If both fail, input
        // still points at the original m4a and the WAV step works from that.
        if (VxFfmpegUtils::audioFormatConvert(source, aac, "aac") ||
            VxEditAudioTool::convertAudioFromFile(source, aac, "aac"))
            input = rootedDocumentPath(aac);
    }
    // Two Applies within one second would want the same name: take the next free one.
    const std::string wav =
        VxAudioUtils::getUnrepeatedFileName(inDocuments(VxTools::makeDatedTitle("Eff") + ".wav"));
    const Effects_Type kind = *type;
    std::weak_ptr<View> weak = sharedFromThis();
    VxFfmpegUtils::convertMusicToWaveFile(input, wav, [weak, wav, kind](bool, const std::string&) {
        auto v = weak.lock();
        if (!v) return VxCommonHud::hideLoading();
        auto& item = static_cast<VxEffectsItemView&>(*v);
        // The WAV now holds the plain name, so this yields a different one for the output; ffmpeg
        // cannot read and write the same file in one run.
        item.convertedFilePath = VxAudioUtils::getUnrepeatedFileName(wav);
        const auto cmd = effectCommand(kind, wav, *item.convertedFilePath);
        if (!cmd || !VxFfmpegUtils::runCmd(*cmd)) {
            // On failure no result is stored and the Apply button stays visible, so the tool can
            // be tried again.
            fnd::mainQueue().async([] { VxCommonHud::hideLoading(); });
            return;
        }
        item.showApplyResult(*item.convertedFilePath);
    });
}

void VxEffectsItemView::reverseAudio()
{
    const std::string out = inDocuments(VxTools::makeTimestampName() + ".m4a");
    std::weak_ptr<View> weak = sharedFromThis();
    audioGraphCtrl->mixSave(
        out, {{fileModel}},
        [weak, out](double p) {
            // The callback carries progress and outcome in one number: negative means failure,
            // exactly 1 means the file is complete, and anything else, such as 0.5, is only
            // logged.
            if (p < 0) {
                VxCommonHud::hideLoading();
                VxCommonHud::showFailedHint("保存失败，请联系客服人员", {});
            } else if (p == 1) {
                if (auto v = weak.lock()) static_cast<VxEffectsItemView&>(*v).showApplyResult(out);
            } else {
                fnd::log("reverseAudio progressValue = " + std::to_string(p));
            }
        },
        true, false);
}

void VxEffectsItemView::showApplyResult(const std::string& path)
{
    releaseFileModel = VxFileModel::make();
    releaseFileModel->filePath = path;
    // Fills in the times from the new file; loadApplyResult reads totalTime from them when it
    // draws the wave.
    VxMediaDuration::initTimeParams(*releaseFileModel);
    // Hiding the button is what limits an item to one successful run.
    applyButton->setHidden(true);
    bgPlayView->setHidden(false);
    later(0.2, &VxEffectsItemView::loadApplyResult);
}

void VxEffectsItemView::loadApplyResult()
{
    if (fileModel && fileModel->filePath && releaseFileModel)
        VxEffectsStrip::showWaveform(*waveView, *fileModel->filePath, releaseFileModel->totalTime);
    // Runs even when no waveform could be drawn, since this is the last step of a successful
    // Apply.
    VxCommonHud::hideLoading();
}

void VxEffectsItemView::downloadAction(ui::Control&)
{
    if (!releaseFileModel) return VxCommonHud::showTipsHint("No Apply Result");
    if (auto page = delegate.lock()) page->showExportView(*type, releaseFileModel);
    VxAnalyseTools::eventTrace(downloadEvent(*type));
}

void VxEffectsItemView::playAction(ui::Control&)
{
    // The button's selected state doubles as the playing flag, so a second tap stops.
    if (playBtn->isSelected()) return stopSound();
    if (!releaseFileModel) return;
    fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    if (auto page = delegate.lock()) {
        if (auto bar = page->effectsPlayView()) bar->stopPlay();
        // Items are told apart by type, which relies on the page having one item per tool. This
        // loop must come before playAudio, because stopSound halts the shared player whichever
        // item started it.
        for (const auto& item : page->effectsItemViews())
            if (item && item->type != type) item->stopSound();
    }
    // A stop partway leaves the wave's position untouched, so playback resumes there; after
    // reaching the end it is 0.
    const double x = waveView->currentPlayTime;
    VxAudioGraphPlayer::shared().playAudio(releaseFileModel, x);
    currentTimeOfPlay = x;
    startPlayTime = fnd::now();
    playBtn->setSelected(true);
    if (timer) timer->invalidate();
    timer = VxEffectsStrip::startTimer(*this, &VxEffectsItemView::foTimer);
    // The first tick can reach the end and call stopSound, which resets timer; the local copy
    // keeps the timer alive until fire returns.
    auto first = timer;
    first->fire();
}

void VxEffectsItemView::foTimer()
{
    if (std::isnan(currentTimeOfPlay)) return;
    // Position is derived from the clock, not asked of the player: started at 4 s with 2.5 s
    // elapsed gives 6.5 s.
    const double t = currentTimeOfPlay + (fnd::now() - startPlayTime);
    const double e = fileModel && fileModel->endTime ? *fileModel->endTime : NAN;
    if (std::isnan(e)) return;
    if (t >= e) {
        // Rewinds before stopping, so the next tap starts from the beginning.
        currentTimeOfPlay = 0;
        waveView->currentPlayTime = 0;
        movePlayLine(waveView->frame().minX());
        stopSound();
        return;
    }
    waveView->currentPlayTime = t;
    movePlayLine(waveView->frame().minX() + t * waveView->frame().width() / e);
}

// Changes x only, keeping the vertical centring set in setupPlayViews.
void VxEffectsItemView::movePlayLine(double x)
{
    Rect f = playLineView->frame();
    f.origin.x = x;
    playLineView->setFrame(f);
}

// Can be called repeatedly or on an item that is not playing, as playAction does for the other
// items. The play position is kept.
void VxEffectsItemView::stopSound()
{
    VxAudioGraphPlayer::shared().stop();
    if (timer) timer->invalidate();
    timer.reset();
    if (playBtn) playBtn->setSelected(false);
}
