#pragma once

#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/VxMenuDelegate.h"
#include "Model/VxFileModel.h"
#include "Recording/VxRecordPageSliderView.h"
#include "Recording/VxRecordingWaveView.h"
#include "ScreenBase/VxBaseViewController.h"
#include "ScreenBase/VxFileSelector.h"

#include "audio/Recorder.h"
#include "audio/device/AudioSession.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/scroll/ScrollView.h"

#include <memory>
#include <optional>
#include <string>

// The full-screen recording page: records microphone takes into Documents
// (<milliseconds>.aac) with a running time and two level meters, optionally while background
// music plays through the shared single-file player, and hands each take to the save page.
// The home screen presents it as the root of a navigation screen. Main thread only.
class VxRecordingController : public VxBaseViewController,
                              public RecordingDelegate,
                              public VxMenuDelegate,
                              public VxFileSelectortDelegate,
                              public audio::RecorderDelegate
{
public:
    static constexpr const char* appendFileNotification = "RecordingAppendFileNotification";
    static constexpr const char* noMusicHint = "请先选择背景音乐";

    VxRecordingController();
    ~VxRecordingController() override;

    void viewDidLoad() override;
    // Builds the page again when a take released it (coming back from the save page).
    void viewWillAppear(bool animated) override;
    // Closes the page; a take in progress is stopped and its file deleted.
    void backAction() override;

    // Builders.
    virtual void setupViews();
    virtual void setupMonitorView();
    virtual void setupBgmSettingViews();
    virtual void startDisplayLink();

    // Record button, display link, switches.
    void recordButtonTapped(ui::Button& button) override;
    virtual void startRecord();
    virtual void handleDisplayLink();
    virtual void radioAction(ui::Button& sender);

    // Background music.
    virtual void importButtonAction();
    void menuItemSelected(int64_t code, const std::string& title) override;
    void fileSelected(const VxFileModelPtr& model) override;
    void multiFileSelected(const VxFileModelList& models) override;
    // A chosen item replaces the current one and starts at once from 0.
    virtual void takeBgm(const VxFileModelPtr& model);
    virtual void loadBgmInfo();
    virtual void playBgmAction();
    virtual void startBgmPlayback();
    virtual void forTimer();
    virtual void bgmPlayReachedEnd();
    virtual void stopBgm(bool keepNowPlayingInfo);
    // Lets go of the music, deleting the page's private copy.
    void dropBgm();
    // Stops everything the page runs and drops its views; the next appearance rebuilds them.
    virtual void releaseViews();

    // Recorder delegate: a take the recorder ended by itself (a full disk, a lost input) goes
    // to the save page with what was recorded.
    void audioRecorderDidFinishRecording(audio::Recorder&, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(audio::Recorder&, const std::string& error) override;
    void audioRecorderBeginInterruption(audio::Recorder&) override;
    void audioRecorderEndInterruption(audio::Recorder&, uint64_t options) override;

    // Views made on first use and kept for the page's life (their states survive a rebuild).
    const std::shared_ptr<ui::Label>& timeLabel();
    const std::shared_ptr<ui::View>& monitorView();
    const std::shared_ptr<ui::Button>& monitorRadioBtn();
    const std::shared_ptr<ui::Label>& settingTitleLabel();
    const std::shared_ptr<ui::View>& settingView();
    const std::shared_ptr<ui::Button>& bgmPlayBtn();
    const std::shared_ptr<ui::Label>& bgmPlayTimeLabel();
    const std::shared_ptr<ui::Label>& bgmTotalTimeLabel();
    const std::shared_ptr<ui::View>& splitLine();
    const std::shared_ptr<ui::Label>& volumeLabel();
    const std::shared_ptr<ui::Button>& cycleRadioBtn();
    const std::shared_ptr<ui::Button>& fadeRadioBtn();
    const std::shared_ptr<ui::Label>& alertLabel();

    std::shared_ptr<ui::ScrollView> contentScrollView;
    std::shared_ptr<VxRecordingWaveView> recordingWaveView;
    VxFileModelPtr bgmFileModel;
    std::shared_ptr<BottomMenuView> importMenu;
    std::shared_ptr<VxFileSelector> fileSelector;
    std::shared_ptr<VxRecordPageSliderView> bgmPlaySlider;
    std::shared_ptr<VxRecordPageSliderView> volumeSlider;
    std::shared_ptr<ui::Button> importButton;
    double startRecordTime = 0; // app clock
    double startPlayTime = 0;   // app clock
    double currentTimeOfPlay = 0;
    std::shared_ptr<fnd::Timer> timer;
    std::optional<std::string> recordingFilePath;
    std::optional<std::string> recordFileName;
    audio::AudioSession* recordingSession = nullptr;
    std::shared_ptr<audio::Recorder> audioRecorder;
    std::shared_ptr<fnd::Timer> displayLink;
    bool firstPlay = true;

private:
    std::shared_ptr<VxRecordingController> self();
    void stopTake();
    void handToSavePage();
    // A take that ended by itself: what was recorded goes on to the save page.
    void takeEndedByItself(audio::Recorder& r, const std::string& hint);
    // The record category again, with the options of the monitor switch.
    void setRecordCategory();
    uint64_t recordingOptions();
    void observeAppendFile();
    // The record category and permission, then the display link: at every build of the page.
    void prepareAudio();

    bool viewsReleased = false;
    fnd::NotificationCenter::Token appendObserver{};
    bool observing = false;

    std::shared_ptr<ui::Label> time;
    std::shared_ptr<ui::View> monitor;
    std::shared_ptr<ui::Button> monitorRadio;
    std::shared_ptr<ui::Label> settingTitle;
    std::shared_ptr<ui::View> setting;
    std::shared_ptr<ui::Button> playButton;
    std::shared_ptr<ui::Label> playTime;
    std::shared_ptr<ui::Label> totalTime;
    std::shared_ptr<ui::View> split;
    std::shared_ptr<ui::Label> volume;
    std::shared_ptr<ui::Button> cycleRadio;
    std::shared_ptr<ui::Button> fadeRadio;
    std::shared_ptr<ui::Label> alert;
};
