#include "EditAudio/VxAudioEditController.h"

#include "Main/NowPlayingInfoCenter.h"

#include "audio/TestDevice.h"
#include "foundation/Clock.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Animation.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

using ui::test::ControllerHarness;

namespace {

// An editor on a project of tone clips, playing to a device nobody pulls, with the wall clock
// following the virtual clock so that the play position advances with runClock.
struct Playing
{
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxAudioEditController> editor = std::make_shared<VxAudioEditController>();

    Playing()
    {
        fnd::setWallClock([] { return 1700000000.0 + fnd::now(); });
        fnd::UserDefaults::standard().setBool("haveShowEditGuide", true);
        ui.setRoot(root);
        ui.settle();
    }
    ~Playing() { fnd::setWallClock(nullptr); }

    // Clips as (track, position, seconds); the same 20-second file trimmed to length.
    void open(const std::vector<std::tuple<int, double, double>>& clips,
              std::optional<std::string> name = std::nullopt)
    {
        const auto path = fnd::Paths::documents() / "tone.wav";
        std::filesystem::create_directories(path.parent_path());
        if (!std::filesystem::exists(path)) ASSERT_TRUE(makeTone(path, 20));
        auto project = VxProjectModel::make();
        project->name = name;
        for (auto [track, pos, seconds] : clips) {
            if (int(project->trackDataArray.size()) <= track)
                project->trackDataArray.resize(track + 1);
            auto c = VxFileModel::makeFromFile(path.string(), "tone", VxDataSource::FileSelector);
            c->id = IdGenerater::shared().next();
            c->posOnTrack = pos;
            c->initPosOnTrack = pos;
            c->startTime = c->initStartTime = 0;
            c->endTime = c->initEndTime = seconds;
            c->totalTime = 20;
            project->trackDataArray[size_t(track)].push_back(c);
        }
        root->present(std::make_shared<ui::NavigationController>(editor), false);
        ui.settle();
        editor->audioGraphCtrl =
            std::make_shared<VxAudioGraphCtrl>(std::make_shared<audio::TestDevice>());
        editor->openWithProject(project);
        ui.runClock(0.4);
        ui.settle();
        bar().repeatBtn().setSelected(false); // a new bar starts with repeat on
    }
    VxAudioEditView& canvas() { return *editor->mixEditView; }
    VxEditTopToolbar& bar() { return *editor->editTopToolbar; }
    void lineAt(double second)
    {
        canvas().movePlayLine(second);
        ui::Animator::finishAll();
    }
    bool playing() { return editor->timer && editor->audioGraphCtrl->getInProgressing(); }
    std::string label(ui::Label& l) { return ControllerHarness::labelText(l); }
    // Runs the clock and lets the line's glide end.
    void run(double seconds)
    {
        ui.runClock(seconds);
        ui::Animator::finishAll();
    }
};

} // namespace

TEST(EditorPlayback, ProjectLengthCountsOnlyPlacedClipsWithAPositiveRate)
{
    auto clip = [](std::optional<double> pos, double start, double end, double rate) {
        auto c = VxFileModel::make();
        c->posOnTrack = pos;
        c->startTime = start;
        c->endTime = end;
        c->rateEffectItem->rate = rate;
        return c;
    };
    EXPECT_DOUBLE_EQ(VxAudioEditController::tracksEndTime({}), 0);
    EXPECT_DOUBLE_EQ(VxAudioEditController::tracksEndTime(
                         {{clip(1, 2, 6, 1), clip(3, 0, 4, 2)}, {clip(4, 1, 3, 0.5)}}),
                     8);
    // Without a position or with rate 0 a clip does not count.
    EXPECT_DOUBLE_EQ(VxAudioEditController::tracksEndTime(
                         {{clip(std::nullopt, 0, 50, 1), clip(0, 0, 90, 0), clip(2, 0, 1, 1)}}),
                     3);
}

TEST(EditorPlayback, PlayMovesTheLineAndCountsUntilTheEndReturnsItToZero)
{
    Playing p;
    p.open({{0, 0, 10}});
    p.lineAt(9.8);
    int stops = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        VxAudioEditController::libraryStopPlayNotification,
        [&](const fnd::Notification&) { ++stops; });
    p.bar().playBtn().sendActions(ui::TouchUpInside);
    p.run(0.2); // the bar's action runs 0.1 s later
    EXPECT_EQ(stops, 1);
    fnd::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(p.playing());
    EXPECT_TRUE(p.bar().playBtn().isSelected());
    EXPECT_DOUBLE_EQ(p.editor->currentTimeOfPlay, 9.8);
    ASSERT_TRUE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
    EXPECT_NEAR(*NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()->playbackDuration, 10,
                1e-9);

    p.run(0.1);
    EXPECT_NEAR(p.canvas().curSecond, 9.8, 0.11);
    EXPECT_EQ(p.label(p.bar().playTimeLabel()), "00:09");
    EXPECT_EQ(p.label(p.bar().totalTimeLabel()), "00:10");
    EXPECT_EQ(p.label(*p.canvas().timeLabel()), "00:09/00:10");

    p.run(0.5); // the first tick at or after 10 s ends it
    EXPECT_FALSE(p.playing());
    EXPECT_FALSE(p.editor->timer);
    EXPECT_FALSE(p.bar().playBtn().isSelected());
    EXPECT_EQ(p.label(p.bar().playTimeLabel()), "00:00");
    EXPECT_EQ(p.label(p.bar().totalTimeLabel()), "00:10");
    EXPECT_NEAR(p.canvas().playLineTime(), 0, 1e-9);
    EXPECT_FALSE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
}

TEST(EditorPlayback, PlayFromTheEndStartsAtZeroAndRepeatRestartsThere)
{
    Playing p;
    p.open({{0, 0, 10.05}});
    p.lineAt(10);
    p.editor->runToolbarAction(VxEditTopToolbar::repeatCode);
    EXPECT_TRUE(p.bar().repeatBtn().isSelected());
    p.editor->togglePlay();
    EXPECT_DOUBLE_EQ(p.editor->currentTimeOfPlay, 0);
    p.run(0.01);
    EXPECT_NEAR(p.canvas().playLineTime(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(p.canvas().horizonScrollView->contentOffset().x, 0);

    p.run(10.5);
    // Past the end: back to 0 and still playing.
    EXPECT_TRUE(p.playing());
    EXPECT_TRUE(p.bar().playBtn().isSelected());
    EXPECT_LT(p.editor->currentPlaySecond(), 1);
    EXPECT_TRUE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());

    // Play while playing stops and leaves the line where it is.
    p.run(2);
    const double at = p.canvas().playLineTime();
    EXPECT_GT(at, 1);
    p.editor->togglePlay();
    EXPECT_FALSE(p.playing());
    EXPECT_FALSE(p.bar().playBtn().isSelected());
    p.run(1);
    EXPECT_DOUBLE_EQ(p.canvas().playLineTime(), at);
}

TEST(EditorPlayback, DraggingTheLinePausesAndPlaysOnFromWhereItWasLeft)
{
    Playing p;
    p.open({{0, 0, 12}});
    p.editor->togglePlay();
    p.run(1);
    ASSERT_TRUE(p.playing());
    auto& head = *p.canvas().playLineDragHeadView();
    p.ui.touchDown(p.ui.centerOf(head));
    const ui::Point from = p.ui.centerOf(head);
    p.ui.touchMove({from.x + 20, from.y});
    EXPECT_FALSE(p.playing());
    EXPECT_TRUE(p.canvas().pauseByDrag);
    p.ui.touchMove({from.x + 40, from.y});
    p.ui.touchUp({from.x + 40, from.y});
    const double second = p.canvas().playLineTime();
    EXPECT_GT(second, 4);
    EXPECT_TRUE(p.playing());
    EXPECT_NEAR(p.editor->currentTimeOfPlay, second, 1e-9);
}

// A line beyond the end of one lane's clip: only the longer lane sounds, and the counting
// goes on to the end of the longer lane.
TEST(EditorPlayback, ALineBeyondAShortClipPlaysTheRest)
{
    Playing p;
    p.open({{0, 0, 2}, {1, 0, 8}});
    p.lineAt(5);
    p.editor->togglePlay();
    ASSERT_TRUE(p.playing());
    p.run(1);
    EXPECT_EQ(p.label(p.bar().playTimeLabel()), "00:06");
    EXPECT_EQ(p.label(p.bar().totalTimeLabel()), "00:08");
    p.run(2.5);
    EXPECT_FALSE(p.playing());
}

TEST(EditorPlayback, AFailedStartStopsAndLeavesThePlayButtonOff)
{
    Playing p;
    p.open({{0, 0, 5}});
    std::filesystem::remove(fnd::Paths::documents() / "tone.wav");
    p.editor->togglePlay();
    EXPECT_FALSE(p.editor->timer);
    EXPECT_FALSE(p.editor->audioGraphCtrl->getInProgressing());
    EXPECT_FALSE(p.bar().playBtn().isSelected());
    EXPECT_FALSE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
    p.run(1);
    EXPECT_NEAR(p.canvas().playLineTime(), 0, 1e-9);
}

TEST(EditorPlayback, RemoteCommandsReachTheEditor)
{
    Playing p;
    p.open({{0, 0, 6}, {0, 7, 3}});
    ui::Application::shared().beginReceivingRemoteControlEvents();
    auto& app = ui::Application::shared();

    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::Play));
    EXPECT_TRUE(p.playing());
    // The project has no name and two clips: the base screen's own title.
    ASSERT_TRUE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
    EXPECT_EQ(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()->title, "Tembrix");

    p.run(1);
    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::NextTrack));
    EXPECT_FALSE(p.playing());
    EXPECT_TRUE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()); // kept
    p.run(0.3);
    EXPECT_NEAR(p.canvas().playLineTime(), 10, 1e-9);

    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::PreviousTrack));
    EXPECT_TRUE(p.playing());
    EXPECT_DOUBLE_EQ(p.editor->currentTimeOfPlay, 0);

    // Play while playing stops, as the play button does.
    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::Play));
    EXPECT_FALSE(p.playing());
    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::Play));
    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::Pause));
    EXPECT_FALSE(p.playing());
    app.endReceivingRemoteControlEvents();
}

TEST(EditorPlayback, NowPlayingTitleNamesTheProjectOrItsOnlyClip)
{
    struct Case
    {
        const char* name;
        std::vector<std::tuple<int, double, double>> clips;
        std::optional<std::string> project;
        std::string title;
    } cases[] = {
        {"one clip", {{0, 0, 3}}, std::nullopt, "tone"},
        {"two lanes", {{0, 0, 3}, {1, 0, 3}}, std::nullopt, "Tembrix"},
        {"named", {{0, 0, 3}, {1, 0, 3}}, "Song", "Song"},
        {"empty name", {{0, 0, 3}}, "", "tone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Playing p;
        p.open(c.clips, c.project);
        p.editor->togglePlay();
        ASSERT_TRUE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
        EXPECT_EQ(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()->title, c.title);
        p.editor->togglePlay();
    }
}

TEST(EditorPlayback, NothingPlaysOnOnceTheScreenIsGone)
{
    Playing p;
    p.open({{0, 0, 30}});
    p.editor->togglePlay();
    ASSERT_TRUE(p.playing());
    auto engine = p.editor->audioGraphCtrl;
    std::weak_ptr<VxAudioEditController> weak = p.editor;
    std::weak_ptr<fnd::Timer> timer = p.editor->timer;
    p.root->dismiss(false);
    p.ui.settle();
    p.editor.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(engine->getInProgressing());
    if (auto t = timer.lock()) EXPECT_FALSE(t->isValid());
    EXPECT_FALSE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
    p.run(2);
}
