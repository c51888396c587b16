/*
 * Lets the user choose a stretch of an audio file on its waveform, plays that stretch in a loop
 * and renders it to a file for export. loadWaveform prepares a copy of the model in the
 * background; placeDefaultSelection then sets the two handles and selectionPlaced, which dragging,
 * playback and saving wait for. The handle centres decide the stretch, and updateSelection derives
 * the masks, the play line and the model's times from them. playSelection and foTimer run the
 * loop, and haltPlayback ends it. Once closed is set, delayed work leaves the page alone.
 */
#include "Export/VxSetRingtoneController.h"

#include "Engine/VxMediaDuration.h"
#include "ScreenBase/VxWebViewController.h"

#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxPartCutBtn.h"
#include "Common/Widgets/VxWavePlotView.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Export/VxCutTimeLabel.h"
#include "Export/VxNoGarageBandView.h"
#include "Model/VxDataSource.h"
#include "ScreenBase/VxAnalyseTools.h"

#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/Timer.h"
#include "media/FileUrl.h"
#include "media/WaveformSummary.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Strings.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"
#include "ui/gestures/PanGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Shared by the moving play line and the fixed lines inside both handles.
constexpr const char* kLineColor = "#3E688C";
constexpr const char* kChosenColor = "#292929";
constexpr const char* libraryStopPlayNotification = "VxLibraryStopPlayNotification";
constexpr const char* showAdViewNotification = "ShowAdViewNotification";

ui::Font regular(double size)
{
    return ui::Font::named("PingFangSC-Regular", size);
}

std::shared_ptr<ui::Label> makeLabel(const ui::Rect& frame, double size, const char* text)
{
    auto l = ui::make<ui::Label>(frame);
    l->setFont(regular(size));
    l->setTextColor(ui::Color::white());
    // A null text leaves the label empty, for one that is filled later, such as the total time.
    if (text) l->setText(text);
    return l;
}

std::shared_ptr<ui::View> plainView(const ui::Rect& frame, ui::Color color, double z)
{
    auto v = ui::make<ui::View>(frame);
    v->setBackgroundColor(color);
    v->layer().setZPosition(z);
    return v;
}

} // namespace

VxSetRingtoneController::VxSetRingtoneController(std::shared_ptr<audio::OutputDevice> out)
    : device(std::move(out))
{
}

VxSetRingtoneController::~VxSetRingtoneController()
{
    // Stops the repeating timer now instead of at its next tick, when its callback would find the
    // page gone.
    if (timer) timer->invalidate();
}

std::shared_ptr<VxSetRingtoneController> VxSetRingtoneController::self()
{
    // Needs the page to be owned by a shared_ptr already, so it cannot be used in the constructor
    // or the destructor.
    return std::static_pointer_cast<VxSetRingtoneController>(shared_from_this());
}

void VxSetRingtoneController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>(device);
    setTitle("Set ringtone");
    setBackButton(nullptr);
    // The views come before loadData, which writes to the cut time label straight away.
    setupViews();
    loadData();
    VxAnalyseTools::eventTrace("ringtone_enter_page");

    // The page stores these hooks itself, so a strong pointer inside them would keep it alive for
    // good. With the page gone they do nothing or answer false, 0 or no name.
    std::weak_ptr<VxSetRingtoneController> weak = self();
    baseShouldShowPlayBar = [weak] {
        auto s = weak.lock();
        return s && s->audioGraphCtrl && s->audioGraphCtrl->getInProgressing();
    };
    baseAllTracksMaxSecond = [weak] {
        auto s = weak.lock();
        if (!s || s->scale() <= 0) return 0.0;
        // Distance between the cuts in points divided by points per second: 200 points at a scale
        // of 10 make 20 seconds.
        return (s->rightCutCenter() - s->leftCutCenter()) / s->scale();
    };
    basePlayAudio = [weak] {
        if (auto s = weak.lock()) s->playSelection();
    };
    baseStopAllPlay = [weak] {
        if (auto s = weak.lock()) s->haltPlayback();
    };
    // There is a single stretch and so no next one: this stops the sound and leaves the hidden
    // play line at the right cut.
    basePlayNextTrack = [weak] {
        auto s = weak.lock();
        if (!s) return;
        s->haltPlayback();
        s->playLineView->setCenter(ui::Point{s->rightCutCenter(), s->playLineView->center().y});
    };
    basePlayPreviousTrack = [weak] {
        auto s = weak.lock();
        if (!s) return;
        s->haltPlayback();
        s->playLineView->setCenter(ui::Point{s->leftCutCenter(), s->playLineView->center().y});
        // playSelection restarts its clock from zero, so this plays the stretch again from the
        // left cut.
        s->playSelection();
    };
    basePlayAudioName = [weak]() -> std::optional<std::string> {
        auto s = weak.lock();
        if (!s || !s->fileModel) return std::nullopt;
        return s->fileModel->title;
    };
}

void VxSetRingtoneController::viewWillAppear(bool animated)
{
    VxBaseViewController::viewWillAppear(animated);
    // The flag is set when the page is covered or help is opened, and playSelection clears it. If
    // the waveform is not ready yet, playSelection returns early and the flag stays set.
    if (isInterrupt) playSelection();
}

void VxSetRingtoneController::viewWillDisappear(bool animated)
{
    VxBaseViewController::viewWillDisappear(animated);
    // backAction has already stopped the sound, and a closing page must not be marked for
    // resuming.
    if (closed) return;
    stopPlay();
    isInterrupt = true;
}

void VxSetRingtoneController::applyTheme(const std::string&, const std::string& darkBackgroundHex)
{
    setNavigationBarStyle("FFFFFF", "1F1F1F", ui::Font::named("PingFangSC-Medium", 18));
    view().setBackgroundColor(colorFromHex(darkBackgroundHex));
}

void VxSetRingtoneController::setupViews()
{
    const double W = screenWidth();
    waveView = ui::make<VxWavePlotView>(ui::Rect(15, 40, W - 30, 130));
    waveView->setGain(1.0);
    waveView->setColor(ui::Color::white());
    waveView->setBackgroundColor(colorFromHex(kChosenColor));
    waveView->layer().setCornerRadius(6);
    view().addSubview(waveView);
    // The labels, masks, handles and play line are all placed from this frame. On a screen 375
    // wide it runs from x = 15 to 360 and from y = 40 to 170, which the examples below use too.
    const ui::Rect wave = waveView->frame();

    cutTimeLabel = ui::make<VxCutTimeLabel>(ui::Rect(wave.midX() - 90, wave.y() - 27, 180, 25));
    view().addSubview(cutTimeLabel);
    totalTimeLabel = makeLabel(ui::Rect(wave.maxX() - 60, wave.y() - 27, 60, 25), 10, nullptr);
    totalTimeLabel->setTextAlignment(ui::TextAlignment::Right);
    view().addSubview(totalTimeLabel);
    adjustingLabel =
        makeLabel(ui::Rect(wave.x(), wave.maxY() + 30, W - 40, 25), 18, "Adjusting the duration");
    view().addSubview(adjustingLabel);

    const double n = double(fixedTimes.size());
    // Spreads the buttons, 88 points wide, with equal gaps between them and at both ends. Three
    // buttons on a width of 375 leave 111 points for four gaps, rounded down to 27 each.
    const double gap = std::floor((std::floor(W) - 88 * n) / (n + 1));
    const double rowY = std::floor(adjustingLabel->frame().maxY()) + 40;
    std::weak_ptr<VxSetRingtoneController> weak = self();
    for (size_t i = 0; i < fixedTimes.size(); ++i) {
        auto b = ui::make<ui::Button>(ui::Rect(gap * double(i + 1) + 88 * double(i), rowY, 88, 50));
        b->setTitle(std::to_string(fixedTimes[i]) + ui::localizedText("S"));
        b->titleLabel().setFont(regular(15));
        b->setTitleColor(ui::Color::white());
        b->layer().setBorderColor(ui::Color::white());
        b->layer().setBorderWidth(0.5);
        b->layer().setCornerRadius(6);
        b->setBackgroundColor(ui::Color::clear());
        // The tag carries the length in seconds, which selectFixedTime reads back, so one handler
        // serves all the buttons.
        b->setTag(fixedTimes[i]);
        b->addTarget(ui::TouchUpInside, [weak](ui::Control& c) {
            if (auto s = weak.lock()) s->selectFixedTime(static_cast<ui::Button&>(c));
        });
        view().addSubview(b);
        fixedTimeBtns.push_back(b);
    }

    const double left = adjustingLabel->frame().x();
    const double firstBottom = fixedTimeBtns.empty() ? rowY : fixedTimeBtns.front()->frame().maxY();
    descLabel = makeLabel(ui::Rect(left, firstBottom + 30, W - 2 * left, 50), 10,
                          "Some system limitations, it is recommended to limit the ringtone to "
                          "within 30 seconds.");
    descLabel->setTextColor(colorFromHex("#969696"));
    descLabel->setNumberOfLines(2);
    view().addSubview(descLabel);

    setRingtoneBtn = ui::make<ui::Button>();
    layoutRingtoneButton();
    setRingtoneBtn->setTitle("Set ringtone");
    setRingtoneBtn->setBackgroundImage(ui::Image::named("bg_download_url"));
    setRingtoneBtn->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto s = weak.lock()) s->setRingtoneAction();
    });
    view().addSubview(setRingtoneBtn);

    const ui::Color faint = ui::Color::white().withAlpha(0.2);
    // Both outer masks start with no width at their end of the waveform; updateSelection widens
    // them up to the cuts.
    leftMaskView = plainView(ui::Rect(wave.x(), wave.y(), 0, wave.height()), faint, 600);
    leftMaskView->layer().setCornerRadius(6);
    leftMaskView->layer().setMaskedCorners(ui::CornerTopLeft | ui::CornerBottomLeft);
    rightMaskView = plainView(ui::Rect(wave.maxX(), wave.y(), 0, wave.height()), faint, 600);
    rightMaskView->layer().setCornerRadius(6);
    rightMaskView->layer().setMaskedCorners(ui::CornerTopRight | ui::CornerBottomRight);
    view().addSubview(leftMaskView);
    view().addSubview(rightMaskView);

    auto pan = [weak](void (VxSetRingtoneController::*action)(ui::PanGestureRecognizer&)) {
        // The recognizers belong to views that the page holds, so they get a weak pointer to it.
        // The call goes through s.get() because shared_ptr has no ->* operator.
        return std::make_shared<ui::PanGestureRecognizer>([weak, action](ui::GestureRecognizer& g) {
            if (auto s = weak.lock()) (s.get()->*action)(static_cast<ui::PanGestureRecognizer&>(g));
        });
    };
    const ui::Rect handle(wave.x(), wave.y(), CUT_BTN_WIDTH, wave.height());
    leftCutBtn = ui::make<VxPartCutBtn>(handle);
    rightCutBtn = ui::make<VxPartCutBtn>(handle);
    leftCutBtn->addGestureRecognizer(pan(&VxSetRingtoneController::leftSlide));
    rightCutBtn->addGestureRecognizer(pan(&VxSetRingtoneController::rightSlide));
    for (auto& h : {leftCutBtn, rightCutBtn}) {
        h->layer().setZPosition(700);
        // Hidden until placeDefaultSelection knows where they belong.
        h->setHidden(true);
        view().addSubview(h);
    }
    selectedMaskView =
        plainView(ui::Rect(wave.x(), wave.y(), 0, wave.height()), ui::Color::clear(), 650);
    selectedMaskView->addGestureRecognizer(pan(&VxSetRingtoneController::selectedMaskMove));
    view().addSubview(selectedMaskView);

    // The selected area runs from one handle's centre to the other's and so overlaps the inner
    // half of each. The handles are brought forward after it, so that they lie on top there and
    // can still be dragged.
    view().bringSubviewToFront(selectedMaskView.get());
    view().bringSubviewToFront(leftCutBtn.get());
    view().bringSubviewToFront(rightCutBtn.get());
    setupCutLine(*leftCutBtn);
    setupCutLine(*rightCutBtn);

    playLineView = plainView(ui::Rect(wave.x(), wave.y(), 1.5, 130), colorFromHex(kLineColor), 0);
    playLineView->setHidden(true);
    // The line travels across the selected area, so it must not catch the drags meant for what
    // lies under it.
    playLineView->setUserInteractionEnabled(false);
    view().addSubview(playLineView);
}

void VxSetRingtoneController::viewDidLayoutSubviews()
{
    VxBaseViewController::viewDidLayoutSubviews();
    layoutRingtoneButton();
}

void VxSetRingtoneController::layoutRingtoneButton()
{
    // Placed from the bottom, so it follows the view's height once the view is laid out.
    const double height = std::floor(view().bounds().height());
    // For a height of 812 the button starts at 648 and ends at 692, which leaves 120 points below
    // it.
    setRingtoneBtn->setFrame(ui::Rect(10, height - 164, std::floor(screenWidth()) - 20, 44));
}

void VxSetRingtoneController::setupCutLine(VxPartCutBtn& handle)
{
    const auto& line = handle.playLineView();
    line->setBackgroundColor(colorFromHex(kLineColor));
    const double width = line->frame().width();
    line->setFrame(
        ui::Rect(handle.bounds().width() / 2 - width / 2, 0, width, waveView->frame().height()));
}

void VxSetRingtoneController::loadData()
{
    // Stands in until placeDefaultSelection knows the real length of the stretch.
    updateCutTimeLabel(30);
    loadWaveform();
}

void VxSetRingtoneController::loadWaveform()
{
    // Without a file selectionPlaced stays false, so playback, dragging and saving remain off.
    if (!fileModel || !fileModel->filePath || fileModel->filePath->empty()) return;
    // The caller's item stays as it is; the page trims its own copy. Measuring and reading a
    // long file takes a while the first time, so both run off the main thread.
    auto copy = fileModel->deepCopy();
    std::weak_ptr<VxSetRingtoneController> weak = self();
    // The page may be closed during the read, so the job holds the copy strongly and the page
    // weakly. Views are touched after the hop back to the main queue.
    fnd::globalQueue().async([weak, copy] {
        VxMediaDuration::initTimeParams(*copy);
        auto summary = media::WaveformSummary::load(*copy->filePath);
        fnd::mainQueue().async([weak, copy, summary = std::move(summary)] {
            auto s = weak.lock();
            // A page that is being dismissed can still be alive, so a successful lock is not
            // enough and closed is checked as well.
            if (!s || s->closed) return;
            // Set ahead of the waveform check, so the total time is shown even when the waveform
            // cannot be read. The early return then leaves selectionPlaced false, and
            // setRingtoneAction answers with the failure hint.
            s->ringtoneModel = copy;
            char text[32];
            std::snprintf(text, sizeof text, "%.01f", copy->endTime.value_or(0));
            s->totalTimeLabel->setText(text + ui::localizedText("S"));
            if (!summary || summary.value()->frames() == 0) {
                fnd::log("ringtone: no waveform" +
                         (summary ? std::string() : ": " + summary.message()));
                return;
            }
            s->waveView->showWaveform(*summary.value());
            s->waveView->setNeedsDisplay();
            fnd::mainQueue().asyncAfter(0.2, [weak] {
                // Checked once more, since the page can be left during the 0.2 seconds.
                auto page = weak.lock();
                if (page && !page->closed) page->placeDefaultSelection();
            });
        });
    });
}

// Points on the waveform per second of audio: 345 points for 60 seconds give 5.75. The result is 0
// while there is no model or its length is not above zero, and the negated comparison also catches
// NaN. Code that divides by it relies on a check for 0 or on selectionPlaced, which is set after
// such a check.
double VxSetRingtoneController::scale() const
{
    if (!ringtoneModel || !waveView || !(ringtoneModel->totalTime > 0)) return 0;
    return waveView->frame().width() / ringtoneModel->totalTime;
}

// A cut lies at the middle of its handle, not at an edge, so a handle at the very start of the
// waveform sticks out by half its width.
double VxSetRingtoneController::leftCutCenter() const
{
    return leftCutBtn->frame().midX();
}

double VxSetRingtoneController::rightCutCenter() const
{
    return rightCutBtn->frame().midX();
}

// Takes the cut positions as centres and neither limits them nor touches the masks or the model.
// Callers keep them inside the waveform and call updateSelection afterwards.
void VxSetRingtoneController::placeHandles(double leftCenter, double rightCenter)
{
    const ui::Rect wave = waveView->frame();
    const double half = CUT_BTN_WIDTH / 2;
    leftCutBtn->applyFrame(ui::Rect(leftCenter - half, wave.y(), CUT_BTN_WIDTH, wave.height()));
    rightCutBtn->applyFrame(ui::Rect(rightCenter - half, wave.y(), CUT_BTN_WIDTH, wave.height()));
    setupCutLine(*leftCutBtn);
    setupCutLine(*rightCutBtn);
}

void VxSetRingtoneController::placeDefaultSelection()
{
    const double k = scale();
    if (k <= 0) return; // a file of length 0 has no stretch to choose
    const double T = ringtoneModel->totalTime;
    // Takes the longest of 30, 20 and 5 seconds that fits, or else the whole file: 45 seconds give
    // 30, 25 give 20, 12 give 5 and 3 give 3.
    const double L = T >= 30 ? 30 : T >= 20 ? 20 : T >= 5 ? 5 : T;
    const double c = waveView->frame().midX();
    // Centred on the waveform: a 60 second file has k = 5.75, so 30 seconds span 172.5 points
    // around 187.5, from 101.25 to 273.75.
    placeHandles(c - L * k / 2, c + L * k / 2);
    // Has to be set before playSelection below, which does nothing without it.
    selectionPlaced = true;
    updateSelection();
    updateCutTimeLabel((rightCutCenter() - leftCutCenter()) / k);
    playLineView->setHidden(false);
    leftCutBtn->setHidden(false);
    rightCutBtn->setHidden(false);
    playSelection();
}

void VxSetRingtoneController::selectFixedTime(ui::Button& button)
{
    stopPlay();
    for (auto& b : fixedTimeBtns)
        b->setBackgroundColor(b.get() == &button ? colorFromHex(kChosenColor) : ui::Color::clear());
    applyFixedTime(double(button.tag()));
    playSelection();
}

// Keeps the left cut and moves the right one; where that would run past the end, the whole stretch
// shifts left. With k = 5.75 and the left cut at 273.75, 30 seconds would end at 446.25, which is
// 86.25 too far, so the cuts become 187.5 and 360.
void VxSetRingtoneController::applyFixedTime(double seconds)
{
    const double k = scale();
    if (!selectionPlaced || k <= 0) return;
    const double minX = waveView->frame().x(), maxX = waveView->frame().maxX();
    double left = leftCutCenter();
    double right = left + seconds * k;
    if (right > maxX) {
        left -= right - maxX;
        right = maxX;
        // A file shorter than the chosen time cannot hold it, so the stretch becomes the whole
        // file. The label is worked out from the cuts: 20 seconds chosen in a 10 second file show
        // as 10.
        left = std::max(left, minX);
    }
    placeHandles(left, right);
    updateSelection();
    updateCutTimeLabel((right - left) / k);
}

// Brings everything that depends on the handles into line with them, and so has to follow any move
// of a handle. It also puts the play line back at the left cut.
void VxSetRingtoneController::updateSelection()
{
    const ui::Rect wave = waveView->frame();
    const double left = leftCutCenter(), right = rightCutCenter();
    leftMaskView->setFrame(ui::Rect(wave.x(), wave.y(), left - wave.x(), wave.height()));
    rightMaskView->setFrame(ui::Rect(right, wave.y(), wave.maxX() - right, wave.height()));
    selectedMaskView->setFrame(ui::Rect(left, wave.y(), right - left, wave.height()));
    playLineView->setFrame(ui::Rect(left, wave.y(), playLineView->frame().width(), wave.height()));
    const double k = scale();
    // A scale above 0 implies that ringtoneModel is set, so this check also covers the writes
    // below.
    if (k <= 0) return;
    // Cuts at 101.25 and 273.75 with k = 5.75 and the waveform at x = 15 become 15 and 45 seconds.
    ringtoneModel->startTime = (left - wave.x()) / k;
    ringtoneModel->endTime = (right - wave.x()) / k;
}

void VxSetRingtoneController::updateCutTimeLabel(double seconds)
{
    cutTimeLabel->setSeconds(seconds);
}

// Plays the stretch from its start, whether or not something is playing already. It does nothing
// on a closed page or before the handles are placed, so callers need not check for that.
void VxSetRingtoneController::playSelection()
{
    if (closed || !selectionPlaced || !audioGraphCtrl) return;
    fnd::NotificationCenter::defaultCenter().post(libraryStopPlayNotification);
    audioGraphCtrl->stop();
    isInterrupt = false;
    currentTimeOfPlay = 0;
    // The play line and the end of the loop follow this clock, not a position reported by the
    // engine.
    startPlayTime = fnd::now();
    if (!audioGraphCtrl->mixPlay(nullptr, {{ringtoneModel}}, false, false, 0))
        fnd::log("ringtone: playback did not start");
    playLineView->setHidden(false);
    // A restart without a halt before it would otherwise leave the old timer ticking beside the
    // new one.
    if (timer) timer->invalidate();
    std::weak_ptr<VxSetRingtoneController> weak = self();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [weak](fnd::Timer& t) {
        auto s = weak.lock();
        if (!s) return t.invalidate();
        s->foTimer();
    });
    // Puts the line at the left cut at once instead of after the first 0.1 seconds.
    timer->fire();
    updateNowPlayingInfo();
}

void VxSetRingtoneController::foTimer()
{
    const double elapsed = currentTimeOfPlay + (fnd::now() - startPlayTime);
    if (ringtoneModel->endTime.value_or(0) <= ringtoneModel->startTime.value_or(0) + elapsed) {
        haltPlayback();
        // Again from the start, unless something stopped the page before this turn.
        std::weak_ptr<VxSetRingtoneController> weak = self();
        // Read after haltPlayback has raised it. If a drag or a close halts playback before the
        // queued call runs, the number moves on, say from 7 to 8, and the restart is dropped.
        const uint64_t run = playRun;
        fnd::mainQueue().async([weak, run] {
            auto s = weak.lock();
            if (s && s->playRun == run) s->playSelection();
        });
        return;
    }
    const double x = leftCutCenter() + elapsed * scale();
    if (std::isfinite(x)) playLineView->setCenter(ui::Point{x, playLineView->center().y});
}

// Can be called repeatedly and after releaseResources, hence the null checks. Raising playRun
// cancels a queued loop restart, which stopping the engine and the timer alone would not do.
void VxSetRingtoneController::haltPlayback()
{
    ++playRun;
    if (audioGraphCtrl) audioGraphCtrl->stop();
    if (playLineView) playLineView->setHidden(true);
    if (timer) {
        timer->invalidate();
        timer.reset();
    }
}

// Also refreshes the now playing info, which the loop turn in foTimer and the play bar hooks leave
// out by calling haltPlayback directly.
void VxSetRingtoneController::stopPlay()
{
    haltPlayback();
    updateNowPlayingInfo();
}

// This and the next three limits keep the stretch between 1 and 30 seconds and inside the
// waveform, measured from the other handle. With the right cut at 273.75 and a scale of 5.75, the
// left one may move between 101.25 and 268.
double VxSetRingtoneController::leftCutMinX() const
{
    return std::max(waveView->frame().x(), rightCutCenter() - 30 * scale());
}

double VxSetRingtoneController::leftCutMaxX() const
{
    return std::min(rightCutCenter() - 1 * scale(), waveView->frame().maxX());
}

double VxSetRingtoneController::rightCutMinX() const
{
    return std::max(leftCutCenter() + 1 * scale(), waveView->frame().x());
}

double VxSetRingtoneController::rightCutMaxX() const
{
    return std::min(leftCutCenter() + 30 * scale(), waveView->frame().maxX());
}

void VxSetRingtoneController::leftSlide(ui::PanGestureRecognizer& pan)
{
    slide(pan, *leftCutBtn, leftCutStartX, leftCutMinX(), leftCutMaxX());
}

void VxSetRingtoneController::rightSlide(ui::PanGestureRecognizer& pan)
{
    slide(pan, *rightCutBtn, rightCutStartX, rightCutMinX(), rightCutMaxX());
}

// Shared by both handles. The limits come in as centres and are turned into left edges, because
// frames are set by their edge. They are stored when the drag begins and used until it ends,
// during which the other handle stays put.
void VxSetRingtoneController::slide(ui::PanGestureRecognizer& pan, VxPartCutBtn& handle,
                                    std::optional<double>& startX, double minCenter,
                                    double maxCenter)
{
    if (!selectionPlaced) return;
    // Measured in the page's view, because the handle itself moves with the finger.
    const double x = pan.locationIn(&view()).x;
    const double half = CUT_BTN_WIDTH / 2;
    switch (pan.state()) {
    case ui::GestureState::Began:
        startX = handle.frame().x();
        dragInitPos = x;
        minX = minCenter - half;
        maxX = maxCenter - half;
        stopPlay();
        break;
    case ui::GestureState::Changed: {
        // Until a drag has begun there is no start position to measure from.
        if (!startX || !dragInitPos || !minX || !maxX) return;
        // In a file shorter than a second the limits can cross, and std::clamp requires that the
        // lower one is not above the upper one.
        const double origin =
            std::clamp(*startX + (x - *dragInitPos), *minX, std::max(*minX, *maxX));
        ui::Rect f = handle.frame();
        handle.applyFrame(ui::Rect(origin, f.y(), f.width(), f.height()));
        setupCutLine(handle);
        updateSelection();
        updateCutTimeLabel((rightCutCenter() - leftCutCenter()) / scale());
        break;
    }
    case ui::GestureState::Ended:
        playSelection();
        break;
    default:
        break;
    }
}

// Moves the whole stretch without changing its length, so the time label needs no update.
void VxSetRingtoneController::selectedMaskMove(ui::PanGestureRecognizer& pan)
{
    if (!selectionPlaced) return;
    const double x = pan.locationIn(&view()).x;
    const double half = CUT_BTN_WIDTH / 2;
    const ui::Rect wave = waveView->frame();
    switch (pan.state()) {
    case ui::GestureState::Began:
        leftCutStartX = leftCutBtn->frame().x();
        rightCutStartX = rightCutBtn->frame().x();
        dragInitPos = x;
        minX = wave.x() - half;
        // Furthest left edge of the left handle at which the right cut still lies on the waveform:
        // with cuts 172.5 points apart, the left centre may go up to 187.5, which puts the right
        // one at 360.
        maxX = wave.maxX() - half - (*rightCutStartX - *leftCutStartX);
        stopPlay();
        break;
    case ui::GestureState::Changed: {
        if (!leftCutStartX || !rightCutStartX || !dragInitPos || !minX || !maxX) return;
        const double left =
            std::clamp(*leftCutStartX + (x - *dragInitPos), *minX, std::max(*minX, *maxX));
        // Taken from the positions at the start of the drag, so rounding cannot add up over many
        // moves.
        const double length = *rightCutStartX - *leftCutStartX;
        placeHandles(left + half, left + length + half);
        updateSelection();
        break;
    }
    default:
        playSelection();
        break;
    }
}

// Goes straight to the menu when the ringtone app can be opened. Otherwise it shows the dialog,
// from which saving leads to the same menu.
void VxSetRingtoneController::setRingtoneAction()
{
    if (!selectionPlaced) {
        // No waveform, no stretch: nothing to render.
        VxCommonHud::showFailedHint(std::string(kSaveFailedHint), nullptr);
        return;
    }
    if (ui::Application::shared().canOpenUrl(kRingtoneAppUrl)) return showConfirmMenu();
    // Built on first use and then shown and hidden. The page owns the dialog, so the callback
    // stored in it holds the page weakly.
    if (!noGarageBandView) {
        const ui::Rect b = view().bounds();
        noGarageBandView = ui::make<VxNoGarageBandView>(ui::Rect(0, 0, b.width(), b.height()));
        std::weak_ptr<VxSetRingtoneController> weak = self();
        noGarageBandView->saveRingtoneFile = [weak] {
            if (auto s = weak.lock()) s->showConfirmMenu();
        };
        view().addSubview(noGarageBandView);
    }
    noGarageBandView->setHidden(false);
}

void VxSetRingtoneController::showConfirmMenu()
{
    // The menu is also built once; it starts hidden and is shown at the end of this method.
    if (!bottomMenu) {
        BtnDataList rows;
        for (auto [name, code] :
             {std::pair{"Help", kHelpCode}, std::pair{"Continue", kContinueCode},
              std::pair{"Cancel", kCancelCode}}) {
            auto row = std::make_shared<BtnData>();
            row->name = name;
            row->code = code;
            rows.push_back(row);
        }
        bottomMenu = ui::make<BottomMenuView>(rows, true);
        bottomMenu->setHidden(true);
        bottomMenu->delegate = std::static_pointer_cast<VxMenuDelegate>(self());
        view().addSubview(bottomMenu);
    }
    bottomMenu->setHidden(false);
}

void VxSetRingtoneController::menuItemSelected(int64_t code, const std::string&)
{
    if (code == kHelpCode)
        openHelp();
    else if (code == kContinueCode)
        saveRingtone();
    // Cancel has no branch of its own: hiding the menu is all it does. For the other rows the menu
    // goes once their action has returned.
    if (bottomMenu) bottomMenu->setHidden(true);
}

void VxSetRingtoneController::openHelp()
{
    const std::string name =
        VxTools::currentLanguage() == "cn" ? "ringtone_cn.pdf" : "ringtone_en.pdf";
    const std::string url = media::fileUrl((fnd::Bundle::main().resourcesPath() / name).string());
    // Makes viewWillAppear start the loop again when the user comes back from the help page;
    // stopPlay leaves the flag alone.
    isInterrupt = true;
    stopPlay();
    auto page = makeTutorialPage(url, "铃声教程");
    if (auto* nav = navigationController(); nav && page) nav->pushViewController(page, true);
}

std::shared_ptr<ui::ViewController>
VxSetRingtoneController::makeTutorialPage(const std::string& url, const std::string& title)
{
    auto page = std::make_shared<VxWebViewController>(url, title);
    page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
    page->isPush = true;
    return page;
}

void VxSetRingtoneController::saveRingtone()
{
    if (!selectionPlaced) {
        VxCommonHud::showFailedHint(std::string(kSaveFailedHint), nullptr);
        return;
    }
    isInterrupt = true;
    stopPlay();
    audioGraphCtrl->stop();
    VxCommonHud::showLoading(std::string());
    // Writes the times from the handles once more, so that the render covers the stretch on
    // screen.
    updateSelection();
    const std::string path =
        (fnd::Paths::documents() / (VxTools::makeTimestampName() + ".m4a")).string();

    // One outcome per render, whatever the engine reports.
    auto settled = std::make_shared<bool>(false);
    std::weak_ptr<VxSetRingtoneController> weak = self();
    // Removes whatever was written to the path and takes the loading sign away before the hint
    // appears.
    auto fail = [path] {
        VxTools::deleteFile(path);
        VxCommonHud::hideLoading();
        VxCommonHud::showFailedHint(std::string(kSaveFailedHint), nullptr);
    };
    audioGraphCtrl->mixSave(
        path, {{ringtoneModel}},
        [weak, path, settled, fail](double progress) {
            // A negative value means failure and exactly 1 means success; values between are
            // ignored. After the first outcome later reports change nothing, so the file is not
            // handed on or deleted twice.
            if (*settled) return;
            if (progress < 0) {
                *settled = true;
                fail();
            } else if (progress == 1) {
                *settled = true;
                if (auto s = weak.lock()) s->finishSave(path);
            }
        },
        false, false);
    // The return of mixSave counts as the end of the render: with no outcome by then it is treated
    // as failed, which also takes the loading sign down.
    if (!*settled) {
        *settled = true;
        fnd::log("ringtone: the render ended without an outcome");
        fail();
    }
}

// Hands the rendered file on a moment later. If the page was closed meanwhile, the export is
// skipped, but the file is still deleted and the loading sign hidden.
void VxSetRingtoneController::finishSave(const std::string& path)
{
    std::weak_ptr<VxSetRingtoneController> weak = self();
    fnd::mainQueue().asyncAfter(0.1, [weak, path] {
        auto s = weak.lock();
        if (s && !s->closed && s->ringtoneModel)
            s->exportRingtoneBand(s->ringtoneModel->title.value_or(""), path);
        VxTools::deleteFile(path);
        VxCommonHud::hideLoading();
        if (s) VxAnalyseTools::eventTrace("ringtone_call_set_ringtone");
    });
}

void VxSetRingtoneController::backAction()
{
    stopPlay();
    // From here on, a pending placement, loop restart or hand-off does nothing.
    closed = true;
    std::weak_ptr<VxSetRingtoneController> weak = self();
    // Nothing may hold the page once the screens above it are gone: the picked copy goes anyway.
    std::optional<std::string> pickedCopy;
    // The model's file is marked for deletion only when it came from the file selector. The path
    // is copied because releaseResources drops the model.
    if (fileModel && fileModel->dataSource == VxDataSource::FileSelector)
        pickedCopy = fileModel->filePath;
    auto whenClosed = [weak, pickedCopy] {
        VxTools::deleteFile(pickedCopy);
        if (auto s = weak.lock()) s->releaseResources();
    };
    fnd::NotificationCenter::defaultCenter().post(showAdViewNotification);
    // Presented: the outermost presenter takes every screen above it away. Pushed: popped.
    ui::ViewController* outer = this;
    // If A presents B and B presents this page, the walk ends at A, whose dismissal takes both
    // away. With no presenter, outer stays this.
    while (auto* p = outer->presentingViewController())
        outer = p;
    if (outer != this) {
        outer->dismiss(true, whenClosed);
    } else if (auto* nav = navigationController()) {
        nav->popViewController(true);
        // The pop takes no completion here, so the clean-up follows at once; the dismissal above
        // runs it as its completion.
        whenClosed();
    } else {
        whenClosed();
    }
}

void VxSetRingtoneController::releaseResources()
{
    closed = true;
    // Has to come before audioGraphCtrl is reset below, because it stops the sound through it.
    haltPlayback();
    fileModel.reset();
    for (auto& b : fixedTimeBtns)
        b->removeFromSuperview();
    fixedTimeBtns.clear();
    // The comma keeps both steps under the if: the view leaves the screen, then the page drops its
    // pointer.
    if (bottomMenu) bottomMenu->removeFromSuperview(), bottomMenu.reset();
    audioGraphCtrl.reset();
    if (noGarageBandView) noGarageBandView->removeFromSuperview(), noGarageBandView.reset();
}
