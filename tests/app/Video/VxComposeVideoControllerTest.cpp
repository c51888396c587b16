/*
 * Checks the page that lays an added sound under a film, from the clip layout and the live preview
 * through the export to leaving the page. The two calculations, clips and start offset, are called
 * directly with tables of cases; the other tests present a real page over a host and act on it by
 * touches or by calling its handlers. They first write media into the Documents folder, then open
 * the page, wait for its player and pull sound from the test device to move time on. Composing
 * runs in real time on workers, so those tests turn the main loop while also stepping the virtual
 * clock. The output bus, cache manager, hint overlays and wall clock are reached through shared or
 * static calls, outside the fixture's own members.
 */
#include "Video/VxComposeVideoController.h"

#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxHorizonSliderView.h"
#include "Engine/VxAudioGraphCtrlWithTimer.h"
#include "Engine/VxMediaDuration.h"
#include "Home/VxMediaListController.h"
#include "Storage/VxCacheManager.h"
#include "Storage/VxFilePathManager.h"
#include "Video/VxComposeVideoExportView.h"

#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "audio/film/Player.h"
#include "audio/nodes/FilePlayerNode.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/media/FakeUser.h"
#include "support/media/FilmFixtures.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/dialogs/ProgressHud.h"
#include "ui/dialogs/ShareSheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using ui::test::ControllerHarness;

namespace {

// Builds an added sound that begins at 0 in its own file and at 0 on the track. The length is
// whatever the caller states in seconds; the file is neither opened nor required to exist here,
// which the clip tests use with made-up paths.
VxFileModelPtr soundModel(const std::string& path, double end)
{
    auto m = VxFileModel::make();
    m->title = fs::path(path).stem().string();
    m->filePath = path;
    m->endTime = end;
    m->startTime = 0;
    m->posOnTrack = 0;
    return m;
}

// The page over a host screen, on the virtual clock, sounding into a test output that the
// test pulls in 10 ms blocks.
struct Page
{
    // Member order matters: the home is built before the user, whose folder lies inside it, and is
    // destroyed last. The page is declared last, so the fixture drops its reference to the page
    // first.
    TempHome home;
    fixtures::FakeUser user{home.path / "user"};
    ControllerHarness ui{ui::DeviceProfile::olderPhone()};
    // Blocks of 441 frames at 44100 Hz last 10 ms, the same step by which run() moves the clock.
    // Nothing is taken from the output until the test pulls, so the sound position depends on the
    // test and not on the speed of the machine.
    std::shared_ptr<audio::TestDevice> device =
        std::make_shared<audio::TestDevice>(audio::TestDevice::Options{
            {44100, 2}, audio::TestDevice::Pull::ByCaller, false, true, 441});
    std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxComposeVideoController> page;

    // The tests write their media into Documents before open() is called, so the folder has to
    // exist as soon as the fixture does.
    Page() { fs::create_directories(VxFilePathManager::documentsDir()); }
    std::string documents(const std::string& name) const
    {
        return VxFilePathManager::documentsDir() + "/" + name;
    }
    // Shows the page and lets the presentation settle. The test device is put on the shared bus
    // first, because the preview starts by itself once the page is up and would otherwise sound
    // into whatever device was set before.
    void open(const std::string& filmPath, std::optional<std::string> title = "Trip")
    {
        audio::OutputBus::shared().useDevice(device);
        ui.setRoot(host);
        ui.settle();
        auto film = VxMediaDuration::makeFromFile(filmPath, "film", VxDataSource::FileSelector);
        // A film that yields no model still gets one, with both paths set and a stated length of 2
        // s, so that the page can be opened on a file that cannot be read.
        if (!film) {
            film = VxFileModel::make();
            film->videoFilePath = filmPath;
            film->filePath = filmPath;
            film->endTime = 2;
        }
        film->title = title;
        page = std::make_shared<VxComposeVideoController>();
        // The model has to be in place before the page is presented, since the page begins its
        // preview from it.
        page->fileModel = film;
        page->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        host->present(page, true);
        ui.settle();
    }
    // `seconds` of output: a block of sound, then the clock and the main loop.
    void run(double seconds)
    {
        // Rounding keeps a product such as 0.29 * 100, which comes out slightly below 29 in
        // floating point, from losing a block. run(0.6) makes 60 turns, or 26460 frames.
        for (int64_t n = std::llround(seconds * 100); n > 0; --n) {
            device->pull(441);
            // The player is looked up again on each turn, because work done on the clock may stop
            // the preview and drop it. Waiting for the picture keeps the film's decoding in step
            // with the pulled sound.
            if (page && page->player) page->player->waitForPicture(5);
            ui.runClock(0.01);
        }
    }
    // Real time for the composition's workers, until the share sheet or a hint shows.
    void waitComposed()
    {
        // At most 6000 turns of 10 ms, about a minute. Running out is silent, so the caller has to
        // check for the sheet or the hint itself. A hint that is already on screen ends the wait
        // at once.
        for (int i = 0; i < 6000 && !ui.shareSheet() &&
                        !(VxCommonHud::hintHud() && VxCommonHud::hintHud()->superview());
             ++i) {
            fnd::RunLoop::main().runUntil([] { return false; }, 0.01);
            ui.runClock(0.01);
        }
    }
    void waitOpened()
    {
        // Ends when the player's status is known, be it ready or failed, or when the page has
        // dropped its player. The limit is 500 turns of 10 ms, 5 s on the virtual clock, and
        // reaching it is not reported.
        for (int i = 0;
             i < 500 && page->player && page->player->status() == audio::Player::Status::Unknown;
             ++i) {
            fnd::RunLoop::main().runUntil([] { return false; }, 0.01);
            ui.runClock(0.01);
        }
    }
};

// A Library item as the archive gives it back after an import: stored without a length.
VxFileModelPtr libraryRecord(const std::string& path)
{
    // The item goes through a real save and load, so the test gets what the archive keeps and not
    // what was set here. The text "00:01" does not come back as an end time: the caller checks
    // that it is 0. Null means that nothing could be loaded.
    auto item = VxFileModel::make("Song", path, "00:01", "1 KB", "", {}, false, false);
    item->index = 1'700'000'000;
    const std::string archive = VxCacheManager::libraryArchivePath();
    VxCacheManager::shared().saveFileModelArray({item}, archive);
    auto items = VxCacheManager::shared().loadFileModels(archive).value_or(VxFileModelList{});
    return items.empty() ? nullptr : items.front();
}

// Seconds since 1970. The default export names carry the same moment in milliseconds,
// 1700000000000.
double fixedWallClock()
{
    return 1'700'000'000.0;
}

} // namespace

TEST(VxComposeVideoControllerTest, ClipsCoverTheFilmAndNeverRunAway)
{
    // A looped 4 s sound under a 10 s film gives clips at 0, 4 and 8, the last one cut to the 2 s
    // that remain. A 25 s sound is cut to 10 with or without looping. Lengths of zero or below
    // must give no clips, since steps of that size would never reach the film's end.
    const struct
    {
        double film, sound;
        bool loop;
        std::vector<std::pair<double, double>> clips; // position, end
    } cases[] = {
        {10, 4, true, {{0, 4}, {4, 4}, {8, 2}}},
        {10, 25, true, {{0, 10}}},
        {10, 25, false, {{0, 10}}},
        {10, 4, false, {{0, 4}}},
        {10, 10, true, {{0, 10}}},
        {10, 0, true, {}},
        {10, 0, false, {}},
        {10, -1, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.film) + "/" + std::to_string(c.sound) + " loop " +
                     std::to_string(c.loop));
        auto sound = soundModel("/nowhere/s.wav", c.sound);
        // A level other than the full one shows that each copy takes over the volume of the added
        // sound.
        sound->volumeEffectItem->volume = 0.4;
        const VxFileModelList clips =
            VxComposeVideoController::makeAudioClips(c.film, sound, c.loop);
        // Stops the test on a wrong count, because the loop below uses the same index into the
        // expected list.
        ASSERT_EQ(clips.size(), c.clips.size());
        for (size_t k = 0; k < clips.size(); ++k) {
            EXPECT_NE(clips[k], sound) << "copies, never the added sound itself";
            // An unset position counts as 0, whereas an unset end turns into -1, which no case
            // expects, and so fails.
            EXPECT_DOUBLE_EQ(clips[k]->posOnTrack.value_or(0), c.clips[k].first);
            EXPECT_DOUBLE_EQ(clips[k]->endTime.value_or(-1), c.clips[k].second);
            EXPECT_EQ(clips[k]->volumeEffectItem->volume, 0.4);
        }
        EXPECT_EQ(sound->endTime, c.sound) << "the added sound is left as it was";
    }
    // 10 s divided by 0.5 s gives exactly 20 clips; the last starts at 9.5 and keeps its full half
    // second, so no empty clip is added at the film's end.
    const VxFileModelList half =
        VxComposeVideoController::makeAudioClips(10, soundModel("/s.wav", 0.5), true);
    ASSERT_EQ(half.size(), 20u);
    EXPECT_DOUBLE_EQ(*half.back()->posOnTrack, 9.5);
    EXPECT_DOUBLE_EQ(*half.back()->endTime, 0.5);
    EXPECT_TRUE(VxComposeVideoController::makeAudioClips(10, nullptr, true).empty());
}

TEST(VxComposeVideoControllerTest, AddedSoundStartsWhereTheFilmTimeFalls)
{
    // With looping, 2.0 on 3.5 gives 2 mod 3 = 2. For a sound shorter than a second, 7.6 holds
    // fifteen lengths of 0.5 and leaves 0.1. Without looping, the film time itself is the start
    // while it lies inside the sound, so 3 on 4 gives 3 and 6 on 4 gives no start. A sound of
    // length 0 gives none either way.
    const struct
    {
        double t, end;
        bool loop;
        std::optional<double> start;
    } cases[] = {
        {7.6, 3.5, true, 1.0}, // whole seconds: 7 mod 3
        {2.0, 3.5, true, 2.0},          {6.0, 4.0, false, std::nullopt}, {3.0, 4.0, false, 3.0},
        {7.6, 0.5, true, 0.1}, // below a second: the remainder in seconds
        {7.6, 0.0, true, std::nullopt}, {0.0, 0.0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.t) + " on " + std::to_string(c.end));
        const auto start = VxComposeVideoController::addedAudioStart(c.t, c.end, c.loop);
        // Both sides must agree on whether there is a start before the expected value is read,
        // since reading an empty optional is undefined.
        ASSERT_EQ(start.has_value(), c.start.has_value());
        if (start) EXPECT_NEAR(*start, *c.start, 1e-9);
    }
}

TEST(VxComposeVideoControllerTest, OpensPlayingAndTheSlidersActAtOnce)
{
    Page p;
    const std::string film = p.documents("film.mp4");
    const std::string sound = p.documents("added.m4a");
    ASSERT_TRUE(fixtures::numberedFilm(film));
    ASSERT_TRUE(fixtures::tone(sound, 1));
    p.open(film);
    auto& page = *p.page;
    EXPECT_EQ(ui::test::UiHarness::labelText(page.playTimeLabel()), "00:00/00:02");
    ASSERT_TRUE(page.player) << "the preview starts by itself";
    EXPECT_TRUE(page.playBtn().isSelected());
    p.waitOpened();
    p.run(0.6);
    // The tolerance allows for the player's start: after 0.6 s of output any position from 0.35 to
    // 0.65 passes. The bar is held to the page's own time more tightly, within 0.05.
    EXPECT_NEAR(page.currentPlayTime, 0.5, 0.15);
    EXPECT_NEAR(page.videoPlayProgressView().currentValue(), page.currentPlayTime, 0.05);
    ASSERT_TRUE(p.ui.savePng(testing::TempDir() + "compose-video-page.png"));

    // Film sound to 0: silent at once, "0%".
    page.sliderValueChanging(page.bgmVolumeSliderView(), 0);
    EXPECT_EQ(page.player->volume(), 0.0f);
    EXPECT_EQ(page.fileModel->volumeEffectItem->volume, 0.0);
    EXPECT_EQ(ui::test::UiHarness::labelText(page.bgmVolumeLabel()), "0%");

    // An added sound joins the running preview; its volume reaches track 0 live.
    page.audioPicked(soundModel(sound, 1));
    EXPECT_TRUE(page.addAudioBtn().isHidden());
    EXPECT_FALSE(page.addedAudioBgView().isHidden());
    EXPECT_EQ(page.audioBgView().frame().height(), 148);
    ASSERT_TRUE(page.audioGraphCtrl->getInProgressing());
    page.sliderValueChanging(page.addedAudioVolumeSliderView(), 0.3);
    // The first track has to exist before it is indexed on the next line.
    ASSERT_FALSE(page.audioGraphCtrl->trackNodes.empty());
    EXPECT_FLOAT_EQ(page.audioGraphCtrl->trackNodes[0][0].player->volume(), 0.3f);
    EXPECT_EQ(ui::test::UiHarness::labelText(page.addedAudioVolumeLabel()), "30%");
    ASSERT_TRUE(p.ui.savePng(testing::TempDir() + "compose-video-page-audio.png"));

    // Deleting the sound keeps the film playing.
    page.deleteAudio();
    EXPECT_FALSE(page.audioGraphCtrl->getInProgressing());
    EXPECT_TRUE(page.playBtn().isSelected());
    EXPECT_EQ(page.audioBgView().frame().height(), 60);
    page.stopPlay();
}

TEST(VxComposeVideoControllerTest, ProgressBarStopsAtTouchDownAndRestartsAtTheRelease)
{
    Page p;
    const std::string film = p.documents("film.mp4");
    ASSERT_TRUE(fixtures::numberedFilm(film));
    p.open(film);
    auto& page = *p.page;
    p.waitOpened();
    auto& bar = page.videoPlayProgressView();
    // The bar's bounds are converted out of its own coordinates, so that the touches land on it
    // wherever the page has placed it.
    const ui::Rect r = bar.convertRectTo(bar.bounds(), nullptr);
    const ui::Point from{r.minX() + 20, r.midY()};
    p.ui.touchDown(from);
    p.ui.touchMove({from.x + 15, from.y});
    p.ui.touchMove({r.midX(), from.y});
    EXPECT_FALSE(page.playBtn().isSelected()) << "stopped while the finger is down";
    // Touching the bar drops the player altogether instead of pausing it; the release creates a
    // new one, which is why waitOpened() is needed a second time below.
    EXPECT_FALSE(page.player);
    p.ui.touchUp({r.midX(), from.y});
    EXPECT_TRUE(page.playBtn().isSelected());
    ASSERT_TRUE(page.player);
    // Read before any output is pulled, so it is the release position itself. The middle of a 2 s
    // film is about 1 s, well above the 0.5 demanded here.
    const double released = page.currentPlayTime;
    EXPECT_GT(released, 0.5);
    p.waitOpened();
    p.run(0.3);
    EXPECT_NEAR(page.currentPlayTime, released + 0.2, 0.2) << "resumed from the release";

    // Stopped first, then a tap on the bar: playing again from the tapped time.
    page.playAction();
    EXPECT_FALSE(page.playBtn().isSelected());
    // A quarter of the bar is about 0.5 s, earlier than the release near the middle, so a smaller
    // time shows that the tap and not the old position decided where playing begins.
    p.ui.tap({r.minX() + r.width() / 4, r.midY()});
    EXPECT_TRUE(page.playBtn().isSelected());
    EXPECT_LT(page.currentPlayTime, released);
    page.stopPlay();
}

TEST(VxComposeVideoControllerTest, DefaultNamesAndAnUnreadableFilm)
{
    fnd::setWallClock(&fixedWallClock);
    {
        Page p;
        // The file has a film's extension but holds only 4000 letters, so there is nothing in it
        // to play.
        std::ofstream(p.documents("bad.mp4")) << std::string(4000, 'x');
        p.open(p.documents("bad.mp4"));
        EXPECT_EQ(p.page->defaultExportName(), "Trip-1700000000000");
        // A missing title and an empty one must both lead to the "Video" prefix; only a title with
        // text in it is used as the prefix.
        p.page->fileModel->title.reset();
        EXPECT_EQ(p.page->defaultExportName(), "Video-1700000000000");
        p.page->fileModel->title = "";
        EXPECT_EQ(p.page->defaultExportName(), "Video-1700000000000");

        // The film cannot be read: the button comes back and a hint says so.
        p.waitOpened();
        // Moves the clock on after the player has settled its status, giving the page time to
        // react with the button and the hint.
        p.ui.runClock(0.3);
        EXPECT_FALSE(p.page->playBtn().isSelected());
        EXPECT_TRUE(VxCommonHud::hintHud());
        // The export dialog opens even for this film, and its name field is filled from the same
        // default name.
        p.page->showExportView();
        ASSERT_TRUE(p.page->composeVideoExportView);
        EXPECT_EQ(p.page->composeVideoExportView->tfFileName().text(), "Video-1700000000000");
    }
    // Done after the inner block, so the page is destroyed while the fixed clock is still in use.
    fnd::setWallClock(nullptr);
}

TEST(VxComposeVideoControllerTest, LeavingDeletesTheCopiesAndTheSoundNeverTheVideo)
{
    Page p;
    const std::string film = p.documents("film.mp4");
    const std::string sound = p.documents("added.m4a");
    const std::string mixed = p.documents("a_1.aac");
    const std::string composed = p.documents("Trip_1.mp4");
    ASSERT_TRUE(fixtures::numberedFilm(film));
    ASSERT_TRUE(fixtures::tone(sound, 1));
    std::ofstream(mixed) << "aac";
    std::ofstream(composed) << "mp4";
    p.open(film);
    auto added = soundModel(sound, 1);
    // The same source that open() gives the film, so both files reach the page as picked through
    // the file selector.
    added->dataSource = VxDataSource::FileSelector;
    p.page->audioPicked(added);
    auto result = VxFileModel::make();
    result->filePath = mixed;
    result->videoFilePath = composed;
    // The result is set by hand instead of composing one. Leaving only has to handle the paths, so
    // a few bytes of text stand in for the mixed sound and the video.
    p.page->exportedFileModel = result;

    // Asking to leave stops the preview before the alert is answered. The first round presses
    // Cancel (取消) and must keep the page and its files; the second presses OK (确定) and really
    // leaves.
    p.page->confirmLeave();
    p.ui.settle();
    EXPECT_FALSE(p.page->playBtn().isSelected());
    ASSERT_TRUE(p.ui.tapAlertButton("取消"));
    p.ui.settle();
    EXPECT_EQ(p.ui.top(), p.page.get());
    EXPECT_FALSE(p.page->playBtn().isSelected()) << "the preview stays stopped";
    EXPECT_TRUE(fs::exists(sound));

    p.page->confirmLeave();
    p.ui.settle();
    ASSERT_TRUE(p.ui.tapAlertButton("确定"));
    p.ui.settle();
    EXPECT_EQ(p.ui.top(), p.host.get());
    EXPECT_FALSE(fs::exists(sound));
    EXPECT_FALSE(fs::exists(film)) << "the film's private copy";
    EXPECT_FALSE(fs::exists(mixed));
    EXPECT_TRUE(fs::exists(composed));
    // The page can still be looked at after it has been dismissed, because the fixture holds its
    // own reference; it must have let go of the film's model.
    EXPECT_FALSE(p.page->fileModel);
}

// Through the dialog: a hostile name, MP4, a looped sound; the share sheet offers the file.
TEST(VxComposeVideoControllerTest, ComposesWhatTheDialogNamesAndSharesIt)
{
    Page p;
    const std::string film = p.documents("film.mp4");
    const std::string sound = p.documents("added.m4a");
    ASSERT_TRUE(fixtures::numberedFilm(film));
    ASSERT_TRUE(fixtures::tone(sound, 0.5));
    p.open(film);
    auto& page = *p.page;
    page.audioPicked(soundModel(sound, 0.5));
    // Looping makes the 0.5 s sound fill the 2 s film with four clips, which the length check at
    // the end relies on.
    page.toggleAudioCycle();
    page.exportAction();
    auto& dialog = *page.composeVideoExportView;
    EXPECT_FALSE(page.playBtn().isSelected());
    dialog.tfFileName().setText("../-y \"a b\" ..");
    p.ui.tap(*dialog.MP4Btn);
    p.ui.tap(dialog.makeFileBtn());
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(page.inputFormat, std::nullopt) << "the composition starts on a later turn";
    // Waits for the share sheet alone. A hint does not end this loop, so a failed composition
    // shows up as a missing sheet after the last turn.
    for (int i = 0; i < 6000 && !p.ui.shareSheet(); ++i) {
        fnd::RunLoop::main().runUntil([] { return false; }, 0.01);
        p.ui.runClock(0.01);
    }
    auto* sheet = p.ui.shareSheet();
    ASSERT_TRUE(sheet) << "no share sheet";
    // The typed text is kept as it is in the title, while the file made from it must lie directly
    // in Documents, with its "../" leading nowhere else.
    EXPECT_EQ(page.inputTitle, "../-y \"a b\" ..");
    EXPECT_EQ(page.inputFormat, "mp4");
    ASSERT_TRUE(page.exportedFileModel && page.exportedFileModel->videoFilePath);
    const fs::path result = *page.exportedFileModel->videoFilePath;
    ASSERT_EQ(sheet->items().size(), 1u);
    EXPECT_EQ(sheet->items()[0].filePath, result.string());
    EXPECT_EQ(result.parent_path(), fs::path(VxFilePathManager::documentsDir()));
    EXPECT_EQ(result.extension(), ".mp4");
    auto info = media::probe(result.string());
    ASSERT_TRUE(info);
    ASSERT_TRUE(info->firstAudio()) << "film sound and the looped sound";
    EXPECT_NEAR(info->audioDuration, 2.0, 0.1);
    // The iterator does not descend, so this looks at the entries directly inside the home folder
    // for one named after the "-y" in the title.
    for (const auto& e : fs::directory_iterator(p.home.path))
        EXPECT_EQ(e.path().filename().string().find("-y"), std::string::npos) << e.path();
}

namespace {

// The amplitude of a tone in the left channel of a file's sound, from 0.5 s to 1 s.
double toneInFile(const std::string& path, double hz)
{
    auto reader = media::AudioFileReader::open(path);
    if (!reader) return -1;
    const int channels = (*reader)->channels();
    std::vector<float> frames(size_t((*reader)->frames() * channels));
    // Cut to the frames really read, as a compressed file may deliver fewer than it announces; the
    // unread rest would otherwise count as silence.
    frames.resize(size_t((*reader)->read(frames.data(), (*reader)->frames()) * channels));
    const auto left = audiotest::channel(frames, channels, 0);
    const double rate = (*reader)->sampleRate();
    return audiotest::amplitude(left, rate, hz, size_t(0.5 * rate), size_t(1.0 * rate));
}

} // namespace

// A 1000 Hz Library sound of 1.5 s at 50 % under a film with its own 440 Hz sound (at 100 %)
// and under a silent film: heard in the preview, and in the result for its length at its level.
TEST(VxComposeVideoControllerTest, ALibrarySoundGoesUnderFilmsWithAndWithoutTheirOwnSound)
{
    // The result's sound lasts as long as the longest part in it: 2 s when the film brings its
    // own, 1.5 s when the added sound is alone.
    const struct
    {
        const char* name;
        double filmSound; // seconds of the film's own sound
        double length;    // of the result's sound
    } cases[] = {{"picture film", 2, 2}, {"silent film", 0, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        const std::string film = p.documents("film.mp4");
        const std::string sound = p.documents("song.wav");
        ASSERT_TRUE(fixtures::numberedFilm(film, c.filmSound));
        ASSERT_TRUE(fixtures::tone(sound, 1.5, 44100, 2, {}, 1000));
        auto record = libraryRecord(sound);
        ASSERT_TRUE(record);
        // Confirms the starting condition: the record knows no length, so the 1.5 s expected in
        // the result has to be found from the sound file.
        EXPECT_EQ(record->endTime.value_or(0), 0);
        p.open(film);
        auto& page = *p.page;
        page.audioPicked(VxMediaListController::makeHandOverCopy(*record));
        EXPECT_TRUE(page.audioGraphCtrl->getInProgressing());
        // Samples are interleaved in stereo, so half their number is the count of frames already
        // captured. Of the 35280 frames pulled next, the check uses 11025 to 33075, from 0.25 s to
        // 0.75 s after the sound was added.
        const size_t heard = p.device->captured().size() / 2;
        p.run(0.8);
        const auto preview = audiotest::channel(p.device->captured(), 2, 0);
        EXPECT_GT(audiotest::amplitude(preview, 44100, 1000, heard + 11025, heard + 33075), 0.02)
            << "the preview plays the sound";
        // Lowered only after the preview has been measured, so the half level concerns the result,
        // where the 1000 Hz tone must have half the amplitude of its source file.
        page.sliderValueChanging(page.addedAudioVolumeSliderView(), 0.5);
        page.stopPlay();
        page.makeFile("Trip", "mp4");
        p.waitComposed();
        ASSERT_TRUE(p.ui.shareSheet()) << "no video offered";
        ASSERT_TRUE(page.exportedFileModel && page.exportedFileModel->videoFilePath);
        const std::string result = *page.exportedFileModel->videoFilePath;
        auto info = media::probe(result);
        ASSERT_TRUE(info && info->firstAudio());
        EXPECT_NEAR(info->audioDuration, c.length, 0.1);
        EXPECT_NEAR(toneInFile(result, 1000), 0.5 * toneInFile(sound, 1000), 0.004);
        // The film's own tone must come through at its full level beside the added one, and be
        // absent when the film was silent.
        EXPECT_NEAR(toneInFile(result, 440), c.filmSound > 0 ? toneInFile(film, 440) : 0, 0.004);
    }
}

// A chosen sound that cannot be measured cannot go under the film: no video is offered.
TEST(VxComposeVideoControllerTest, AChosenSoundThatIsNotInTheResultFailsTheExport)
{
    Page p;
    const std::string film = p.documents("film.mp4");
    ASSERT_TRUE(fixtures::numberedFilm(film));
    p.open(film);
    // This file is never created and its stated length is 0, so neither the model nor the disk can
    // supply a length.
    p.page->audioPicked(soundModel(p.documents("gone.wav"), 0));
    p.page->makeFile("Trip", "mp4");
    p.waitComposed();
    EXPECT_EQ(p.ui.shareSheet(), nullptr);
    EXPECT_FALSE(p.page->exportedFileModel);
    ASSERT_TRUE(VxCommonHud::hintHud());
    // The hint reads "save failed". It is also what ends waitComposed() here, as no share sheet
    // comes.
    EXPECT_EQ(VxCommonHud::hintHud()->detailsLabel().text(), "保存失败");
}

// While composing, the overlay shows the share done and a Cancel. Cancel ends the composition:
// no video offered, no hint, Documents as it was, the preview stopped as the export left it.
TEST(VxComposeVideoControllerTest, CancelWhileComposingLeavesThePageAsItWas)
{
    Page p;
    const std::string film = p.documents("film.mp4");
    const std::string sound = p.documents("added.m4a");
    ASSERT_TRUE(fixtures::numberedFilm(film));
    ASSERT_TRUE(fixtures::tone(sound, 2));
    p.open(film);
    auto& page = *p.page;
    page.audioPicked(soundModel(sound, 2));
    // Sorted, because a directory is listed in no fixed order and the two listings are compared as
    // a whole.
    auto listing = [] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(VxFilePathManager::documentsDir()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = listing();
    page.exportAction();
    p.ui.tap(page.composeVideoExportView->makeFileBtn());

    // Until the overlay shows a share below 100 %: the result cannot have come yet.
    auto shown = [] {
        auto hud = VxCommonHud::loadingHud();
        const std::string text = hud ? hud->label().text() : "";
        // The length test comes first, since back() on an empty string is undefined. "37%" passes,
        // while a bare "%" and both ends of the range do not.
        return text.size() > 1 && text.back() == '%' && text != "0%" && text != "100%";
    };
    // Turns of the main loop and of the clock until `done`, for at most a minute of real time.
    auto waitFor = [&](const std::function<bool()>& done) {
        // The limit uses the steady clock because the workers need real time, which the virtual
        // clock does not measure. Steps of 1 ms make it unlikely that a short-lived share is
        // missed.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            fnd::RunLoop::main().runUntil(done, 0.001);
            p.ui.runClock(0.001);
        }
    };
    // The share sheet also ends the wait, so a composition that finished too early fails at the
    // next line instead of after a full minute.
    waitFor([&] { return shown() || p.ui.shareSheet(); });
    ASSERT_TRUE(shown()) << "no share done on the overlay";
    ui::Button* cancel = VxCommonHud::loadingHud()->actionButton();
    ASSERT_TRUE(cancel) << "no Cancel on the overlay";
    p.ui.tap(*cancel);
    // The overlay must go with the tap itself, before the composition has wound up.
    EXPECT_FALSE(VxCommonHud::loadingHud() && VxCommonHud::loadingHud()->superview());

    // The composition's files go just before it reports its end.
    waitFor([&] { return listing() == before; });
    // Lets the reported end reach the page, so that a late hint or share sheet would be on screen
    // before the checks look for it.
    p.ui.settle();
    // Checked again because waitFor() gives up silently at its limit.
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(p.ui.shareSheet(), nullptr);
    EXPECT_FALSE(VxCommonHud::hintHud() && VxCommonHud::hintHud()->superview());
    EXPECT_FALSE(page.exportedFileModel);
    EXPECT_FALSE(page.playBtn().isSelected());
    EXPECT_EQ(p.ui.top(), &page);
}
