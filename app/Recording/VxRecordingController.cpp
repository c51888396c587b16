/*
 * Runs a recording page: it takes microphone recordings, shows their time and levels, and plays
 * one background track beside them. A take goes from recordButtonTapped through startRecord to
 * stopTake and handToSavePage, which pushes the save page and releases this page's views;
 * viewWillAppear builds them again. Music arrives by the library notification or the file
 * selector, both ending in takeBgm, and plays under playBgmAction while forTimer moves the slider.
 * audioRecorder, recordFileName and bgmFileModel say whether a take or a track exists. dropBgm
 * must run before releaseViews, which clears the model naming the file.
 */
#include "Recording/VxRecordingController.h"

#include "Common/SystemUtils.h"
#include "Common/UtilityTools.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxMediaDuration.h"
#include "Recording/VxRecordingSaveController.h"
#include "Recording/VxRecordingTools.h"
#include "Recording/VxSimpleRecordView.h"
#include "ScreenBase/Navigator.h"
#include "ScreenBase/NowPlayingInfoCenter.h"
#include "ScreenBase/VxAnalyseTools.h"

#include "foundation/Clock.h"
#include "foundation/Dispatch.h"
#include "foundation/Log.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/controllers/NavigationController.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kStopLibraryPlay = "VxLibraryStopPlayNotification";
constexpr const char* kShowAd = "ShowAdViewNotification";
constexpr double kFadeSeconds = 3;

} // namespace

VxRecordingController::VxRecordingController()
{
    startRecordTime = fnd::now();
    startPlayTime = startRecordTime;
}

VxRecordingController::~VxRecordingController()
{
    // Both timers repeat until invalidated, and their blocks hold the page only weakly, so without
    // this they would go on ticking for nothing. A take still running here was handed to no save
    // page, so its file is deleted with it.
    if (displayLink) displayLink->invalidate();
    if (timer) timer->invalidate();
    if (observing) fnd::NotificationCenter::defaultCenter().removeObserver(appendObserver);
    if (audioRecorder && audioRecorder->isRecording()) {
        audioRecorder->stop();
        audioRecorder->deleteRecording();
    }
}

std::shared_ptr<VxRecordingController> VxRecordingController::self()
{
    // Needs a shared_ptr to own the page already, so it cannot be called from the constructor;
    // shared_from_this would throw there.
    return std::static_pointer_cast<VxRecordingController>(shared_from_this());
}

void VxRecordingController::viewDidLoad()
{
    VxBaseViewController::viewDidLoad();
    setBackButton(nullptr);
    setupViews();
    observeAppendFile();

    prepareAudio();

    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto page = [weak] { return std::static_pointer_cast<VxRecordingController>(weak.lock()); };
    baseShouldShowPlayBar = [] { return VxAudioGraphPlayer::shared().inProgressing; };
    baseAllTracksMaxSecond = [page] {
        auto p = page();
        return p && p->bgmFileModel ? p->bgmFileModel->totalTime : 0.0;
    };
    basePlayAudio = [page] {
        if (auto p = page()) {
            // playBgmAction toggles, so the button is cleared first: with it still selected the
            // call would stop the music instead of starting it.
            p->bgmPlayBtn()->setSelected(false);
            p->playBgmAction();
        }
    };
    baseStopAllPlay = [page] {
        if (auto p = page()) p->stopBgm(true);
    };
    basePlayNextTrack = [page] {
        if (auto p = page()) {
            p->stopBgm(true);
            // There is one track, so next means stopping with the position at its end. The value
            // is only stored here; a later play starts from it.
            if (p->bgmPlaySlider) p->bgmPlaySlider->currentValue = p->bgmPlaySlider->maxValue;
        }
    };
    basePlayPreviousTrack = [page] {
        if (auto p = page()) {
            // stopBgm clears the play button, so the playBgmAction below starts the track again,
            // from the 0 stored in the slider.
            p->stopBgm(true);
            if (p->bgmPlaySlider) p->bgmPlaySlider->currentValue = 0;
            p->playBgmAction();
        }
    };
    basePlayAudioName = [page]() -> std::optional<std::string> {
        auto p = page();
        return p && p->bgmFileModel ? p->bgmFileModel->title : std::nullopt;
    };
}

void VxRecordingController::viewWillAppear(bool animated)
{
    VxBaseViewController::viewWillAppear(animated);
    // releaseViews drops the scroll view, wave view, sliders and menu, but the labels, switches
    // and panels stay as members. The switches therefore keep their settings when setupViews adds
    // them to the new scroll view.
    if (!viewsReleased) return;
    // The page's views went with the last take: build them again, as a fresh load does.
    viewsReleased = false;
    setupViews();
    observeAppendFile();
    prepareAudio();
}

void VxRecordingController::prepareAudio()
{
    recordingSession = &audio::AudioSession::shared();
    // The category is set before the session is made active, and a failure of either skips the
    // permission request. The outcome is only logged, so the page comes up without a microphone
    // too; a failed start is reported later, by startRecord.
    if (recordingSession->setCategory(audio::SessionCategory::PlayAndRecord) &&
        recordingSession->setActive(true))
        recordingSession->requestRecordPermission([](bool allowed) {
            fnd::mainQueue().async([allowed] { fnd::log(allowed ? "allowed" : "用户未允许"); });
        });
    else
        fnd::log("展示一些提示用户的UI");
    startDisplayLink();
}

void VxRecordingController::observeAppendFile()
{
    // Only one token is kept in appendObserver, so a second registration would lose the first and
    // leave it in place after removeObserver; each post would then arrive twice.
    if (observing) return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    appendObserver = fnd::NotificationCenter::defaultCenter().addObserver(
        appendFileNotification, weak, [weak](const fnd::Notification& n) {
            auto p = std::static_pointer_cast<VxRecordingController>(weak.lock());
            const auto* model = std::any_cast<VxFileModelPtr>(&n.object);
            if (!p || !model || !*model) return;
            p->takeBgm(*model);
        });
    observing = true;
}

void VxRecordingController::setupViews()
{
    const double W = screenWidth();
    const double wholeW = std::trunc(W);
    view().setBackgroundColor(colorFromHex("#1F1F1F"));
    contentScrollView = std::make_shared<ui::ScrollView>(view().bounds());
    contentScrollView->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    contentScrollView->showsVerticalScrollIndicator = false;
    contentScrollView->setBackgroundColor(colorFromHex("#1F1F1F"));
    view().addSubview(contentScrollView);
    auto& content = *contentScrollView;

    content.addSubview(timeLabel());
    // The 40-point row at y 10 of a 50-point font: the label gets the height the font needs
    // about the same middle, since labels cut what overflows.
    timeLabel()->setFrame({80, 0, W, 60});

    const double waveWidth = wholeW - 80;
    // Whole-number halving: a width of 375 gives (375 - 90) / 2 = 142, plus 36 makes 178. The wave
    // view then ends at 248, the monitor panel runs from 268 to 332, the settings panel from 392
    // to 637, and the note ends at 693, so the content is 703 high, or 763 when isSE is set.
    const double waveHeight = double((int64_t(wholeW) - 90) / 2 + 36);
    recordingWaveView = ui::make<VxRecordingWaveView>(ui::Rect(40, 50 + 20, waveWidth, waveHeight));
    recordingWaveView->delegate = std::static_pointer_cast<RecordingDelegate>(self());
    content.addSubview(recordingWaveView);

    content.addSubview(monitorView());
    monitorView()->setFrame(
        {20, std::trunc(recordingWaveView->frame().maxY()) + 20, wholeW - 40, 64});
    setupMonitorView();

    content.addSubview(settingTitleLabel());
    settingTitleLabel()->setFrame({20, monitorView()->frame().maxY() + 10, W - 40, 40});
    content.addSubview(settingView());
    settingView()->setFrame({20, settingTitleLabel()->frame().maxY() + 10, W - 40, 245});
    setupBgmSettingViews();

    content.addSubview(alertLabel());
    alertLabel()->setFrame({50, std::trunc(settingView()->frame().maxY()) + 6, wholeW - 100, 50});

    fileSelector = VxFileSelector::init(
        self(), std::static_pointer_cast<VxFileSelectortDelegate>(self()), false);
    const auto& info = SystemUtils::shared().deviceInfo;
    const double extra = info && info->isSE ? 70 : 10;
    content.setContentSize({W, alertLabel()->frame().maxY() + extra});
}

void VxRecordingController::setupMonitorView()
{
    VxRecordingTools::fillMonitorView(*monitorView(), monitorRadioBtn());
}

void VxRecordingController::setupBgmSettingViews()
{
    auto& box = *settingView();
    // settingView outlives releaseViews, so rows of an earlier build may still be in it. The list
    // is copied because removing a view changes the one being walked.
    for (auto v : std::vector<std::shared_ptr<ui::View>>(box.subviews()))
        v->removeFromSuperview();
    const double B = box.frame().width();
    const double R = B - 20; // row width
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto page = [weak] { return std::static_pointer_cast<VxRecordingController>(weak.lock()); };

    importButton = std::make_shared<ui::Button>(ui::Rect(10, 10, 120, 38));
    importButton->setTitle("Import music", ui::StateNormal);
    importButton->setTitle("Import music", ui::StateSelected);
    importButton->setTitleColor(colorFromHex("#FFFFFF"));
    importButton->titleLabel().setFont(ui::Font::named("PingFangSC-Regular", 15));
    importButton->layer().setCornerRadius(6);
    importButton->layer().setBorderWidth(1);
    importButton->layer().setBorderColor(colorFromHex("#FFFFFF"));
    importButton->addTarget(ui::TouchUpInside, [page](ui::Control&) {
        if (auto p = page()) p->importButtonAction();
    });
    box.addSubview(importButton);

    // The play row.
    auto playRow =
        std::make_shared<ui::View>(ui::Rect(10, importButton->frame().maxY() + 10, R, 30));
    box.addSubview(playRow);
    playRow->addSubview(bgmPlayBtn());
    bgmPlayBtn()->setFrame({0, 0, 30, 30});
    playRow->addSubview(bgmPlayTimeLabel());
    bgmPlayTimeLabel()->setFrame({30, 5, 35, 20});
    playRow->addSubview(bgmTotalTimeLabel());
    bgmTotalTimeLabel()->setFrame({R - 35, 5, 35, 20});
    const double sliderX = bgmPlayTimeLabel()->frame().maxX();
    const double sliderW = bgmTotalTimeLabel()->frame().minX() - sliderX;
    bgmPlaySlider = ui::make<VxRecordPageSliderView>(ui::Rect(sliderX, 0, sliderW, 30));
    bgmPlaySlider->sliderValueChange = [page](double value) {
        if (auto p = page()) p->bgmPlayTimeLabel()->setText(VxAESUtils::audioDurationString(value));
    };
    playRow->addSubview(bgmPlaySlider);

    box.addSubview(splitLine());
    splitLine()->setFrame({10, playRow->frame().maxY() + 20, R, 0.2});

    // The volume row.
    auto volumeRow =
        std::make_shared<ui::View>(ui::Rect(10, splitLine()->frame().maxY() + 16, R, 30));
    box.addSubview(volumeRow);
    volumeRow->addSubview(
        VxRecordingTools::makeLabel({0, 0, 60, 30}, 12, ui::TextAlignment::Left, "Music"));
    volumeSlider =
        ui::make<VxRecordPageSliderView>(ui::Rect(std::trunc(sliderX), 0, std::trunc(sliderW), 30));
    volumeSlider->maxValue = 100;
    volumeSlider->updateSliderPosition();
    volumeSlider->currentValue = 100;
    volumeSlider->updateSliderPosition();
    // The slider works in percent and the player in fractions: 35 shows "35%" and sends 0.35.
    // While the play button is not selected nothing is sent; startBgmPlayback reads the slider
    // when the music starts.
    volumeSlider->sliderValueChange = [page](double value) {
        auto p = page();
        if (!p) return;
        char text[32];
        std::snprintf(text, sizeof text, "%.0f%%", value);
        p->volumeLabel()->setText(text);
        if (p->bgmPlayBtn()->isSelected()) VxAudioGraphPlayer::shared().setVolume(value / 100);
    };
    volumeRow->addSubview(volumeSlider);
    volumeRow->addSubview(volumeLabel());
    volumeLabel()->setFrame({R - 30, 5, 40, 20});

    // The two switch rows.
    double y = volumeRow->frame().maxY() + 8;
    for (auto [title, width, radio] : {std::tuple{"Music Cycle", 120.0, cycleRadioBtn()},
                                       std::tuple{"Music FadeinOut", 180.0, fadeRadioBtn()}}) {
        auto row = std::make_shared<ui::View>(ui::Rect(10, y, R, 30));
        row->addSubview(
            VxRecordingTools::makeLabel({0, 0, width, 30}, 12, ui::TextAlignment::Left, title));
        row->addSubview(radio);
        radio->setFrame({R - 51, 3, 46, 24});
        box.addSubview(row);
        y = row->frame().maxY() + 8;
    }
}

void VxRecordingController::startDisplayLink()
{
    // Without this a second call would leave the old timer calling handleDisplayLink beside the
    // new one.
    if (displayLink) displayLink->invalidate();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    displayLink = fnd::Timer::scheduled(1.0 / 6, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        if (auto p = std::static_pointer_cast<VxRecordingController>(weak.lock()))
            p->handleDisplayLink();
    });
}

// Lazily made views.

const std::shared_ptr<ui::Label>& VxRecordingController::timeLabel()
{
    if (!time) time = VxRecordingTools::makeLabel({}, 50, ui::TextAlignment::Left, "00:00:00");
    return time;
}

const std::shared_ptr<ui::View>& VxRecordingController::monitorView()
{
    if (!monitor) monitor = VxRecordingTools::makePanel();
    return monitor;
}

namespace {

// The handler holds the page weakly because the page owns the button; a strong hold would keep
// both alive for good. All three switches share radioAction, which picks out the monitor switch by
// its address.
std::shared_ptr<ui::Button> makeSwitch(std::weak_ptr<ui::ViewController> weak, bool selected)
{
    return VxRecordingTools::makeSwitch(selected, [weak](ui::Button& b) {
        if (auto p = std::static_pointer_cast<VxRecordingController>(weak.lock()))
            p->radioAction(b);
    });
}

} // namespace

const std::shared_ptr<ui::Button>& VxRecordingController::monitorRadioBtn()
{
    if (!monitorRadio) monitorRadio = makeSwitch(weak_from_this(), true);
    return monitorRadio;
}

const std::shared_ptr<ui::Button>& VxRecordingController::cycleRadioBtn()
{
    if (!cycleRadio) cycleRadio = makeSwitch(weak_from_this(), true);
    return cycleRadio;
}

const std::shared_ptr<ui::Button>& VxRecordingController::fadeRadioBtn()
{
    if (!fadeRadio) fadeRadio = makeSwitch(weak_from_this(), false);
    return fadeRadio;
}

const std::shared_ptr<ui::Label>& VxRecordingController::settingTitleLabel()
{
    if (!settingTitle)
        settingTitle = VxRecordingTools::makeLabel({}, 15, ui::TextAlignment::Left, "BGM settings");
    return settingTitle;
}

const std::shared_ptr<ui::View>& VxRecordingController::settingView()
{
    if (!setting) setting = VxRecordingTools::makePanel();
    return setting;
}

const std::shared_ptr<ui::Button>& VxRecordingController::bgmPlayBtn()
{
    if (!playButton)
        playButton = VxRecordingTools::makeImageButton(
            "bgm_play", "bgm_stop", false, [weak = weak_from_this()](ui::Button&) {
                if (auto p = std::static_pointer_cast<VxRecordingController>(weak.lock()))
                    p->playBgmAction();
            });
    return playButton;
}

const std::shared_ptr<ui::Label>& VxRecordingController::bgmPlayTimeLabel()
{
    if (!playTime)
        playTime =
            VxRecordingTools::makeLabel({}, 12, ui::TextAlignment::Center, "00:00", "ffffff");
    return playTime;
}

const std::shared_ptr<ui::Label>& VxRecordingController::bgmTotalTimeLabel()
{
    if (!totalTime)
        totalTime =
            VxRecordingTools::makeLabel({}, 12, ui::TextAlignment::Center, "00:00", "ffffff");
    return totalTime;
}

const std::shared_ptr<ui::View>& VxRecordingController::splitLine()
{
    if (!split) {
        split = std::make_shared<ui::View>(ui::Rect());
        split->setBackgroundColor(colorFromHex("777777"));
    }
    return split;
}

const std::shared_ptr<ui::Label>& VxRecordingController::volumeLabel()
{
    if (!volume)
        volume = VxRecordingTools::makeLabel({}, 12, ui::TextAlignment::Center, "100%", "ffffff");
    return volume;
}

const std::shared_ptr<ui::Label>& VxRecordingController::alertLabel()
{
    if (!alert) {
        alert = VxRecordingTools::makeLabel(
            {}, 10, ui::TextAlignment::Center,
            "Please do not allow other applications to occupy the microphone "
            "channel during recording",
            "777777");
        alert->setNumberOfLines(2);
    }
    return alert;
}

// Takes.

uint64_t VxRecordingController::recordingOptions()
{
    using namespace audio::SessionOption;
    return monitorRadioBtn()->isSelected() ? (MixWithOthers | DefaultToSpeaker) : MixWithOthers;
}

void VxRecordingController::setRecordCategory()
{
    if (!audio::AudioSession::shared().setCategory(audio::SessionCategory::PlayAndRecord,
                                                   recordingOptions()))
        fnd::log("setCategory报错了");
}

void VxRecordingController::recordButtonTapped(ui::Button& button)
{
    // The button has already changed state when it arrives here: selected means a take should
    // begin, cleared that the running one should end. A take that fails to start or ends by itself
    // has to clear playBtn in code.
    if (button.isSelected()) {
        auto& session = audio::AudioSession::shared();
        if (!session.setActive(true) ||
            !session.setCategory(audio::SessionCategory::PlayAndRecord, recordingOptions()))
            fnd::log("展示一些提示用户的UI");
        startRecordTime = fnd::now();
        startRecord();
    } else {
        stopTake();
        handToSavePage();
    }
}

void VxRecordingController::startRecord()
{
    recordFileName = VxTools::makeTimestampName() + ".aac";
    recordingFilePath = UtilityTools::documentsPath() + "/" + *recordFileName;
    VxAnalyseTools::eventTrace("recording_start_record");

    // Puts the page back as if no take had been asked for. Clearing recordFileName matters most:
    // handToSavePage reads a missing name as no take, so a failed start opens no save page. The
    // recorder may not exist yet when this runs, hence the check.
    auto cannotStart = [this] {
        if (audioRecorder) audioRecorder->stop();
        audioRecorder.reset();
        recordingFilePath.reset();
        recordFileName.reset();
        if (recordingWaveView) recordingWaveView->playBtn->setSelected(false);
        fnd::log("录音失败，继续录音");
        VxCommonHud::showTipsHint("The microphone cannot record");
    };
    auto made = audio::Recorder::make(*recordingFilePath, {});
    if (!made) {
        fnd::log("recorder: " + made.message());
        return cannotStart();
    }
    audioRecorder = made.value();
    audioRecorder->delegate = std::static_pointer_cast<audio::RecorderDelegate>(self());
    audioRecorder->prepareToRecord();
    audioRecorder->setMeteringEnabled(true);
    if (!audio::AudioSession::shared().setActive(true)) fnd::log("session active failed");
    for (auto* meter :
         {recordingWaveView->leftWaveView.get(), recordingWaveView->rightWaveView.get()}) {
        meter->volumeGain = 0;
        meter->setNeedsDisplay();
    }
    const bool started = audioRecorder->record();
    fnd::log(std::string("start record result=") + (started ? "true" : "false"));
    if (!started) {
        // The file goes first, because cannotStart lets go of the recorder that deletes it.
        audioRecorder->deleteRecording();
        cannotStart();
    }
}

void VxRecordingController::stopTake()
{
    // Dropping the recorder marks the take as over: handleDisplayLink stops showing levels, and a
    // late error or interruption no longer matches in takeEndedByItself. The file and its name
    // stay for handToSavePage or backAction.
    if (audioRecorder) audioRecorder->stop();
    audioRecorder.reset();
}

void VxRecordingController::handToSavePage()
{
    if (!recordFileName) return; // no take ran
    recordingFilePath = UtilityTools::documentsPath() + "/" + *recordFileName;
    const double seconds = VxAESUtils::audioDurationSeconds(*recordingFilePath, 1.0);
    fnd::log("totalSecond=" + std::to_string(seconds));
    auto take = VxFileModel::make();
    take->filePath = recordingFilePath;
    auto save = std::make_shared<VxRecordingSaveController>();
    save->fileModel = take;
    if (auto* nav = navigationController()) nav->pushViewController(save, true);
    // Order matters here: dropBgm needs bgmFileModel to find the imported file, and releaseViews
    // clears that model together with the take's path and name. With the name gone, a second call
    // of this method returns at its first line.
    dropBgm();
    releaseViews();
}

void VxRecordingController::handleDisplayLink()
{
    if (!audioRecorder || !audioRecorder->isRecording() || !recordingWaveView) return;
    // updateMeters comes first so that both averagePower reads belong to this tick; channel 0
    // feeds the left meter and channel 1 the right.
    audioRecorder->updateMeters();
    timeLabel()->setText(VxSimpleRecordView::recordTimeText(fnd::now() - startRecordTime));
    auto& left = *recordingWaveView->leftWaveView;
    auto& right = *recordingWaveView->rightWaveView;
    left.volumeGain = VxSimpleRecordView::gainOfPower(audioRecorder->averagePower(0));
    right.volumeGain = VxSimpleRecordView::gainOfPower(audioRecorder->averagePower(1));
    left.setNeedsDisplay();
    right.setNeedsDisplay();
}

void VxRecordingController::radioAction(ui::Button& sender)
{
    // The switch is flipped first because setRecordCategory reads it through recordingOptions. The
    // other two need no action here: fade is read when startBgmPlayback runs and cycle when the
    // track ends, so a change of fade during play counts from the next start.
    sender.setSelected(!sender.isSelected());
    if (&sender == monitorRadioBtn().get()) setRecordCategory();
}

void VxRecordingController::takeEndedByItself(audio::Recorder& r, const std::string& hint)
{
    // Only the recorder of the current take may end it; a call from an earlier one is ignored. The
    // reference is not used after stopTake, which gives up the page's hold on that recorder.
    if (audioRecorder.get() != &r) return;
    stopTake();
    if (recordingWaveView) recordingWaveView->playBtn->setSelected(false);
    VxCommonHud::showTipsHint(hint);
    handToSavePage();
}

void VxRecordingController::audioRecorderDidFinishRecording(audio::Recorder&, bool ok)
{
    // Logging is enough here, since recordButtonTapped or takeEndedByItself opens the save page,
    // not this callback.
    fnd::log(std::string("audioRecorderDidFinishRecording flag=") + (ok ? "true" : "false"));
}

void VxRecordingController::audioRecorderEncodeErrorDidOccur(audio::Recorder& r,
                                                             const std::string& error)
{
    fnd::log("audioRecorderEncodeErrorDidOccur flag=" + error);
    takeEndedByItself(r, "The recording stopped: it could not be written");
}

void VxRecordingController::audioRecorderBeginInterruption(audio::Recorder& r)
{
    fnd::log("audioRecorderBeginInterruption");
    takeEndedByItself(r, "The recording stopped: the microphone is gone");
}

void VxRecordingController::audioRecorderEndInterruption(audio::Recorder&, uint64_t options)
{
    // The take does not resume: it was ended and handed over when the interruption began.
    fnd::log("audioRecorderEndInterruption flag=" + std::to_string(options));
}

// Background music.

void VxRecordingController::importButtonAction()
{
    // Built at the first tap and then reused until releaseViews drops it. The codes come back in
    // menuItemSelected; 99 matches no branch there, so Cancel just hides the menu.
    if (!importMenu) {
        BtnDataList rows;
        for (auto [name, code] :
             {std::pair{"Choose from Library", 30}, std::pair{"Extract from album", 32},
              std::pair{"Choose from Files", 34}, std::pair{"Cancel", 99}}) {
            auto row = std::make_shared<BtnData>();
            row->name = name;
            row->code = code;
            rows.push_back(row);
        }
        importMenu = ui::make<BottomMenuView>(rows, true);
        importMenu->setHidden(true);
        importMenu->delegate = std::static_pointer_cast<VxMenuDelegate>(self());
        view().addSubview(importMenu);
    }
    view().bringSubviewToFront(importMenu.get());
    importMenu->setHidden(false);
}

void VxRecordingController::menuItemSelected(int64_t code, const std::string&)
{
    if (code == 30) {
        VxAnalyseTools::eventTrace("recording_menu_choose_library");
        // The picker is given appendFileNotification, and the observer from observeAppendFile
        // turns a post of that name into takeBgm. The file selector answers through fileSelected
        // or multiFileSelected instead.
        auto list =
            navigator::open(route::MediaPicker{MediaPageType::Append, appendFileNotification, {}});
        if (auto* nav = navigationController()) nav->pushViewController(list, true);
    } else if (code == 32 || code == 34) {
        VxAnalyseTools::eventTrace(code == 32 ? "recording_menu_choose_album"
                                              : "recording_menu_choose_files");
        if (fileSelector) fileSelector->presentPicker(code);
    }
    if (importMenu) importMenu->setHidden(true);
}

void VxRecordingController::fileSelected(const VxFileModelPtr& model)
{
    if (model) takeBgm(model);
}

void VxRecordingController::multiFileSelected(const VxFileModelList& models)
{
    // The page holds one track, so only the first model is taken; a list that is empty or starts
    // with null changes nothing.
    if (!models.empty() && models.front()) takeBgm(models.front());
}

void VxRecordingController::dropBgm()
{
    // Only a file that came through the file selector is deleted; a track from another source
    // keeps its file, and the page just lets go of the model.
    if (bgmFileModel && bgmFileModel->dataSource == VxDataSource::FileSelector)
        VxTools::deleteFile(bgmFileModel->filePath);
    bgmFileModel.reset();
}

void VxRecordingController::takeBgm(const VxFileModelPtr& model)
{
    // Without this check, choosing the current track again would let dropBgm delete the very file
    // that is about to be played.
    if (model == bgmFileModel) return;
    if (!bgmPlaySlider) { // the page is not built: nothing would play it
        // The page will not refer to this model, so no later dropBgm would delete its imported
        // file.
        if (model->dataSource == VxDataSource::FileSelector) VxTools::deleteFile(model->filePath);
        return;
    }
    dropBgm();
    bgmFileModel = model;
    loadBgmInfo();
    // Clears the play button left selected by the former track; playBgmAction would otherwise take
    // the call as a request to stop.
    stopBgm(false);
    playBgmAction();
}

void VxRecordingController::loadBgmInfo()
{
    if (!bgmFileModel) return;
    const double d = VxAESUtils::audioDurationSeconds(bgmFileModel->filePath.value_or(""), 1.0);
    bgmFileModel->totalTime = d;
    bgmFileModel->endTime = d;
    bgmPlayTimeLabel()->setText("00:00");
    bgmTotalTimeLabel()->setText(VxAESUtils::audioDurationString(d));
    if (!bgmPlaySlider) return;
    bgmPlaySlider->currentValue = 0;
    // The maximum is the length in seconds, so slider values are seconds too: halfway along a
    // track of 200 seconds currentValue is 100, and play starts at that second. endTime, set
    // above, is what forTimer compares with.
    bgmPlaySlider->maxValue = bgmFileModel->totalTime;
    bgmPlaySlider->updateSliderPosition();
}

void VxRecordingController::playBgmAction()
{
    if (!bgmFileModel) {
        VxCommonHud::showTipsHint(std::string(noMusicHint));
        return;
    }
    if (bgmPlayBtn()->isSelected()) {
        stopBgm(false);
        return;
    }
    // The position is worked out from the clock, not asked of the player: currentTimeOfPlay plus
    // the time since startPlayTime. Starting with the slider at 30, the label stands at 34.5
    // seconds after 4.5 seconds. Both must be set before the first tick, which fire brings on at
    // once.
    startPlayTime = fnd::now();
    bgmPlayBtn()->setSelected(true);
    currentTimeOfPlay = bgmPlaySlider ? bgmPlaySlider->currentValue : 0;
    startBgmPlayback();
    if (timer) timer->invalidate();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    timer = fnd::Timer::scheduled(0.1, fnd::Repeats::Yes, [weak](fnd::Timer&) {
        if (auto p = std::static_pointer_cast<VxRecordingController>(weak.lock())) p->forTimer();
    });
    timer->fire();
    updateNowPlayingInfo();
}

void VxRecordingController::startBgmPlayback()
{
    if (!bgmFileModel) return;
    fnd::NotificationCenter::defaultCenter().post(kStopLibraryPlay);
    auto& item = *bgmFileModel;
    item.posOnTrack = 0;
    item.startTime = 0;
    item.volumeEffectItem->volume = (volumeSlider ? volumeSlider->currentValue : 100) / 100;
    const double fade = fadeRadioBtn()->isSelected() ? kFadeSeconds : 0;
    item.fadeInEffectItem->duration = fade;
    item.fadeOutEffectItem->duration = fade;
    const double from = bgmPlaySlider ? bgmPlaySlider->currentValue : 0;
    auto& player = VxAudioGraphPlayer::shared();
    if (firstPlay) {
        player.playAudio(bgmFileModel, from);
        player.stop();
        firstPlay = false;
    }
    player.playAudio(bgmFileModel, from);
    // The player sets the playback category when it starts (on a later turn); a running take
    // needs the record category back once it has.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    fnd::mainQueue().async([weak] {
        auto p = std::static_pointer_cast<VxRecordingController>(weak.lock());
        if (p && p->audioRecorder && p->audioRecorder->isRecording()) p->setRecordCategory();
    });
}

void VxRecordingController::forTimer()
{
    // stopBgm clears the timer, so a tick that still comes after it is ignored.
    if (!timer || !bgmFileModel) return;
    char text[64];
    // Going through text rounds the position to a tenth: 30 + 4.46 prints as "34.5". The end is
    // tested on the rounded value, so a track of 12.38 seconds counts as ended from about 12.35. A
    // text that does not parse to a finite number skips the tick.
    std::snprintf(text, sizeof text, "%.1f", currentTimeOfPlay + (fnd::now() - startPlayTime));
    char* end = nullptr;
    const double t = std::strtod(text, &end);
    if (end == text || !std::isfinite(t)) return;
    bgmPlayTimeLabel()->setText(VxAESUtils::audioDurationString(t));
    if (bgmPlaySlider) {
        bgmPlaySlider->currentValue = t;
        bgmPlaySlider->updateSliderPosition();
    }
    // Without an endTime the track counts as ended at the first tick.
    if (t >= bgmFileModel->endTime.value_or(0)) bgmPlayReachedEnd();
}

void VxRecordingController::bgmPlayReachedEnd()
{
    // The slider goes back to 0 before startBgmPlayback, which reads its start from it, and the
    // clock restarts to match. When cycling, the timer and the selected button simply carry on;
    // otherwise stopBgm clears both.
    if (bgmPlaySlider) {
        bgmPlaySlider->currentValue = 0;
        bgmPlaySlider->updateSliderPosition();
    }
    bgmPlayTimeLabel()->setText("00:00");
    currentTimeOfPlay = 0;
    startPlayTime = fnd::now();
    if (cycleRadioBtn()->isSelected())
        startBgmPlayback();
    else
        stopBgm(false);
}

void VxRecordingController::stopBgm(bool keepNowPlayingInfo)
{
    // The slider is left alone, so the next play goes on from where this one stopped. The page's
    // own stops pass false and clear the now-playing info; the stop, next and previous handlers
    // set in viewDidLoad pass true and keep it.
    stopSharedPlayers();
    bgmPlayBtn()->setSelected(false);
    if (timer) timer->invalidate();
    timer.reset();
    if (!keepNowPlayingInfo) NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt);
}

void VxRecordingController::releaseViews()
{
    stopBgm(false);
    if (displayLink) displayLink->invalidate();
    displayLink.reset();
    if (observing) fnd::NotificationCenter::defaultCenter().removeObserver(appendObserver);
    // Cleared so that observeAppendFile registers again when the page comes back; left true,
    // library picks would no longer arrive.
    observing = false;
    if (contentScrollView) contentScrollView->removeFromSuperview();
    contentScrollView.reset();
    // The menu sits in the page's view, not in the scroll view, so it has to be taken out on its
    // own.
    if (importMenu) importMenu->removeFromSuperview();
    recordingWaveView.reset();
    bgmFileModel.reset();
    importMenu.reset();
    fileSelector.reset();
    bgmPlaySlider.reset();
    volumeSlider.reset();
    importButton.reset();
    recordingFilePath.reset();
    recordFileName.reset();
    viewsReleased = true;
}

void VxRecordingController::backAction()
{
    // A take still running goes, as the save page's Discard would take it.
    if (audioRecorder) {
        // The recorder is stopped before its file is deleted, so it is no longer writing to it.
        // With audioRecorder empty no take is running and there is no file to remove.
        const auto take = recordingFilePath;
        stopTake();
        VxTools::deleteFile(take);
    }
    VxBaseViewController::backAction();
    dropBgm();
    releaseViews();
    fnd::NotificationCenter::defaultCenter().post(kShowAd);
}
