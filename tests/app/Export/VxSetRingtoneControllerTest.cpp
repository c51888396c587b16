/*
 * Runs the ringtone page inside a test harness, from opening a sound to handing a finished project
 * to the share sheet. A test builds a page on a generated staircase sound, waits until a worker
 * has read the waveform and the stretch has been placed, then taps, drags or closes and compares
 * positions in seconds. Before the placement the handles are hidden and nothing can be rendered,
 * so most checks depend on that wait coming first. Time moves in two ways: worker threads need
 * real time, while the page's timers move on when the harness runs its clock. The ringtone-project
 * folders are shared by the whole process and so live in a home of their own.
 */
#include "Export/VxSetRingtoneController.h"

#include "Common/Widgets/BottomMenuView.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Common/Widgets/VxDarkUtils.h"
#include "Common/Widgets/VxListMediaCell.h"
#include "Common/Widgets/VxPartCutBtn.h"
#include "Common/Widgets/VxWavePlotView.h"
#include "Engine/VxAudioGraphCtrl.h"
#include "Export/VxCutTimeLabel.h"
#include "Export/VxNoGarageBandView.h"
#include "Home/VxMediaListController.h"
#include "ScreenBase/VxBandConfigure.h"
#include "Storage/VxCacheManager.h"

#include "audio/TestDevice.h"
#include "foundation/FileManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/RunLoop.h"
#include "media/AudioFileReader.h"
#include "media/MediaProbe.h"
#include "support/AppLinks.h"
#include "support/FakeOpener.h"
#include "support/TempHome.h"
#include "support/audio/SoundFiles.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Button.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"
#include "ui/dialogs/ShareSheet.h"
#include "ui/dialogs/StatusHud.h"
#include "ui/dialogs/WebView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <set>
#include <thread>

using ui::test::ControllerHarness;

namespace {

// Samples per second of the generated sounds. The sounds are mono, so this is also the number of
// floats that make up one second.
constexpr int kRate = 8000;

// The shared ringtone-project folders are made once per process, in the caches of the home in
// use then: a home that lasts the whole program, not one test's.
struct ProgramHome : ::testing::Environment
{
    // Kept until TearDown, because the shared configuration goes on using folders inside it long
    // after SetUp has ended.
    std::unique_ptr<TempHome> home;
    void SetUp() override
    {
        // The order matters: the home has to be in place when the shared configuration is first
        // asked for, since that call makes the folders. Afterwards the home setting and the
        // variable are cleared, so that a test starts without them and sets up its own.
        home = std::make_unique<TempHome>();
        VxBandConfigure::sharedVxBandConfigure();
        fnd::Paths::setHome({});
        unsetenv("TEMBRIX_HOME");
    }
    void TearDown() override { home.reset(); }
};
// Registered while the program's globals are set up, before any test runs. GoogleTest takes
// ownership of the object and deletes it, so nothing here may.
[[maybe_unused]] auto* const programHome = ::testing::AddGlobalTestEnvironment(new ProgramHome);

// A mono sound of `seconds`; each whole second holds its own level (a staircase).
std::string writeStaircase(const std::filesystem::path& path, double seconds)
{
    std::vector<float> samples(size_t(seconds * kRate));
    // The integer division i / kRate gives the whole second. Second 35 has 35 % 10 = 5 and so the
    // level 0.05 * 5 + 0.05 = 0.30, and second 36 has 0.35. The levels run from 0.05 to 0.50 and
    // repeat every ten seconds.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.05f * float((i / kRate) % 10) + 0.05f;
    EXPECT_TRUE(audiotest::writeSoundFile(path.string(), samples, kRate, 1));
    return path.string();
}

// Records the rendered paths on their way to the hand-off.
class RecordingPage : public VxSetRingtoneController
{
public:
    using VxSetRingtoneController::VxSetRingtoneController;
    // The path is noted before the base class gets it, so a test can still ask afterwards whether
    // the file was deleted.
    void finishSave(const std::string& path) override
    {
        rendered.push_back(path);
        VxSetRingtoneController::finishSave(path);
    }
    std::vector<std::string> rendered;
};

// One opened ringtone page with all it needs. Members are destroyed in reverse order, so the home
// is declared first and outlives the harness, the device and the page.
struct Page
{
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>();
    VxFileModelPtr item;
    std::shared_ptr<RecordingPage> page;
    std::shared_ptr<ui::NavigationController> nav;
    // Counts the stop-play notification, which the tests use as the mark of one start of playback.
    // They compare it with an earlier reading, not with zero.
    int playStarts = 0;
    fnd::NotificationCenter::Token token{};

    explicit Page(double seconds, VxDataSource source = VxDataSource::dsImport)
    {
        (void)fnd::FileManager::createDirectories(fnd::Paths::documents());
        std::string path = writeStaircase(fnd::Paths::documents() / "song.wav", seconds);
        item = VxFileModel::make("Song", path, std::nullopt, std::nullopt, std::nullopt, {}, false,
                                 false);
        item->dataSource = source;
        // Marks on the caller's item that differ from the stretches placed in the tests. If the
        // page wrote its own times back into the item, the later checks for 1 and 2 would fail.
        item->startTime = 1;
        item->endTime = 2;
        // The observer holds a bare `this`, so the destructor has to remove it before the page
        // goes away. It is registered before the page is presented, so that even the first start
        // is counted.
        token = fnd::NotificationCenter::defaultCenter().addObserver(
            "VxLibraryStopPlayNotification", [this](const fnd::Notification&) { ++playStarts; });
        ui.setRoot(std::make_shared<ui::ViewController>());
        page = std::make_shared<RecordingPage>(device);
        // The page must have its file before it is presented.
        page->fileModel = item;
        nav = std::make_shared<ui::NavigationController>(page);
        nav->modalPresentationStyle = ui::PresentationStyle::FullScreen;
        ui.top()->present(nav, false);
        ui.settle();
    }
    ~Page() { fnd::NotificationCenter::defaultCenter().removeObserver(token); }

    // The waveform is read on a worker; then the stretch is placed 0.2 s later.
    bool waitPlaced()
    {
        // The deadline is in real time because the worker is. Each round sleeps a little to let
        // the worker get on and then runs the clock, which the 0.2 s delay needs. On a timeout the
        // result is false and the caller's assertion stops the test.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!page->isSelectionPlaced() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ui.runClock(0.05);
        }
        return page->isSelectionPlaced();
    }
    // Points on the screen per second of sound. start() and end() turn a handle's centre back into
    // seconds: the distance from the waveform's left edge divided by this scale.
    double k() const { return page->scale(); }
    double waveX() const { return page->waveView->frame().x(); }
    double start() const { return (page->leftCutCenter() - waveX()) / k(); }
    double end() const { return (page->rightCutCenter() - waveX()) / k(); }
    ui::Point handleCentre(const VxPartCutBtn& h) { return ui.centerOf(h); }
    // Finds a fixed-length button by its tag, which is its length in seconds. An unknown length
    // throws and so fails the test.
    ui::Button& fixedButton(int seconds)
    {
        for (auto& b : page->fixedTimeBtns)
            if (b->tag() == seconds) return *b;
        throw std::runtime_error("no button");
    }
    // The player does not exist until something has been placed, so a missing one counts as not
    // playing.
    bool playing() { return page->audioGraphCtrl && page->audioGraphCtrl->getInProgressing(); }
    // The text of the hint on show. A hint without a superview is not on the screen and reads as
    // empty, even if the object still holds its old text.
    std::string hud()
    {
        auto h = VxCommonHud::hintHud();
        return h && h->superview() ? h->detailsLabel().text() : "";
    }
    // "Set ringtone", then the dialog's "Save ringtone file", then Continue.
    void saveThroughDialog()
    {
        // The assertions in this helper leave only the helper when they fail, and the calling test
        // goes on.
        ui.tap(*page->setRingtoneBtn);
        ui.settle();
        ASSERT_TRUE(page->noGarageBandView && !page->noGarageBandView->isHidden());
        ui.tap(*page->noGarageBandView->saveFileBtn);
        ui.settle();
        ASSERT_TRUE(page->bottomMenu && !page->bottomMenu->isHidden());
        // The menu's answer is delivered directly instead of by a tap. The 0.3 s that follow cover
        // the 0.1 s the page waits before the hand-off.
        page->menuItemSelected(VxSetRingtoneController::kContinueCode, "Continue");
        ui.runClock(0.3);
        ui.settle();
    }
};

} // namespace

TEST(RingtoneMaker, DefaultStretchDependsOnTheFilesLength)
{
    struct Case
    {
        double seconds, start, end;
    };
    // The stretch sits in the middle of the file: 12 s gives 5 s from (12 - 5) / 2 = 3.5, 25 s
    // gives 20 s from 2.5, and 100 s gives 30 s from 35. A 3 s file is taken whole.
    for (const Case c :
         {Case{3, 0, 3}, Case{12, 3.5, 8.5}, Case{25, 2.5, 22.5}, Case{100, 35, 65}}) {
        Page p(c.seconds);
        // Until the stretch is placed the label shows 30 whatever the file's length, and the
        // handles stay hidden.
        EXPECT_NE(p.page->cutTimeLabel->text().find(" 30 "), std::string::npos) << c.seconds;
        EXPECT_TRUE(p.page->leftCutBtn->isHidden());
        ASSERT_TRUE(p.waitPlaced()) << c.seconds;
        EXPECT_NEAR(p.start(), c.start, 0.01) << c.seconds;
        EXPECT_NEAR(p.end(), c.end, 0.01) << c.seconds;
        EXPECT_NEAR(*p.page->ringtoneModel->startTime, c.start, 0.01);
        EXPECT_NEAR(*p.page->ringtoneModel->endTime, c.end, 0.01);
        char label[16];
        // The spaces around the number are part of the search, so " 3 " is not found inside " 30
        // ".
        std::snprintf(label, sizeof label, " %.0f ", c.end - c.start);
        EXPECT_NE(p.page->cutTimeLabel->text().find(label), std::string::npos)
            << p.page->cutTimeLabel->text();
        EXPECT_FALSE(p.page->leftCutBtn->isHidden());
        EXPECT_TRUE(p.playing());
        // The caller's item is only read.
        EXPECT_EQ(p.item->startTime, 1);
        EXPECT_EQ(p.item->endTime, 2);
    }
}

TEST(RingtoneMaker, FixedLengthsStayInsideTheFile)
{
    {
        Page p(25);
        ASSERT_TRUE(p.waitPlaced());
        // A file of 25 s cannot give 30 s, so the stretch becomes the whole file.
        p.ui.tap(p.fixedButton(30));
        EXPECT_NEAR(p.start(), 0, 0.01);
        EXPECT_NEAR(p.end(), 25, 0.01);
        EXPECT_TRUE(p.playing());
    }
    Page p(100);
    ASSERT_TRUE(p.waitPlaced());
    // The left handle is put at 90 s by hand. A stretch of 20 s from there would end at 110 s, so
    // the start has to move back to 80 s.
    const double x90 = p.waveX() + 90 * p.k();
    const ui::Rect f = p.page->leftCutBtn->frame();
    p.page->leftCutBtn->applyFrame(ui::Rect(x90 - f.width() / 2, f.y(), f.width(), f.height()));
    p.ui.tap(p.fixedButton(20));
    EXPECT_NEAR(p.start(), 80, 0.01);
    EXPECT_NEAR(p.end(), 100, 0.01);
    // The chosen length is marked by its background, and the button of another length stays clear.
    EXPECT_EQ(p.fixedButton(20).backgroundColor(), colorFromHex("#292929"));
    EXPECT_EQ(p.fixedButton(5).backgroundColor(), ui::Color::clear());
}

TEST(RingtoneMaker, HandlesKeepTheStretchBetweenOneAndThirtySecondsInsideTheWaveform)
{
    Page p(100);
    ASSERT_TRUE(p.waitPlaced());
    // Placing the stretch has already started playback, so the gesture is measured against this
    // reading.
    const int starts = p.playStarts;
    // Already 30 s long: the left handle does not go further left.
    p.ui.drag(p.handleCentre(*p.page->leftCutBtn),
              p.handleCentre(*p.page->leftCutBtn) + ui::Point{-60, 0});
    EXPECT_NEAR(p.start(), 35, 0.01);
    EXPECT_EQ(p.playStarts, starts + 1) << "one start per gesture";
    // The right handle stops 1 s after the left one.
    p.ui.drag(p.handleCentre(*p.page->rightCutBtn),
              p.handleCentre(*p.page->rightCutBtn) + ui::Point{-300, 0});
    EXPECT_NEAR(p.end(), 36, 0.01);
    EXPECT_NE(p.page->cutTimeLabel->text().find(" 1 "), std::string::npos);
    // Now the left handle (its left part shows beside the right one) may go back as far as
    // 30 s before the right one.
    const ui::Point grip = p.handleCentre(*p.page->leftCutBtn) + ui::Point{-13, 0};
    p.ui.drag(grip, grip + ui::Point{-300, 0});
    EXPECT_NEAR(p.start(), 6, 0.01);

    Page s(12);
    ASSERT_TRUE(s.waitPlaced());
    // With 12 s the 30 s limit is never reached, so the ends of the waveform are what stops the
    // handles, although the pointer goes on to the edges of the window.
    s.ui.drag(s.handleCentre(*s.page->leftCutBtn),
              ui::Point{0, s.handleCentre(*s.page->leftCutBtn).y});
    s.ui.drag(s.handleCentre(*s.page->rightCutBtn),
              ui::Point{s.ui.window().bounds().width(), s.handleCentre(*s.page->rightCutBtn).y});
    EXPECT_NEAR(s.start(), 0, 0.01);
    EXPECT_NEAR(s.end(), 12, 0.01);
}

// Each handle and the stretch itself follow the pointer from its first movement, in a slow
// drag and in one fast move; every drag is undone by the next, clear of the limits.
TEST(RingtoneMaker, HandlesAndTheStretchMoveExactlyAsFarAsThePointer)
{
    Page p(100);
    ASSERT_TRUE(p.waitPlaced());
    p.ui.tap(p.fixedButton(20)); // 35...55 s
    // The distance of a drag in points. The handles first move inward and then back, so the
    // stretch never grows beyond 20 s and no limit takes part in the result.
    const double d = 40;
    // 40 steps of one point each, then the whole distance in a single step. The second would show
    // up any movement lost while a gesture is being recognised.
    for (int steps : {int(d), 1}) {
        SCOPED_TRACE(steps == 1 ? "one fast move" : "point by point");
        struct Move
        {
            // What to drag, how far, and how far the start and the end should follow, all in
            // points. Dragging a handle moves one end, dragging the mask moves both.
            ui::View* grip;
            double dx, startBy, endBy;
        };
        for (auto m :
             {Move{p.page->leftCutBtn.get(), d, d, 0}, Move{p.page->leftCutBtn.get(), -d, -d, 0},
              Move{p.page->rightCutBtn.get(), -d, 0, -d}, Move{p.page->rightCutBtn.get(), d, 0, d},
              Move{p.page->selectedMaskView.get(), d, d, d},
              Move{p.page->selectedMaskView.get(), -d, -d, -d}}) {
            const double start = p.start(), end = p.end();
            const ui::Point from = p.ui.centerOf(*m.grip);
            p.ui.drag(from, from + ui::Point{m.dx, 0}, steps);
            // Points divided by the scale give seconds. The tolerance leaves room for rounding
            // alone, so even a small lag behind the pointer fails.
            EXPECT_NEAR(p.start() - start, m.startBy / p.k(), 1e-9) << m.dx;
            EXPECT_NEAR(p.end() - end, m.endBy / p.k(), 1e-9) << m.dx;
        }
    }
}

TEST(RingtoneMaker, MovedStretchStopsAtEitherEndWithItsLength)
{
    Page p(100);
    ASSERT_TRUE(p.waitPlaced());
    // Worked out anew at each use, because the mask has moved since the last drag.
    auto middle = [&] { return p.ui.centerOf(*p.page->selectedMaskView); };
    // The 30 s stretch starts at 35 s. Pushed beyond the right end it stops at 70 to 100 s, and
    // pushed back beyond the left end at 0 to 30 s. It keeps its length instead of being squeezed.
    p.ui.drag(middle(), middle() + ui::Point{400, 0});
    EXPECT_NEAR(p.start(), 70, 0.01);
    EXPECT_NEAR(p.end(), 100, 0.01);
    p.ui.drag(middle(), middle() - ui::Point{400, 0});
    EXPECT_NEAR(p.start(), 0, 0.01);
    EXPECT_NEAR(p.end(), 30, 0.01);
    EXPECT_NEAR(*p.page->ringtoneModel->endTime, 30, 0.01);
    EXPECT_TRUE(p.playing());
}

TEST(RingtoneMaker, PlaysTheStretchInALoopWithAMovingLine)
{
    Page p(12);
    ASSERT_TRUE(p.waitPlaced());
    const int starts = p.playStarts;
    // The stretch runs from 3.5 to 8.5 s, so after about 2 s the line should be two seconds' worth
    // of points past the left handle. The tolerance allows a tenth of a second and one point.
    p.ui.runClock(2.05);
    EXPECT_NEAR(p.page->playLineView->center().x, p.page->leftCutCenter() + 2 * p.k(),
                0.1 * p.k() + 1);
    EXPECT_FALSE(p.page->playLineView->isHidden());
    // 2.05 + 3.1 = 5.15 s is just past the 5 s stretch, so exactly one restart is due. Another 5.1
    // s bring the total to 10.25 s and the second restart.
    p.ui.runClock(3.1);
    EXPECT_EQ(p.playStarts, starts + 1) << "restarted at the end of the 5 s stretch";
    EXPECT_TRUE(p.playing());
    p.ui.runClock(5.1);
    EXPECT_EQ(p.playStarts, starts + 2);

    // Covered: stopped; back: again from the stretch's start.
    p.nav->pushViewController(std::make_shared<ui::ViewController>(), false);
    p.ui.settle();
    EXPECT_FALSE(p.playing());
    EXPECT_TRUE(p.page->playLineView->isHidden());
    // Long enough for two more rounds of the loop, none of which may start while the page is
    // covered.
    p.ui.runClock(10);
    EXPECT_EQ(p.playStarts, starts + 2);
    p.nav->popViewController(false);
    p.ui.settle();
    EXPECT_TRUE(p.playing());
    EXPECT_EQ(p.playStarts, starts + 3);
    EXPECT_NEAR(p.page->playLineView->center().x, p.page->leftCutCenter(), 1);
}

TEST(RingtoneMaker, HelpStopsAndPushesTheTutorial)
{
    Page p(12);
    ASSERT_TRUE(p.waitPlaced());
    // The menu is opened first so that there is one to hide. The answer is then given directly, as
    // in saveThroughDialog().
    p.page->showConfirmMenu();
    p.page->menuItemSelected(VxSetRingtoneController::kHelpCode, "Help");
    p.ui.settle();
    EXPECT_FALSE(p.playing());
    EXPECT_TRUE(p.page->bottomMenu->isHidden());
    auto stack = ControllerHarness::navigationStack(*p.nav);
    ASSERT_EQ(stack.size(), 2u);
    auto* web = p.ui.find<ui::WebView>(&stack[1]->view());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->url().rfind("file://", 0), 0u);
    EXPECT_NE(web->url().find("ringtone_"), std::string::npos);
    EXPECT_TRUE(web->openButton().isEnabled()) << web->url();
}

TEST(RingtoneMaker, HandOffRendersTheStretchIntoARingtoneProject)
{
    Page p(100);
    ASSERT_TRUE(p.waitPlaced());
    // The project is named after the item's title and lies in the shared folder of the program's
    // home, not in this test's home.
    const std::string bandPath =
        VxBandConfigure::sharedVxBandConfigure()->bandfolderDirectory() + "/Song.band";
    // The second round meets the project left by the first and must hand over the same path again,
    // without a hint of failure.
    for (int round = 0; round < 2; ++round) {
        p.saveThroughDialog();
        auto* sheet = p.ui.shareSheet();
        ASSERT_NE(sheet, nullptr) << round;
        ASSERT_EQ(sheet->items().size(), 1u);
        EXPECT_EQ(sheet->items()[0].filePath, bandPath);
        for (const char* gone : {ui::activity::copyToPasteboard, ui::activity::mail,
                                 ui::activity::airDrop, ui::activity::print})
            EXPECT_NE(std::find(sheet->excludedActivityTypes.begin(),
                                sheet->excludedActivityTypes.end(), gone),
                      sheet->excludedActivityTypes.end());
        EXPECT_EQ(p.hud(), "");
        // The sheet has to be finished with before the next round opens another.
        sheet->perform("");
        p.ui.settle();
    }
    ASSERT_EQ(p.page->rendered.size(), 2u);
    // Every save renders to a name of its own, and both renders are gone once they have been
    // handed off.
    EXPECT_NE(p.page->rendered[0], p.page->rendered[1]);
    for (const auto& r : p.page->rendered)
        EXPECT_FALSE(fnd::FileManager::exists(r)) << r;

    const std::string aiff = bandPath + "/Media/ringtone.aiff";
    auto info = media::probe(aiff);
    ASSERT_TRUE(info);
    ASSERT_NE(info->firstAudio(), nullptr);
    // The source is mono at 8000 samples a second, so these values show that the sound was
    // converted for the project.
    EXPECT_EQ(info->firstAudio()->codecName, "pcm_s16be");
    EXPECT_EQ(info->firstAudio()->sampleRate, 44100);
    EXPECT_EQ(info->firstAudio()->channels, 2);
    EXPECT_NEAR(info->audioDuration, 30, 0.05);
    // 35 s to 65 s of the staircase: level 0.30 for one second, then 0.35.
    auto reader = media::AudioFileReader::open(aiff);
    ASSERT_TRUE(reader);
    // Two seconds of two channels, interleaved: the left sample of frame i lies at index 2 * i.
    std::vector<float> frames(size_t(2 * 44100 * 2));
    ASSERT_EQ((*reader)->read(frames.data(), 2 * 44100), 2 * 44100);
    // Frame 22050 is half a second in, well within second 35 of the source, whose level is 0.30.
    EXPECT_NEAR(frames[2 * 22050], 0.30, 0.02);
    int64_t step = -1;
    // 0.325 lies halfway between the levels 0.30 and 0.35, so the first sample above it marks the
    // change from second 35 to 36. It must come 1 s in, to within 5 ms, which shows that the
    // render begins at exactly 35 s. If no such sample is found, `step` stays -1 and the check
    // fails.
    for (int64_t i = 0; i < 2 * 44100 && step < 0; ++i)
        if (frames[size_t(2 * i)] > 0.325f) step = i;
    EXPECT_NEAR(double(step) / 44100, 1.0, 0.005);
    // The caller's item is unchanged.
    EXPECT_EQ(p.item->startTime, 1);
    EXPECT_EQ(p.item->endTime, 2);
}

TEST(RingtoneMaker, FailedRenderOrUnplacedStretchShowsTheHintAndKeepsThePage)
{
    {
        Page p(12);
        ASSERT_TRUE(p.waitPlaced());
        // The waveform has been read and the stretch placed by now, so it is the render itself
        // that misses the file. finishSave() must then not be reached.
        std::filesystem::remove(*p.item->filePath);
        p.saveThroughDialog();
        EXPECT_EQ(p.hud(), VxSetRingtoneController::kSaveFailedHint);
        EXPECT_EQ(p.ui.top(), p.nav.get());
        EXPECT_FALSE(VxCommonHud::loadingHud() && VxCommonHud::loadingHud()->superview());
        EXPECT_TRUE(p.page->rendered.empty());
    }
    // An empty file and one that is no sound: the handles never show and nothing is rendered.
    for (const std::string bytes : {std::string(), std::string("not a sound")}) {
        // This first page is there for its home and harness. It is closed, the sound file is
        // overwritten, and a second page is opened on the same item.
        Page p(12);
        p.page->backAction();
        p.ui.settle();
        std::ofstream(*p.item->filePath, std::ios::binary | std::ios::trunc) << bytes;
        auto page = std::make_shared<RecordingPage>(p.device);
        page->fileModel = p.item;
        p.page = page;
        p.ui.top()->present(std::make_shared<ui::NavigationController>(page), false);
        p.ui.settle();
        // Well beyond the 0.2 s after which a stretch would have been placed.
        p.ui.runClock(1);
        EXPECT_FALSE(page->isSelectionPlaced());
        EXPECT_TRUE(page->leftCutBtn->isHidden());
        // Without a placed stretch the button shows the hint straight away, and the dialog is not
        // even created.
        p.ui.tap(*page->setRingtoneBtn);
        EXPECT_EQ(p.hud(), VxSetRingtoneController::kSaveFailedHint);
        EXPECT_EQ(page->noGarageBandView, nullptr);
        // Continue is also sent directly, past the dialog, to show that the refusal does not rest
        // on the button alone.
        page->menuItemSelected(VxSetRingtoneController::kContinueCode, "Continue");
        p.ui.runClock(0.3);
        EXPECT_TRUE(page->rendered.empty());
        for (auto& entry : std::filesystem::directory_iterator(fnd::Paths::documents()))
            EXPECT_NE(entry.path().extension(), ".m4a");
    }
}

TEST(RingtoneMaker, DialogCancelOnlyHidesAndInstallOpensTheStorePage)
{
    Page p(12);
    ASSERT_TRUE(p.waitPlaced());
    p.ui.tap(*p.page->setRingtoneBtn);
    // The reference is used through the rest of the test, so the page has to keep this one dialog
    // and show it again instead of making a new one.
    auto& dialog = *p.page->noGarageBandView;
    EXPECT_FALSE(dialog.isHidden());
    EXPECT_EQ(dialog.bgDialog->frame().height(), 425);
    const double start = p.start(), end = p.end();
    p.ui.tap(*dialog.cancelBtn);
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_TRUE(p.page->bottomMenu == nullptr);
    EXPECT_EQ(p.start(), start);
    EXPECT_EQ(p.end(), end);
    EXPECT_TRUE(p.playing());

    writeAppLinks(R"({"ringtoneAppPage": "https://store.test/ringtone"})");
    bool opens = false;
    std::vector<std::vector<std::string>> runs;
    // Stands in for starting a program: it notes the command and answers with `opens`, first as a
    // failure and later as a success.
    ui::Application::shared().setLauncher([&](const std::vector<std::string>& argv) {
        runs.push_back(argv);
        return opens;
    });
    p.ui.tap(*p.page->setRingtoneBtn);
    p.ui.tap(*dialog.installBtn);
    p.ui.runClock(0.1); // the opener's answer comes on a later turn
    // A failed start leaves the dialog open with the hint, a successful one closes it.
    EXPECT_FALSE(dialog.isHidden());
    EXPECT_EQ(p.hud(), "无法安装库乐队");
    p.ui.runClock(2);
    opens = true;
    p.ui.tap(*dialog.installBtn);
    EXPECT_TRUE(dialog.isHidden());
    // The failed and the successful attempt both ran the same command, so two equal entries are
    // expected.
    EXPECT_EQ(runs, (std::vector<std::vector<std::string>>(
                        2, {"xdg-open", "https://store.test/ringtone"})));
    // The opener starts but fails: the dialog comes back with the hint.
    {
        // Back to real launching, which now finds the fake opener. Its start succeeds and its exit
        // code 1 comes later, from another process, hence the wait in real time.
        ui::Application::shared().setLauncher({});
        FakeOpener failing(fnd::Paths::home() / "bin", "exit 1");
        p.ui.tap(*p.page->setRingtoneBtn);
        p.ui.tap(*dialog.installBtn);
        EXPECT_TRUE(fnd::RunLoop::main().runUntil([&] { return p.hud() == "无法安装库乐队"; }, 60));
        EXPECT_FALSE(dialog.isHidden());
        p.ui.runClock(2);
        ui::Application::shared().setLauncher([&](const std::vector<std::string>& argv) {
            runs.push_back(argv);
            return opens;
        });
    }
    // No address configured: nothing to open.
    writeAppLinks("{}");
    p.ui.tap(*p.page->setRingtoneBtn);
    p.ui.tap(*dialog.installBtn);
    EXPECT_FALSE(dialog.isHidden());
    EXPECT_EQ(p.hud(), "无法安装库乐队");
    EXPECT_EQ(runs.size(), 2u);
    // The launcher holds references to locals of this test and has to go before they do.
    ui::Application::shared().setLauncher({});
}

TEST(RingtoneMaker, ClosingDeletesOnlyAPickedCopy)
{
    for (auto source : {VxDataSource::FileSelector, VxDataSource::dsImport}) {
        Page p(12, source);
        ASSERT_TRUE(p.waitPlaced());
        const std::string file = *p.item->filePath;
        p.page->backAction();
        p.ui.settle();
        // Nothing but the root controller is left on the presentation stack.
        EXPECT_EQ(p.ui.top(), p.ui.presentationStack().front());
        EXPECT_FALSE(p.playing());
        // A file picked through the file selector is the page's own copy and goes with it, while
        // an imported one belongs to the library and stays.
        EXPECT_EQ(fnd::FileManager::exists(file), source != VxDataSource::FileSelector);
        EXPECT_EQ(p.item->startTime, 1);
        p.ui.runClock(1);
    }
}

TEST(RingtoneMaker, PageRendersWaveformHandlesAndMasks)
{
    Page p(100);
    ASSERT_TRUE(p.waitPlaced());
    p.ui.runClock(4);
    // The picture is written to the test's temporary folder for a person to look at. The test
    // itself checks no more than that it could be saved.
    ASSERT_TRUE(p.ui.savePng(::testing::TempDir() + "ringtone_page.png"));
    EXPECT_GT(p.page->playLineView->frame().x(), p.page->leftCutCenter());
}

TEST(RingtoneMaker, ClosedPageLeavesItsPendingPlacementAndHandOffUndone)
{
    {
        // Closed while the waveform is still being read: nothing is placed or played later.
        Page p(12);
        // Holds on to the closed page, so that its state can still be read after the harness has
        // let go of it.
        auto page = p.page;
        page->backAction();
        p.ui.settle();
        // Up to 50 rounds run 5 s on the clock and at least a quarter of a second in real time,
        // which gives the worker and the 0.2 s delay the chance to place something after the
        // close.
        for (int i = 0; i < 50 && !page->isSelectionPlaced(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            p.ui.runClock(0.1);
        }
        EXPECT_FALSE(page->isSelectionPlaced());
        EXPECT_EQ(page->audioGraphCtrl, nullptr);
    }
    // Closed within the 0.1 s before the hand-off: no share sheet, the render is deleted.
    Page p(12);
    ASSERT_TRUE(p.waitPlaced());
    p.page->menuItemSelected(VxSetRingtoneController::kContinueCode, "Continue");
    // The render is finished before menuItemSelected() returns, while the hand-off still waits for
    // its 0.1 s. Closing the page now falls between the two.
    ASSERT_EQ(p.page->rendered.size(), 1u);
    p.page->backAction();
    // Runs past the moment of the hand-off. The page is still held by `p`, so it is the closing,
    // not its destruction, that must stop the sheet.
    p.ui.runClock(0.5);
    p.ui.settle();
    EXPECT_EQ(p.ui.shareSheet(), nullptr);
    EXPECT_EQ(p.ui.presentationStack().size(), 1u);
    EXPECT_FALSE(fnd::FileManager::exists(p.page->rendered[0]));
    EXPECT_FALSE(VxCommonHud::loadingHud() && VxCommonHud::loadingHud()->superview());
}

// Opened from the library as the app opens it, with nothing else holding the page: a hand-off
// and the close leave Documents as the page found them.
TEST(RingtoneMaker, APageOpenedFromTheLibraryLeavesNothingInDocuments)
{
    TempHome home;
    ControllerHarness ui;
    (void)fnd::FileManager::createDirectories(fnd::Paths::documents());
    auto item = VxFileModel::make("Song", writeStaircase(fnd::Paths::documents() / "song.wav", 12),
                                  std::nullopt, std::nullopt, std::nullopt, {}, false, false);
    item->index = 1'700'000'000;
    // The list controller reads the library from this archive, so it is written before the list is
    // opened. The names in Documents are taken after that, as the state to return to.
    VxCacheManager::shared().saveFileModelArray({item}, VxCacheManager::libraryArchivePath());
    const auto before = documentNames();

    ui.setRoot(std::make_shared<ui::ViewController>());
    {
        auto list = std::make_shared<VxMediaListController>();
        list->pageType = MediaPageType::Ringtone;
        ui.top()->present(std::make_shared<ui::NavigationController>(list), false);
        ui.settle();
        // Ticks the first row and imports it, the way a user gets from the library to the ringtone
        // page. The block then ends the test's own hold on the list.
        ui.tap(*dynamic_cast<VxListMediaCell*>(list->tableView->cellForRow({0, 0}))->checkBtn);
        ui.tap(*list->importBtn);
        ui.settle();
    }
    auto* nav = dynamic_cast<ui::NavigationController*>(ui.top());
    ASSERT_TRUE(nav);
    auto* shown = dynamic_cast<VxSetRingtoneController*>(nav->topViewController());
    ASSERT_TRUE(shown);
    // A weak pointer, so that the test does not keep the page alive. Each lock() below holds it
    // for one statement only, as a running call needs.
    std::weak_ptr<VxSetRingtoneController> page =
        std::static_pointer_cast<VxSetRingtoneController>(shown->shared_from_this());
    // The same wait as Page::waitPlaced(), written out because this test does without that helper
    // and the references it holds.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!page.lock()->isSelectionPlaced() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ui.runClock(0.05);
    }
    ASSERT_TRUE(page.lock()->isSelectionPlaced());
    const std::string copy = *page.lock()->fileModel->filePath;
    // Opened this way the page works on a copy, so exactly one name more than before is expected
    // in Documents.
    EXPECT_EQ(documentNames().size(), before.size() + 1) << "the page's own copy";

    page.lock()->menuItemSelected(VxSetRingtoneController::kContinueCode, "Continue");
    ui.runClock(0.3);
    ui.settle();
    ASSERT_NE(ui.shareSheet(), nullptr);
    ui.shareSheet()->perform("");
    ui.settle();
    auto during = documentNames();
    // The copy is still in use while the page is open and is left out of the comparison. Anything
    // else that remained would come from the render or the hand-off.
    during.erase(std::filesystem::path(copy).filename().string());
    EXPECT_EQ(during, before) << "nothing of the hand-off stays";

    page.lock()->backAction();
    ui.settle();
    ui.runClock(1);
    // After the close the copy has gone as well, and the song from the library is still there.
    EXPECT_EQ(documentNames(), before);
}
