/*
 * Drives the recording page through a UI test harness, with sound fed by hand instead of a
 * microphone and a test device for output. The fixture presents the page inside a navigation
 * controller on a plain root, so a navigation stack of two means that the save page was pushed,
 * and a presentation stack of one means that the recording screen has closed. Tests tap buttons or
 * post the append notification, feed sound, then run the clock or settle the queue before they
 * look. The recorder's default io, the output bus and the player are shared by the whole process,
 * so the fixture installs its own before the page opens and resets them afterwards. The last test
 * enters from the home screen instead.
 */
#include "Recording/VxRecordingController.h"
#include "Recording/VxRecordingSaveController.h"

#include "Common/UtilityTools.h"
#include "Common/VxTools.h"
#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Engine/VxAudioGraphPlayer.h"
#include "Home/VxEditToolIconView.h"
#include "Home/VxHomeViewController.h"
#include "Home/VxMediaListController.h"

#include "audio/TestDevice.h"
#include "audio/capture/FedCaptureSource.h"
#include "audio/device/OutputBus.h"
#include "audio/nodes/FilePlayerNode.h"
#include "foundation/NotificationCenter.h"
#include "support/LocalizedTexts.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/ui/ControllerHarness.h"

#include "RecordingFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using ui::test::ControllerHarness;

// The three references below are aliases into `takes`, which is why it is declared before them. A
// test that sets `inputOpens` or `outputLimit` changes what the recorder meets at its next start.
struct RecordingPage : ::testing::Test
{
    TempHome home;
    LocalizedTexts localized;
    ControllerHarness h;
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<VxRecordingController> page = std::make_shared<VxRecordingController>();
    recordingtest::FedTakes takes;
    std::shared_ptr<audio::FedCaptureSource>& input = takes.input; // the take's input
    bool& inputOpens = takes.inputOpens;
    size_t& outputLimit = takes.outputLimit;
    std::vector<std::string> posted;
    // Token the observers are registered under. It lives as long as `posted`, which the callbacks
    // write to.
    std::shared_ptr<int> owner = std::make_shared<int>();

    // The device and the recorder io go in before the page is presented, so whatever the page
    // opens finds the test ones. The observers also come first, so posts made while the page opens
    // are counted.
    RecordingPage()
    {
        VxTools::createDirectory();
        audio::OutputBus::shared().useDevice(device);
        audio::Recorder::setDefaultIo(takes.io());
        auto& center = fnd::NotificationCenter::defaultCenter();
        for (const char* name : {"ShowAdViewNotification", "VxLibraryStopPlayNotification"})
            center.addObserver(name, owner,
                               [this, name](const fnd::Notification&) { posted.push_back(name); });
        h.setRoot(root);
        nav = std::make_shared<ui::NavigationController>(page);
        root->present(nav, false);
        h.settle();
    }
    // The player stops and the queue settles while the test device is still installed. Only then
    // are the shared defaults put back, because they outlive this fixture and the next test would
    // inherit them.
    ~RecordingPage() override
    {
        VxAudioGraphPlayer::shared().stop();
        VxCommonHud::hideLoading();
        h.settle();
        audio::Recorder::setDefaultIo({});
        audio::OutputBus::shared().useDevice(nullptr);
    }

    // Needs a take that has opened its input. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    void feedSecond()
    {
        ASSERT_TRUE(input);
        takes.feedSecond();
    }
    // A background item of `seconds` in Documents: a picker's private copy, or a library file.
    VxFileModelPtr music(const std::string& name, double seconds,
                         VxDataSource source = VxDataSource::FileSelector)
    {
        const std::string path = UtilityTools::documentsPath() + "/" + name;
        // Mono at 8000 samples a second, so 2 seconds make 16000 samples, all at the steady level
        // 0.25.
        std::vector<float> pcm(size_t(8000 * seconds), 0.25f);
        EXPECT_TRUE(audiotest::writeSoundFile(path, pcm, 8000, 1));
        auto model = VxFileModel::make();
        model->filePath = path;
        model->title = name;
        model->dataSource = source;
        return model;
    }
    // Takes the route of the media list, which is given this same notification name to post a
    // choice under.
    void choose(const VxFileModelPtr& model)
    {
        fnd::NotificationCenter::defaultCenter().post(VxRecordingController::appendFileNotification,
                                                      model);
        h.runClock(0.05); // the player starts on a later turn
    }
    void tapRecord() { h.tap(*page->recordingWaveView->playBtn); }
    // Returns an empty string when no hint is showing, so a missing hint fails the comparison
    // instead of dereferencing null.
    std::string hint()
    {
        auto hud = VxCommonHud::hintHud();
        return hud ? ui::test::UiHarness::labelText(hud->detailsLabel()) : "";
    }
    size_t count(const std::string& name)
    {
        return size_t(std::count(posted.begin(), posted.end(), name));
    }
    // Goes by extension alone, so the .wav music in the same folder is not counted as a take.
    std::vector<std::string> takesInDocuments()
    {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(UtilityTools::documentsPath()))
            if (e.path().extension() == ".aac") out.push_back(e.path().string());
        return out;
    }
};

TEST_F(RecordingPage, ATakeShowsItsTimeAndLevelsAndGoesToTheSavePage)
{
    EXPECT_EQ(ui::test::UiHarness::labelText(*page->timeLabel()), "00:00:00");
    EXPECT_EQ(page->recordingWaveView->frame().width(), screenWidth() - 80);
    // Both switches are set opposite to how the page opens, with cycling on and fades off. A page
    // rebuilt with its defaults would therefore fail the checks after the pop.
    page->cycleRadioBtn()->setSelected(false); // states survive the rebuild below
    page->fadeRadioBtn()->setSelected(true);

    tapRecord();
    ASSERT_TRUE(page->audioRecorder && page->audioRecorder->isRecording());
    EXPECT_EQ(audio::AudioSession::shared().categoryOptions(), 9u);
    // Remembered before the take stops, to compare with the path the save page is given.
    const std::string take = page->recordingFilePath.value_or("");
    EXPECT_EQ(fs::path(take).parent_path(), fs::path(UtilityTools::documentsPath()));
    EXPECT_EQ(fs::path(take).extension(), ".aac");
    feedSecond();
    // The meters change on a display tick, so fed sound shows only after the clock has run.
    h.runClock(0.4);
    EXPECT_NEAR(page->recordingWaveView->leftWaveView->volumeGain, 100, 2.5);
    EXPECT_EQ(page->recordingWaveView->rightWaveView->volumeGain, 0);
    // Moving the start back stands for a long wait: 3725 s is 3600 + 2 * 60 + 5. The 0.6 s run so
    // far does not reach the next whole second, so the label reads 01:02:05.
    page->startRecordTime -= 3725;
    h.runClock(0.2);
    EXPECT_EQ(ui::test::UiHarness::labelText(*page->timeLabel()), "01:02:05");

    // The same button ends the take. The page then drops its recorder and pushes the save page.
    tapRecord();
    h.settle();
    EXPECT_FALSE(page->audioRecorder);
    ASSERT_TRUE(fs::exists(take));
    auto stack = ControllerHarness::navigationStack(*nav);
    ASSERT_EQ(stack.size(), 2u);
    auto* save = dynamic_cast<VxRecordingSaveController*>(stack.back());
    ASSERT_TRUE(save && save->fileModel);
    const VxFileModel& handed = *save->fileModel;
    EXPECT_EQ(handed.filePath, take);
    // Only the path and the source are handed over. The name, the index and the times must still
    // be unset, because the save page starts from them.
    EXPECT_FALSE(handed.title || handed.index || handed.startTime || handed.posOnTrack);
    EXPECT_EQ(handed.dataSource, VxDataSource::dsImport);
    EXPECT_FALSE(page->contentScrollView); // the page let its views go
    // Going on to the save page is not closing. The ad notification belongs to the close, as the
    // closing test counts.
    EXPECT_EQ(count("ShowAdViewNotification"), 0u);

    // Coming back builds the views again. The take's level, the button state and the music start
    // afresh, while the three switches keep what the user chose.
    nav->popViewController(false);
    h.settle();
    ASSERT_TRUE(page->contentScrollView && page->recordingWaveView);
    EXPECT_EQ(page->recordingWaveView->leftWaveView->volumeGain, 0);
    EXPECT_FALSE(page->recordingWaveView->playBtn->isSelected());
    EXPECT_FALSE(page->bgmFileModel);
    EXPECT_TRUE(page->monitorRadioBtn()->isSelected());
    EXPECT_FALSE(page->cycleRadioBtn()->isSelected());
    EXPECT_TRUE(page->fadeRadioBtn()->isSelected());
    EXPECT_TRUE(page->displayLink && page->displayLink->isValid());
}

TEST_F(RecordingPage, ATakeThatCannotStartReturnsTheButtonAndPushesNothing)
{
    inputOpens = false;
    tapRecord();
    EXPECT_FALSE(page->recordingWaveView->playBtn->isSelected());
    EXPECT_FALSE(page->audioRecorder);
    EXPECT_EQ(hint(), localizedString("The microphone cannot record"));
    // A start that fails must not leave an empty file behind, since nothing would refer to it
    // later.
    EXPECT_TRUE(takesInDocuments().empty());
    // The hint covers the page with a mask that keeps touches off, so the next tap would miss the
    // button until the hint has gone.
    h.runClock(2);
    inputOpens = true;
    tapRecord(); // the next tap starts a take
    EXPECT_TRUE(page->audioRecorder && page->audioRecorder->isRecording());
    EXPECT_EQ(ControllerHarness::navigationStack(*nav).size(), 1u);
}

TEST_F(RecordingPage, ATakeEndedByAFullDiskOrALostInputGoesToTheSavePage)
{
    // Both turns use the same page, so the second also shows that a page which lost one take can
    // record another.
    for (bool fullDisk : {true, false}) {
        SCOPED_TRACE(fullDisk ? "full disk" : "lost input");
        // SIZE_MAX lifts the limit again, so that only the removed input can end the second take.
        outputLimit = fullDisk ? 20000 : SIZE_MAX;
        tapRecord();
        const std::string take = page->recordingFilePath.value_or("");
        // The pushed save page is the sign that the take has ended.
        auto ended = [&] { return ControllerHarness::navigationStack(*nav).size() != 1; };
        if (fullDisk) {
            ASSERT_TRUE(input && page->audioRecorder);
            // The page lets go of its recorder when the take ends, while feedUntil is still using
            // it. This copy keeps it alive.
            const auto recorder = page->audioRecorder;
            EXPECT_TRUE(takes.feedUntil(ended, *recorder));
        } else {
            feedSecond();
            // The loss reaches the page through the main queue, so the test runs the queue until
            // the save page appears.
            input->remove();
            EXPECT_TRUE(runMainQueueUntil(ended));
        }
        h.settle();
        auto stack = ControllerHarness::navigationStack(*nav);
        ASSERT_EQ(stack.size(), 2u);
        auto* save = dynamic_cast<VxRecordingSaveController*>(stack.back());
        ASSERT_TRUE(save);
        EXPECT_EQ(save->fileModel->filePath, take);
        // A take cut short is kept and offered for saving like a finished one.
        EXPECT_TRUE(fs::exists(take));
        EXPECT_EQ(hint(),
                  localizedString(fullDisk ? "The recording stopped: it could not be written"
                                           : "The recording stopped: the microphone is gone"));
        nav->popViewController(false);
        // Lets the hint and its mask go before the next turn taps the button.
        h.runClock(2);
    }
}

TEST_F(RecordingPage, ClosingDuringATakeStopsItAndDeletesItsFile)
{
    tapRecord();
    feedSecond();
    const std::string take = page->recordingFilePath.value_or("");
    ASSERT_TRUE(fs::exists(take));
    // Held here so that the recorder can still be asked about its state once the page is gone.
    auto recorder = page->audioRecorder;
    // The test gives up its own references to the page and to the navigation controller holding
    // it. Whatever still keeps the page alive after the close is then a leak in the page itself.
    std::weak_ptr<VxRecordingController> weak = page;
    page->backAction();
    page.reset();
    nav.reset();
    h.settle();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(fs::exists(take));
    EXPECT_EQ(h.presentationStack().size(), 1u);
    EXPECT_EQ(count("ShowAdViewNotification"), 1u);
    // Gives timers and deferred steps time to fire and release what they captured.
    h.runClock(1);
    EXPECT_TRUE(weak.expired()); // no timer or deferred step holds the page
}

TEST_F(RecordingPage, BackgroundMusicStartsAtOnceAndFollowsTheSwitchesAndTheVolume)
{
    h.tap(*page->bgmPlayBtn()); // nothing chosen
    EXPECT_EQ(hint(), localizedString(VxRecordingController::noMusicHint));
    EXPECT_FALSE(VxAudioGraphPlayer::shared().inProgressing);
    h.runClock(2);

    auto first = music("first.wav", 1);
    choose(first);
    auto& player = VxAudioGraphPlayer::shared();
    EXPECT_EQ(player.fileModel, first);
    EXPECT_TRUE(player.inProgressing);
    EXPECT_TRUE(page->bgmPlayBtn()->isSelected());
    // The slider runs in seconds, and the file lasts 1 s.
    EXPECT_EQ(page->bgmPlaySlider->maxValue, 1);
    EXPECT_EQ(first->volumeEffectItem->volume, 1);
    EXPECT_EQ(first->fadeInEffectItem->duration, 0);
    EXPECT_EQ(first->startTime, 0);
    EXPECT_EQ(count("VxLibraryStopPlayNotification"), 1u);

    // Sets the value and calls the handler, the two parts of a drag. The 35 is shown as a
    // percentage and stored as 0.35, and the node already playing takes it without a restart.
    page->volumeSlider->currentValue = 35;
    page->volumeSlider->sliderValueChange(35);
    EXPECT_EQ(ui::test::UiHarness::labelText(*page->volumeLabel()), "35%");
    EXPECT_DOUBLE_EQ(first->volumeEffectItem->volume, 0.35);
    ASSERT_TRUE(player.nodes.player);
    EXPECT_FLOAT_EQ(player.nodes.player->volume(), 0.35f);

    // With "Music Cycle" on (at first) the end starts again from 0, now with fades.
    h.tap(*page->fadeRadioBtn());
    // With the 0.05 s from choose this makes about 1.1 s on a 1 s file, so the music has wrapped
    // once and stands near 0.1.
    h.runClock(1.05);
    EXPECT_TRUE(page->bgmPlayBtn()->isSelected());
    EXPECT_TRUE(player.inProgressing);
    EXPECT_LT(page->bgmPlaySlider->currentValue, 0.3);
    // The fade switch was tapped during the first pass, and its 3 s are on the item once the
    // second has begun. The value is the setting, even for a file of 1 s.
    EXPECT_EQ(first->fadeInEffectItem->duration, 3);
    EXPECT_EQ(first->fadeOutEffectItem->duration, 3);
    EXPECT_EQ(count("VxLibraryStopPlayNotification"), 2u);
    // Off: the end stops at 0.
    h.tap(*page->cycleRadioBtn());
    // The second pass already stood near 0.1, so another 1.05 s carries it over the end.
    h.runClock(1.05);
    EXPECT_FALSE(page->bgmPlayBtn()->isSelected());
    EXPECT_FALSE(player.inProgressing);
    EXPECT_EQ(page->bgmPlaySlider->currentValue, 0);
    EXPECT_EQ(ui::test::UiHarness::labelText(*page->bgmPlayTimeLabel()), "00:00");
    EXPECT_FALSE(page->timer);
}

TEST_F(RecordingPage, ReplacedOrDroppedCopiesAreDeletedAndLibraryFilesNever)
{
    // The data source decides who owns the file. A FileSelector item is a private copy that the
    // page must delete when it lets go of it, while a dsImport item belongs to the library and
    // must survive.
    auto first = music("first.wav", 2);
    auto library = music("library.wav", 2, VxDataSource::dsImport);
    auto second = music("second.wav", 2);
    choose(first);
    choose(library); // replaces the copy: it goes
    EXPECT_FALSE(fs::exists(*first->filePath));
    EXPECT_EQ(VxAudioGraphPlayer::shared().fileModel, library);
    EXPECT_EQ(page->bgmPlaySlider->currentValue, 0);
    choose(second); // replaces the library's own item: its file stays
    EXPECT_TRUE(fs::exists(*library->filePath));
    // The notification can carry an object of another type. The page has to ignore it and keep the
    // current music.
    fnd::NotificationCenter::defaultCenter().post(VxRecordingController::appendFileNotification,
                                                  std::string("not a model"));
    EXPECT_EQ(page->bgmFileModel, second);
    page->backAction(); // dropped on close
    h.settle();
    EXPECT_FALSE(fs::exists(*second->filePath));
    EXPECT_TRUE(fs::exists(*library->filePath));
}

TEST_F(RecordingPage, MusicStartedDuringATakeLeavesTheTakeRecording)
{
    tapRecord();
    // Three seconds outlast the checks below, so the music is still playing when the take is
    // examined.
    choose(music("bgm.wav", 3));
    ASSERT_TRUE(VxAudioGraphPlayer::shared().inProgressing);
    // A switch to a playback-only session would cut off the input. Starting the music must leave
    // the category and its options as the take set them.
    EXPECT_EQ(audio::AudioSession::shared().category(), audio::SessionCategory::PlayAndRecord);
    EXPECT_EQ(audio::AudioSession::shared().categoryOptions(), 9u);
    feedSecond();
    h.runClock(0.4);
    EXPECT_TRUE(page->audioRecorder->isRecording());
    EXPECT_GT(page->recordingWaveView->leftWaveView->volumeGain, 90);
    // The picture is for looking at by eye. Only the writing is checked, and the file stays in the
    // temporary folder.
    const auto dir = fs::temp_directory_path() / "tembrix-recording-screens";
    fs::create_directories(dir);
    ASSERT_TRUE(h.savePng(dir / "recording-page.png"));
}

TEST_F(RecordingPage, TheSourceMenuHasFourRowsAndCancelOnlyHidesIt)
{
    h.tap(*page->importButton);
    ASSERT_TRUE(page->importMenu);
    EXPECT_FALSE(page->importMenu->isHidden());
    ASSERT_TRUE(page->importMenu->btnItems);
    // Order, titles and codes are compared together, because the page acts on the code: 99 only
    // hides the menu, and 30 opens the library list.
    std::vector<std::pair<std::string, int64_t>> rows;
    for (const auto& b : *page->importMenu->btnItems)
        rows.emplace_back(*b->name, *b->code);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, int64_t>>{{"Choose from Library", 30},
                                                                  {"Extract from album", 32},
                                                                  {"Choose from Files", 34},
                                                                  {"Cancel", 99}}));
    page->menuItemSelected(99, "Cancel");
    EXPECT_TRUE(page->importMenu->isHidden());
    EXPECT_EQ(ControllerHarness::navigationStack(*nav).size(), 1u);
    // The root and the navigation screen: Cancel closed the menu but not the page.
    EXPECT_EQ(h.presentationStack().size(), 2u);

    page->menuItemSelected(30, "Choose from Library");
    h.settle();
    auto stack = ControllerHarness::navigationStack(*nav);
    ASSERT_EQ(stack.size(), 2u);
    auto* list = dynamic_cast<VxMediaListController*>(stack.back());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->pageType, MediaPageType::Append);
    // The chosen file comes back under this name, which is the notification that choose() posts.
    EXPECT_EQ(list->notificationName, VxRecordingController::appendFileNotification);
}

TEST_F(RecordingPage, RemoteCommandsPauseResumeAndRewindTheMusic)
{
    auto item = music("bgm.wav", 5);
    choose(item);
    h.runClock(1);
    // The next-track command goes to the end, 5 s here, and stops there. Cycling is on in this
    // test, yet the jump does not start the music again.
    page->remoteControlReceived(int(ui::RemoteControlEvent::NextTrack));
    EXPECT_FALSE(VxAudioGraphPlayer::shared().inProgressing);
    EXPECT_EQ(page->bgmPlaySlider->currentValue, 5);
    // The previous-track command also starts music that was stopped, and does so on a later turn,
    // hence the short run of the clock.
    page->remoteControlReceived(int(ui::RemoteControlEvent::PreviousTrack));
    h.runClock(0.05);
    EXPECT_TRUE(VxAudioGraphPlayer::shared().inProgressing);
    EXPECT_TRUE(page->bgmPlayBtn()->isSelected());
    EXPECT_LT(page->bgmPlaySlider->currentValue, 0.2);
}

} // namespace

namespace {

// Uses none of the fixture's replacements, since no take or music is started here.
TEST(RecordingStudioEntry, HomeOpensTheRecordingPageFullScreenInItsOwnNavigationScreen)
{
    TempHome home;
    LocalizedTexts localized;
    ControllerHarness h;
    auto homeScreen = std::make_shared<VxHomeViewController>();
    h.setRoot(homeScreen);
    h.settle();
    auto tile = std::find_if(homeScreen->toolViews.begin(), homeScreen->toolViews.end(),
                             [](const auto& t) { return t->title == "录音棚"; });
    // Stops the test before the iterator is dereferenced if the tile is absent.
    ASSERT_NE(tile, homeScreen->toolViews.end());
    h.tap(**tile);
    h.settle();
    auto* nav = h.topAs<ui::NavigationController>();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->modalPresentationStyle, ui::PresentationStyle::FullScreen);
    auto stack = ControllerHarness::navigationStack(*nav);
    ASSERT_EQ(stack.size(), 1u);
    auto* page = dynamic_cast<VxRecordingController*>(stack.front());
    ASSERT_TRUE(page);
    // The page is the only one in its navigation stack, so going back has to dismiss the whole
    // screen and uncover the home screen.
    page->backAction();
    h.settle();
    EXPECT_EQ(h.top(), homeScreen.get());
}

} // namespace
