/*
 * Checks how the editor starts, stops, repeats and seeks playback, and what the play line, labels,
 * now-playing info and audio engine show at each step. The fixture presents an editor, gives it an
 * audio graph on a test device and opens a project of tone clips; the tests then advance a virtual
 * clock that also drives the wall clock. Toolbar taps act only after a short delay and the line
 * glides, so the clock must run and animations must finish before results are read. One test plays
 * through SDL's disk driver instead and compares the written samples with the sources.
 */
#include "EditAudio/VxAudioEditController.h"

#include "Engine/VxMediaDuration.h"
#include "ScreenBase/NowPlayingInfoCenter.h"

#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "audio/device/SdlOutputDevice.h"
#include "foundation/Clock.h"
#include "foundation/Date.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/audio/SoundFiles.h"
#include "support/model/ToneFixture.h"
#include "support/ui/ControllerHarness.h"
#include "ui/Animation.h"
#include "ui/app/Application.h"
#include "ui/controllers/NavigationController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <thread>

using ui::test::ControllerHarness;

namespace {

// An editor on a project of tone clips, playing to a device nobody pulls, with the wall clock
// following the virtual clock so that the play position advances with runClock.
struct Playing
{
    // Members are built in this order and destroyed in reverse, so the temporary home exists
    // before the editor and outlasts it.
    TempHome home;
    ControllerHarness ui;
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<VxAudioEditController> editor = std::make_shared<VxAudioEditController>();

    Playing()
    {
        // A fixed start plus virtual time: running the clock by 0.4 s moves the wall clock by 0.4
        // s, with no real waiting.
        fnd::setWallClock([] { return 1700000000.0 + fnd::now(); });
        fnd::UserDefaults::standard().setBool("haveShowEditGuide", true);
        ui.setRoot(root);
        ui.settle();
    }
    // The wall clock is set for the whole process, so the override must not outlive the fixture.
    ~Playing() { fnd::setWallClock(nullptr); }

    // Clips as (track, position, seconds): the same 20-second tone, or each track's file of
    // `files`, trimmed to length.
    void open(const std::vector<std::tuple<int, double, double>>& clips,
              std::optional<std::string> name = std::nullopt,
              std::shared_ptr<audio::OutputDevice> device = nullptr,
              const std::vector<std::string>& files = {})
    {
        const auto tone = fnd::Paths::documents() / "tone.wav";
        std::filesystem::create_directories(tone.parent_path());
        if (files.empty() && !std::filesystem::exists(tone)) {
            ASSERT_TRUE(makeTone(tone, 20));
        }
        auto project = VxProjectModel::make();
        project->name = name;
        for (auto [track, pos, seconds] : clips) {
            // Tracks are added on demand. A first clip on track 1 makes two tracks and leaves
            // track 0 empty.
            if (int(project->trackDataArray.size()) <= track)
                project->trackDataArray.resize(track + 1);
            const std::string path = files.empty() ? tone.string() : files.at(size_t(track));
            auto c = VxMediaDuration::makeFromFile(path, "tone", VxDataSource::FileSelector);
            // Several clips may come from the same file, so each gets an id of its own.
            c->id = IdGenerater::shared().next();
            // The current and initial values agree, as for a clip nobody has edited. The tuple {0,
            // 7, 3} plays the file's seconds 0 to 3 at project seconds 7 to 10.
            c->posOnTrack = pos;
            c->initPosOnTrack = pos;
            c->startTime = c->initStartTime = 0;
            c->endTime = c->initEndTime = seconds;
            c->totalTime = 20;
            project->trackDataArray[size_t(track)].push_back(c);
        }
        root->present(std::make_shared<ui::NavigationController>(editor), false);
        ui.settle();
        if (!device) device = std::make_shared<audio::TestDevice>();
        // The graph is replaced after the editor is presented but before the project is opened, so
        // the project is played on the given device.
        editor->audioGraphCtrl = std::make_shared<VxAudioGraphCtrl>(device);
        editor->openWithProject(project);
        ui.runClock(0.4);
        ui.settle();
        bar().repeatBtn().setSelected(false); // a new bar starts with repeat on
    }
    VxAudioEditView& canvas() { return *editor->mixEditView; }
    VxEditTopToolbar& bar() { return *editor->editTopToolbar; }
    // Moving the line may animate, so the animation is finished to have the line in place when
    // play starts.
    void lineAt(double second)
    {
        canvas().movePlayLine(second);
        ui::Animator::finishAll();
    }
    // Needs both the running timer and an engine in progress. A false result only says that one of
    // them is gone, which is why some tests check the two separately.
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

// A clip ends at its position plus its trimmed length divided by its rate: 1 + 4/1 = 5, 3 + 4/2 =
// 5 and 4 + 2/0.5 = 8, so the first project lasts 8 s. In the second only the last clip counts, 2
// + 1 = 3.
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
    // Just 0.2 s before the end, so that a short run reaches it.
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
    // This is the second playback started from, not the moving position, so it stays at 9.8 while
    // the clock runs.
    EXPECT_DOUBLE_EQ(p.editor->currentTimeOfPlay, 9.8);
    ASSERT_TRUE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
    EXPECT_NEAR(*NowPlayingInfoCenter::defaultCenter().nowPlayingInfo()->playbackDuration, 10,
                1e-9);

    p.run(0.1);
    EXPECT_NEAR(p.canvas().curSecond, 9.8, 0.11);
    // Labels drop the fraction, so a position between 9 and 10 s reads 00:09.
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
    // Reaching the end clears the now-playing info, whereas the remote jump to the end, tested
    // further down, keeps it.
    EXPECT_FALSE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
}

TEST(EditorPlayback, PlayFromTheEndStartsAtZeroAndRepeatRestartsThere)
{
    Playing p;
    // With the line at 10 the project has 0.05 s left, which play already treats as the end and so
    // starts from 0.
    p.open({{0, 0, 10.05}});
    p.lineAt(10);
    // open switched repeat off, so running the toggle once turns it on.
    p.editor->runToolbarAction(VxEditTopToolbar::repeatCode);
    EXPECT_TRUE(p.bar().repeatBtn().isSelected());
    p.editor->togglePlay();
    EXPECT_DOUBLE_EQ(p.editor->currentTimeOfPlay, 0);
    p.run(0.01);
    EXPECT_NEAR(p.canvas().playLineTime(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(p.canvas().horizonScrollView->contentOffset().x, 0);

    // The run passes the end at 10.05 s by a little under half a second, so the position is below
    // 1 only if playback started over.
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
    // Time goes on after the stop to show that nothing still moves the line.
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
    // The head moves along with the drag, so the touch points are measured from this fixed start
    // and not from its current centre.
    const ui::Point from = p.ui.centerOf(head);
    p.ui.touchMove({from.x + 20, from.y});
    EXPECT_FALSE(p.playing());
    // Records that the drag interrupted playback, and lifting the finger starts it again from the
    // new place.
    EXPECT_TRUE(p.canvas().pauseByDrag);
    p.ui.touchMove({from.x + 40, from.y});
    p.ui.touchUp({from.x + 40, from.y});
    const double second = p.canvas().playLineTime();
    // The line was near 1 s before the drag, so a value above 4 comes from the finger's movement.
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
    // The line started at 5 and has now run 3.5 s, past the longer lane's end at 8.
    p.run(2.5);
    EXPECT_FALSE(p.playing());
}

TEST(EditorPlayback, AFailedStartStopsAndLeavesThePlayButtonOff)
{
    Playing p;
    p.open({{0, 0, 5}});
    // Removed after the project is open, so it is the start of playback that fails and not the
    // loading.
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
    // The second clip runs from 7 to 10 s, which makes 10 the end that NextTrack jumps to below.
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
    // Gives the line time to glide to the end before it is read.
    p.run(0.3);
    EXPECT_NEAR(p.canvas().playLineTime(), 10, 1e-9);

    // PreviousTrack starts playback from 0 even though the command before it had stopped it.
    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::PreviousTrack));
    EXPECT_TRUE(p.playing());
    EXPECT_DOUBLE_EQ(p.editor->currentTimeOfPlay, 0);

    // Play while playing stops, as the play button does.
    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::Play));
    EXPECT_FALSE(p.playing());
    // Started once more so that Pause has something to stop.
    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::Play));
    EXPECT_TRUE(app.sendRemoteControlEvent(ui::RemoteControlEvent::Pause));
    EXPECT_FALSE(p.playing());
    // The application object is shared, so receiving is ended here and does not carry over to
    // other tests.
    app.endReceivingRemoteControlEvents();
}

// A project name that isn't empty wins; otherwise a single clip gives its own name, and with
// several clips the screen's title is used. An empty name counts as none, as the last case shows.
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
    // The engine is held strongly so that it can be asked after the editor is gone. The editor and
    // the timer are held weakly, so the test itself does not keep them alive.
    auto engine = p.editor->audioGraphCtrl;
    std::weak_ptr<VxAudioEditController> weak = p.editor;
    std::weak_ptr<fnd::Timer> timer = p.editor->timer;
    p.root->dismiss(false);
    p.ui.settle();
    // The fixture's own reference has to go too, or the editor could not expire.
    p.editor.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(engine->getInProgressing());
    // Something else may still hold the timer, which is fine as long as it can no longer fire.
    if (auto t = timer.lock()) EXPECT_FALSE(t->isValid());
    EXPECT_FALSE(NowPlayingInfoCenter::defaultCenter().nowPlayingInfo());
    // A callback left behind by the editor would run here, after its destruction.
    p.run(2);
}

TEST(EditorPlayback, ZoomButtonsAndTheTopBarRunTheirActionsLater)
{
    Playing p;
    p.open({{0, 0, 5}});
    auto& ruler = *p.canvas().rulerView();
    const ui::Rect bar = p.editor->editToolbar->frame();
    EXPECT_DOUBLE_EQ(p.editor->zoomInBtn()->frame().minY(), bar.minY() - 90);
    EXPECT_DOUBLE_EQ(p.editor->zoomOutBtn()->frame().maxY(), p.editor->zoomInBtn()->frame().minY());
    p.ui.tap(*p.editor->zoomInBtn());
    // The tap alone changes nothing yet; the step doubles to 2 once the delay has passed.
    EXPECT_DOUBLE_EQ(ruler.time_step(), 1);
    p.run(0.2);
    EXPECT_DOUBLE_EQ(ruler.time_step(), 2);
    // Two taps within the delay both count: 2 goes to 1 and then to 0.5.
    p.ui.tap(*p.editor->zoomOutBtn());
    p.ui.tap(*p.editor->zoomOutBtn());
    p.run(0.2);
    EXPECT_DOUBLE_EQ(ruler.time_step(), 0.5);

    p.ui.tap(p.bar().repeatBtn());
    p.run(0.2);
    EXPECT_TRUE(p.bar().repeatBtn().isSelected());
    p.editor->transferEditFunc(std::string("6")); // not a code: ignored
    p.run(0.2);
    EXPECT_FALSE(p.playing());
    p.ui.tap(p.bar().playBtn());
    p.run(0.2);
    EXPECT_TRUE(p.playing());
}

// SDL's disk driver writes what the device plays into a file, faster than real time.
TEST(EditorPlayback, TwoLanesReachTheDiskDriverMixedFromThePlayLine)
{
    TempHome files;
    const int rate = 44100;
    // Lane 1: a rising ramp; lane 2: a 300 Hz tone starting 0.25 s later.
    std::vector<float> a(2 * rate), b(2 * rate);
    // Each buffer holds one second of interleaved stereo with the same value in both channels.
    // Neither lane starts at zero, so the first mixed frame stands out from the silence before it.
    for (int i = 0; i < rate; ++i) {
        a[2 * i] = a[2 * i + 1] = 0.1f + i / float(1 << 20);
        b[2 * i] = b[2 * i + 1] =
            0.01f + 0.2f * float(std::sin(2 * std::numbers::pi * 300 * i / rate));
    }
    const std::string pa = (files.path / "a.wav").string(), pb = (files.path / "b.wav").string();
    ASSERT_TRUE(audiotest::writeSoundFile(pa, a, rate, 2));
    ASSERT_TRUE(audiotest::writeSoundFile(pb, b, rate, 2));

    const std::string written = (files.path / "out.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    auto sdl = audio::SdlOutputDevice::open();
    // The driver choice is an environment variable of the process, so it is switched back as soon
    // as the disk device is open.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(sdl) << sdl.message();
    std::shared_ptr<audio::SdlOutputDevice> dev = std::move(sdl.value());
    audio::OutputBus bus;
    dev->setPaused(true); // held while the clips are scheduled
    bus.useDevice(dev);
    {
        Playing p;
        p.open({{0, 0, 1}, {1, 0.25, 1}}, std::nullopt, bus.makeOutput(), {pa, pb});
        p.lineAt(0.5);
        p.bar().playBtn().sendActions(ui::TouchUpInside);
        // Lets the button's delayed action run, since the clips are scheduled only then.
        p.run(0.1);
        ASSERT_TRUE(p.playing());
        for (int i = 0; i < 20; ++i)
            bus.serviceStreams();
        dev->setPaused(false);
        // The device plays on real time, not on the virtual clock. This waits until a full second
        // of frames is out, more than the 0.7 s compared below, and gives up after 60000 sleeps of
        // a millisecond.
        for (int i = 0; i < 60000 && dev->framesPlayed() < rate; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        p.editor->togglePlay();
    }
    // The bus lets go of the device first, so that dropping the local reference can close it.
    bus.useDevice(nullptr);
    dev.reset(); // closing completes the file

    std::ifstream in(written, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    // The onset is an index into interleaved samples, and halving it gives the frame. Silence
    // written before the clips began is skipped this way.
    const int64_t first = audiotest::onset(out) / 2;
    ASSERT_GE(first, 0);
    // Short enough for the tone, which has 0.75 s left from the line. The ramp has only 0.5 s
    // left, so after 22050 frames the expected value is the tone alone.
    const int64_t frames = int64_t(0.7 * rate);
    ASSERT_GE(int64_t(out.size() / 2), first + frames);
    // From the line at 0.5 s: the ramp from its middle, the tone from its 0.25 s.
    const int64_t aFrom = rate / 2, bFrom = rate / 4;
    int mismatches = 0;
    for (int64_t k = 0; k < frames; ++k) {
        // The first frame should be about 0.121 from the ramp plus 0.01 from the tone, 0.131 in
        // all.
        const float expected = (aFrom + k < rate ? a[2 * (aFrom + k)] : 0.0f) + b[2 * (bFrom + k)];
        for (int c = 0; c < 2; ++c)
            if (std::fabs(out[2 * (first + k) + c] - expected) > 1e-5f && mismatches++ < 5)
                ADD_FAILURE() << "frame " << k << " channel " << c << ": "
                              << out[2 * (first + k) + c] << " instead of " << expected;
    }
    // Every mismatch is counted, but only the first five are printed.
    EXPECT_EQ(mismatches, 0);
}

TEST(EditorPlayback, AClipAddedWhilePlayingIsHeardFromThePlayLine)
{
    Playing p;
    p.open({{0, 0, 10}});
    p.editor->togglePlay();
    p.run(2);
    const double line = p.canvas().playLineTime();
    EXPECT_GT(line, 1);
    // Adds the clip already on the first lane again, which gives the project a second lane while
    // it plays.
    p.canvas().addFileToTrack(p.canvas().dataArray[0][0], true);
    EXPECT_TRUE(p.playing());
    // Playback was started again from where the line stood, not from 0 or the earlier start.
    EXPECT_DOUBLE_EQ(p.editor->currentTimeOfPlay, line);
    ASSERT_TRUE(p.editor->audioGraphCtrl->trackDataArray);
    // Asks the engine and not the canvas, since the new lane is heard only if the engine was given
    // it.
    EXPECT_EQ(p.editor->audioGraphCtrl->trackDataArray->size(), 2u);
}
