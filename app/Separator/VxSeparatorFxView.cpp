/*
 * Edits one stem's volume, pan and pitch rate in a bottom panel and previews the result.
 * loadStem() keeps the stem and a deep copy of its starting values; the sliders write into the
 * stem, and applySwitchState() chooses between slider and starting values. playPreview() starts
 * the audio and a 0.1-second timer, whose ticks move the progress slider and loop the sound. The
 * progress slider counts played seconds, but playPreview() and currentTimeOfPlay count song
 * seconds, which are played seconds times pitchRate. setupViews() must run before loadStem(),
 * which uses its controls.
 */
#include "Separator/VxSeparatorFxView.h"

#include "Separator/VxSeparatorMixController.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "ScreenBase/NowPlayingInfoCenter.h"

#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "ui/Button.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <cstdio>
#include <cstdlib>

using ui::Rect;

namespace {

constexpr double bodyHeight = 480;
// The volume slider runs in percent while the model stores a factor, so 200 here becomes 2.0 in
// volumeEffectItem. Pan and rate go into the model unscaled.
constexpr double volumeMax = 200, panMin = -1, panMax = 1, rateMin = 0.03, rateMax = 32;

// `f` must take exactly one double. A longer result is cut to 31 characters and still ends with a
// null.
std::string format(const char* f, double v)
{
    char text[32];
    std::snprintf(text, sizeof text, f, v);
    return text;
}

std::shared_ptr<ui::Label> label(const Rect& frame, double size, ui::TextAlignment alignment,
                                 const char* color = "#FFFFFF")
{
    auto l = std::make_shared<ui::Label>(frame);
    l->setFont(ui::Font::named("PingFangSC-Regular", size));
    l->setTextColor(colorFromHex(color));
    l->setTextAlignment(alignment);
    return l;
}

// The match is exact, case included. Other names, such as "Guitar", give null, and loadStem() then
// clears the image instead of leaving the last stem's icon up.
const char* iconFor(const std::string& name)
{
    if (name == "Vocals") return "ic_vocals";
    if (name == "Bass") return "ic_bass";
    if (name == "Drums") return "ic_drums";
    if (name == "Piano") return "ic_piano";
    if (name == "Instruments") return "ic_instruments";
    return nullptr;
}

void clearNowPlaying()
{
    NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}

} // namespace

VxSeparatorFxView::~VxSeparatorFxView()
{
    if (timer) timer->invalidate();
}

std::shared_ptr<VxHorizonSliderView>
VxSeparatorFxView::makeEffectSlider(const Rect& frame, double min, double max, double value)
{
    auto p = makeSliderParameters({}, min, max, value);
    p->delegate = std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis());
    p->bgColorStr = "#FFFFFF";
    p->maskColorStr = "#FFFFFF";
    p->sliderBlockImageName = "sep_fx_slider_block";
    p->bgHeightOrWidth = 1;
    p->slideBlockWidth = 30;
    auto s = ui::make<VxHorizonSliderView>(frame, p);
    s->setValue(value);
    bgFuncView->addSubview(s);
    return s;
}

// Puts a caption and its value label in one row and returns the top for the slider beneath: the
// row's 20 plus a gap of 8, so 212.5 gives 240.5. The caption is fitted to its text first, because
// the value label starts 8 points after its right edge.
double VxSeparatorFxView::addSection(const char* caption, double y,
                                     std::shared_ptr<ui::Label>& valueLabel)
{
    auto c = label(Rect(20, y, 110, 20), 15, ui::TextAlignment::Left);
    c->setText(caption);
    c->sizeToFit();
    c->setFrame(Rect(20, y, c->frame().width(), 20));
    bgFuncView->addSubview(c);
    valueLabel = label(Rect(c->frame().maxX() + 8, y, 100, 20), 15, ui::TextAlignment::Left);
    bgFuncView->addSubview(valueLabel);
    return y + 20 + 8;
}

void VxSeparatorFxView::setupViews()
{
    const double W = bounds().width(), H = bounds().height();
    std::weak_ptr<ui::View> weak = sharedFromThis();
    // Turns a plain function into a button handler. The buttons live inside this view, so a strong
    // capture would form a cycle.
    auto on = [weak](void (*act)(VxSeparatorFxView&)) {
        return [weak, act](ui::Control&) {
            if (auto v = weak.lock()) act(static_cast<VxSeparatorFxView&>(*v));
        };
    };
    setBackgroundColor(ui::Color::clear());
    bgFuncView = std::make_shared<ui::View>(Rect(0, H - bodyHeight, W, bodyHeight));
    bgFuncView->setBackgroundColor(colorFromHex("#000000"));
    addSubview(bgFuncView);

    closeBtn = std::make_shared<ui::Button>(Rect(59, 27, 40, 40));
    closeBtn->setImage(ui::Image::named("sep_fx_close"));
    closeBtn->addTarget(ui::TouchUpInside, on([](VxSeparatorFxView& v) { v.closeAction(); }));
    bgFuncView->addSubview(closeBtn);
    exportBtn = std::make_shared<ui::Button>(Rect(W - 95, 24, 30, 30));
    exportBtn->setImage(ui::Image::named("sep_track_download"));
    exportBtn->addTarget(ui::TouchUpInside, on([](VxSeparatorFxView& v) { v.exportAction(); }));
    bgFuncView->addSubview(exportBtn);

    bgPlayView = std::make_shared<ui::View>(Rect(0, exportBtn->frame().maxY() + 20, W, 60));
    bgFuncView->addSubview(bgPlayView);
    trackImageView = std::make_shared<ui::ImageView>(Rect(12, 0, 38, 38));
    bgPlayView->addSubview(trackImageView);
    // Centred under the icon, whose middle is at 12 + 19 = 31; half the label's 70 points puts its
    // left edge at -4.
    trackTitleLabel = label(Rect(12 + 19 - 35, 38, 70, 20), 12, ui::TextAlignment::Center);
    bgPlayView->addSubview(trackTitleLabel);
    playButton = std::make_shared<ui::Button>(Rect(trackImageView->frame().maxX() + 13, 3, 32, 32));
    playButton->setImage(ui::Image::named("sp_play"), ui::StateNormal);
    playButton->setImage(ui::Image::named("sp_pause"), ui::StateSelected);
    playButton->addTarget(ui::TouchUpInside, on([](VxSeparatorFxView& v) { v.playButtonClick(); }));
    bgPlayView->addSubview(playButton);
    timeLabel = label(Rect(W - 12 - 90, 11, 90, 16), 13, ui::TextAlignment::Right, "FEFEFF");
    timeLabel->setText("00:00/00:00");
    bgPlayView->addSubview(timeLabel);
    {
        auto p = makeSliderParameters({}, 0, 0, 0);
        p->delegate = std::dynamic_pointer_cast<VxSliderDelegate>(sharedFromThis());
        p->bgColorStr = "#ffffff";
        p->maskColorStr = "#1f1f1f";
        p->sliderBlockImageName = "sep_play_slider_block";
        p->bgHeightOrWidth = 2;
        p->slideBlockWidth = 30;
        const double left = playButton->frame().maxX() + 10;
        progressSlider = ui::make<VxHorizonSliderView>(
            Rect(left, 4, timeLabel->frame().minX() - 10 - left, 30), p);
        bgPlayView->addSubview(progressSlider);
    }
    auto line = std::make_shared<ui::View>(Rect(0, bgPlayView->frame().maxY() + 10, W, 0.5));
    line->setBackgroundColor(ui::Color::rgba(1, 1, 1, 0.2));
    bgFuncView->addSubview(line);

    const double switchX = exportBtn->frame().midX();
    radioBgBtn = std::make_shared<ui::Button>(Rect(switchX, line->frame().maxY() + 20, 51, 28));
    radioBgBtn->setImage(ui::Image::named("sep_radiobutton_uncheck"), ui::StateNormal);
    radioBgBtn->setImage(ui::Image::named("sep_radiobutton_check"), ui::StateSelected);
    radioBgBtn->addTarget(ui::TouchUpInside, on([](VxSeparatorFxView& v) { v.radioAction(); }));
    bgFuncView->addSubview(radioBgBtn);
    radioTitleLabel = label(Rect(switchX - 20 - 280, radioBgBtn->frame().minY() + 2, 280, 24), 18,
                            ui::TextAlignment::Right);
    radioTitleLabel->setText("智能节拍器");
    bgFuncView->addSubview(radioTitleLabel);

    const double sliderW = W - 40;
    double y = radioBgBtn->frame().maxY() + 20;
    y = addSection("Volume:", y, volumeValueLabel);
    volumeSlider = makeEffectSlider(Rect(20, y, sliderW, 30), 0, volumeMax, 100);
    y = volumeSlider->frame().maxY() + 16;
    y = addSection("L & R:", y, panValueLabel);
    lrSlider = makeEffectSlider(Rect(20, y, sliderW, 30), panMin, panMax, 0);
    y = lrSlider->frame().maxY() + 16;
    y = addSection("Subdivsion:", y, subdivisionValueLabel);
    subMinValueLabel = label(Rect(20, y + 2.5, 45, 25), 13, ui::TextAlignment::Right);
    subMinValueLabel->setText("0.03x");
    bgFuncView->addSubview(subMinValueLabel);
    subMaxValueLabel = label(Rect(W - 20 - 35, y + 2.5, 35, 25), 13, ui::TextAlignment::Left);
    subMaxValueLabel->setText("32x");
    bgFuncView->addSubview(subMaxValueLabel);
    const double rateLeft = subMinValueLabel->frame().maxX() + 5;
    subdivsionSlider =
        makeEffectSlider(Rect(rateLeft, y, subMaxValueLabel->frame().minX() - 5 - rateLeft, 30),
                         rateMin, rateMax, 1);
    volumeValueLabel->setText("100%");
    panValueLabel->setText("0.00");
    subdivisionValueLabel->setText("1.00X");

    fnd::mainQueue().asyncAfter(0.3, [weak] {
        auto v = std::static_pointer_cast<VxSeparatorFxView>(weak.lock());
        if (!v) return;
        v->subdivsionSlider->setValue(1.0);
        v->subdivisionValueLabel->setText("1.0X");
    });
}

// The playing time in real seconds: a 180-second stem at rate 2 lasts 90. If the rate or the total
// is 0, the total comes back undivided, which avoids a division by zero.
double VxSeparatorFxView::playedLength() const
{
    if (!fileModel) return 0;
    if (fileModel->pitchRate != 0 && fileModel->totalTime != 0)
        return fileModel->totalTime / fileModel->pitchRate;
    return fileModel->totalTime;
}

void VxSeparatorFxView::showValues()
{
    if (!fileModel) return;
    volumeValueLabel->setText(format("%.0f", fileModel->volumeEffectItem->volume * 100) + "%");
    panValueLabel->setText(format("%.02f", fileModel->pan));
    subdivisionValueLabel->setText(format("%.02f", fileModel->pitchRate) + "X");
}

void VxSeparatorFxView::showTime(double position, double length)
{
    timeLabel->setText(format("%.02f", position) + "/" + format("%.02f", length));
}

// The stem is shared with the caller, so edits reach the caller's model directly. The deep copy is
// taken before the panel changes anything and is what switching off goes back to. A null stem
// leaves the panel as it was.
void VxSeparatorFxView::loadStem(VxFileModelPtr stem, const std::string& title)
{
    if (!stem) return;
    fileModel = std::move(stem);
    trackType = title;
    initFileModel = fileModel->deepCopy();
    progressSlider->parameters->maxValue = playedLength();
    volumeSlider->setValue(fileModel->volumeEffectItem->volume * 100);
    lrSlider->setValue(fileModel->pan);
    subdivsionSlider->setValue(fileModel->pitchRate);
    radioBgBtn->setSelected(false);
    timeLabel->setText("00:00/" + format("%.02f", playedLength()));
    showValues();
    std::weak_ptr<ui::View> weak = sharedFromThis();
    fnd::mainQueue().asyncAfter(0.3, [weak] {
        if (auto v = weak.lock()) static_cast<VxSeparatorFxView&>(*v).playPreview(0);
    });
    trackTitleLabel->setText(title);
    const char* icon = iconFor(title);
    trackImageView->setImage(icon ? ui::Image::named(icon) : nullptr);
}

// Hiding does not stop the sound; closeAction() and exportAction() call stopPreview() for that.
// Showing drops the old audio controller, so the next playPreview() makes a new one.
void VxSeparatorFxView::setPanelHidden(bool hidden)
{
    setHidden(hidden);
    if (hidden || !audioGraphCtrl) return;
    if (audioGraphCtrl->getInProgressing()) audioGraphCtrl->stop();
    audioGraphCtrl.reset();
}

bool VxSeparatorFxView::isPreviewing() const
{
    return timer && playButton->isSelected();
}

// With the switch on, the model takes the slider values, so a volume slider at 150 gives 1.5; with
// it off, the model takes those of initFileModel. The sliders are not moved, so switching on again
// brings the edit back. A running preview follows on track 0, the one track that playPreview()
// loads.
void VxSeparatorFxView::applySwitchState()
{
    if (!fileModel || !initFileModel) return;
    const bool on = radioBgBtn->isSelected();
    fileModel->commonFlag = on ? 1 : 0;
    if (on) {
        fileModel->volumeEffectItem->volume = volumeSlider->currentValue() / 100;
        fileModel->pan = lrSlider->currentValue();
        fileModel->pitchRate = subdivsionSlider->currentValue();
    } else {
        fileModel->volumeEffectItem->volume = initFileModel->volumeEffectItem->volume;
        fileModel->pan = initFileModel->pan;
        fileModel->pitchRate = initFileModel->pitchRate;
    }
    if (isPreviewing() && audioGraphCtrl) {
        audioGraphCtrl->setTrackVolume(0, fileModel->volumeEffectItem->volume);
        audioGraphCtrl->setTrackPan(0, fileModel->pan);
        audioGraphCtrl->setTrackPitchRate(0, fileModel->pitchRate);
    }
}

// Moving an effect slider turns the switch on. If it stayed off, the applySwitchState() call in
// playPreview() would put the starting values back and lose the edit.
void VxSeparatorFxView::switchOnForEffect()
{
    if (radioBgBtn->isSelected()) return;
    radioBgBtn->setSelected(true);
    applySwitchState();
}

void VxSeparatorFxView::sliderValueChanging(VxBaseSliderView& slider, double value)
{
    fnd::log("valueChanged value = " + std::to_string(value));
    if (!fileModel) return;
    const bool live = isPreviewing() && audioGraphCtrl;
    if (&slider == volumeSlider.get()) {
        fileModel->volumeEffectItem->volume = value / 100;
        if (live) audioGraphCtrl->setTrackVolume(0, value / 100);
    } else if (&slider == lrSlider.get()) {
        fileModel->pan = value;
        if (live) audioGraphCtrl->setTrackPan(0, value);
    } else if (&slider == subdivsionSlider.get()) {
        // Position and old length are read before the rate changes, so that the mark keeps its
        // share of the track: 90 of 180 at rate 1 becomes 45 of 90 at rate 2. With a length of 0
        // the mark goes to 0. During a preview the timer writes the time label.
        const double p = progressSlider->currentValue();
        const double L = progressSlider->parameters->maxValue.value_or(0);
        fileModel->pitchRate = value;
        if (live) audioGraphCtrl->setTrackPitchRate(0, value);
        const double length = playedLength();
        progressSlider->parameters->maxValue = length;
        const double moved = L > 0 ? p / L * length : 0;
        progressSlider->setValue(moved);
        if (!isPreviewing()) showTime(moved, length);
    } else if (&slider == progressSlider.get()) {
        // The first move of the mark stops a running preview, so the release in
        // sliderValueDidChange() finds the button off and plays from the new place. Seeking is no
        // effect, hence the return before switchOnForEffect().
        if (isPreviewing())
            stopPreview();
        else
            showTime(value, playedLength());
        return;
    } else {
        return;
    }
    showValues();
    switchOnForEffect();
}

void VxSeparatorFxView::sliderValueDidChange(VxBaseSliderView& slider, double value)
{
    fnd::log("dragComplete value = " + std::to_string(value));
    if (!fileModel) return;
    if (&slider == progressSlider.get()) {
        // The slider gives played seconds and playPreview() takes song seconds: a release at 45
        // with rate 2 starts at 90. playButtonClick() converts in the same way.
        if (playButton->isSelected())
            stopPreview();
        else
            playPreview(value * fileModel->pitchRate);
        return;
    }
    if (&slider == volumeSlider.get()) fileModel->volumeEffectItem->volume = value / 100;
    if (&slider == lrSlider.get()) fileModel->pan = value;
    showValues();
}

void VxSeparatorFxView::playButtonClick()
{
    if (playButton->isSelected()) {
        stopPreview();
        return;
    }
    if (fileModel) playPreview(progressSlider->currentValue() * fileModel->pitchRate);
}

void VxSeparatorFxView::playPreview(double x)
{
    if (!fileModel) return;
    applySwitchState();
    if (!audioGraphCtrl) audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>();
    audioGraphCtrl->volumeStages = VxVolumeStages::PlayerOnly;
    if (timer) {
        timer->invalidate();
        timer.reset();
        clearNowPlaying();
        audioGraphCtrl->stop();
        return;
    }
    // updateProgress() works out the mark from startPlayTime and currentTimeOfPlay together, so
    // they are set as a pair, here and in restart().
    startPlayTime = fnd::now();
    currentTimeOfPlay = x;
    fnd::NotificationCenter::defaultCenter().post("VxLibraryStopPlayNotification");
    playButton->setSelected(true);
    // With the time-pitch stage always built, so that a rate change is heard at once.
    audioGraphCtrl->mixPlay(nullptr, {{fileModel}}, false, true, x);
    startTimer();
    if (auto mixer = std::dynamic_pointer_cast<VxSeparatorMixController>(parentController.lock()))
        mixer->updateNowPlayingInfo();
}

void VxSeparatorFxView::startTimer()
{
    std::weak_ptr<ui::View> weak = sharedFromThis();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [weak](fnd::Timer& t) {
        if (!weak.lock()) return t.invalidate();
        fnd::mainQueue().async([weak] {
            if (auto v = weak.lock()) static_cast<VxSeparatorFxView&>(*v).forTimer();
        });
    });
    auto first = timer;
    first->fire();
}

void VxSeparatorFxView::forTimer()
{
    // A tick goes through the main queue and can arrive after stopPreview(). It then finds no
    // timer and must not move the mark or restart the sound.
    if (!timer) return;
    if (updateProgress() >= playedLength()) restart();
}

double VxSeparatorFxView::updateProgress()
{
    if (!fileModel) return 0;
    const double elapsed = fnd::now() - startPlayTime;
    double position = currentTimeOfPlay + elapsed;
    if (fileModel->pitchRate != 0 && fileModel->totalTime != 0)
        position = currentTimeOfPlay / fileModel->pitchRate + elapsed;
    position = std::strtod(format("%.1f", position).c_str(), nullptr);
    showTime(position, playedLength());
    progressSlider->setValue(position);
    return position;
}

// Loops the preview while the timer keeps running. The clock pair goes back to zero with the
// audio; otherwise the next tick would still be past the end and restart again.
void VxSeparatorFxView::restart()
{
    if (audioGraphCtrl) audioGraphCtrl->stop();
    clearNowPlaying();
    progressSlider->setValue(0);
    timeLabel->setText("00:00/" + format("%.02f", playedLength()));
    startPlayTime = fnd::now();
    currentTimeOfPlay = 0;
    playButton->setSelected(true);
    if (audioGraphCtrl) audioGraphCtrl->mixPlay(nullptr, {{fileModel}}, false, true, 0);
}

void VxSeparatorFxView::stopPreview()
{
    clearNowPlaying();
    if (audioGraphCtrl) audioGraphCtrl->stop();
    // The timer has to be dropped as well as stopped: while one is set, playPreview() takes its
    // stopping branch and returns without playing.
    if (timer) timer->invalidate();
    timer.reset();
    playButton->setSelected(false);
}

void VxSeparatorFxView::radioAction()
{
    radioBgBtn->setSelected(!radioBgBtn->isSelected());
    applySwitchState();
}

void VxSeparatorFxView::closeAction()
{
    setPanelHidden(true);
    std::weak_ptr<ui::View> weak = sharedFromThis();
    // The panel disappears first; the sound stops on a later turn of the main queue, if the view
    // still exists.
    fnd::mainQueue().async([weak] {
        if (auto v = weak.lock()) static_cast<VxSeparatorFxView&>(*v).stopPreview();
    });
}

// With the switch off, the starting values go back into the stem, so the export does not carry
// slider edits. oneTrackData is set before showExportView(), so the mixer has the stem by the time
// the export view opens. If the parent is gone or is no mix controller, the panel just closes.
void VxSeparatorFxView::exportAction()
{
    stopPreview();
    if (fileModel && initFileModel && !radioBgBtn->isSelected()) {
        fileModel->volumeEffectItem->volume = initFileModel->volumeEffectItem->volume;
        fileModel->pan = initFileModel->pan;
        fileModel->pitchRate = initFileModel->pitchRate;
    }
    setPanelHidden(true);
    auto mixer = std::dynamic_pointer_cast<VxSeparatorMixController>(parentController.lock());
    if (!mixer) return;
    mixer->oneTrackData = fileModel;
    mixer->showExportView();
}
