/*
 * Runs the film Player on virtual time, with sound, clock and picture moved in step by the test.
 * run() pulls 10 ms of sound from the device behind the shared OutputBus, moves the clock on by
 * the same amount and pumps the main loop, where observers, notifications and the view's timer do
 * their work. The films are made once for the suite, and those with numbered frames carry the
 * number as a shade of grey, so a test can check which picture is really shown. Each test gets its
 * own device and a restarted clock.
 */
#include "audio/film/Player.h"

#include "audio/TestDevice.h"
#include "audio/device/OutputBus.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "media/AudioFileReader.h"
#include "support/foundation/VirtualTime.h"
#include "support/media/FilmFixtures.h"
#include "ui/Render.h"
#include "ui/controllers/PlayerViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using audio::Player;
using media::MediaTime;
namespace fs = std::filesystem;

constexpr int kRate = 44100;
// run() counts 100 steps a second, so this has to stay kRate / 100 for sound and clock to keep
// pace.
constexpr int kBlock = 441; // 10 ms

// The shared output pulled by the test, on virtual time; the films are made once.
class PlayerTest : public ::testing::Test
{
protected:
    static inline fs::path dir;

    static void SetUpTestSuite()
    {
        // The process id keeps test programs running side by side out of each other's films.
        dir = fs::temp_directory_path() / ("tembrix-films-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // The tests below rely on these three films lasting 2 s with frames 0 to 49, so 25 frames
        // a second. They differ in their sound.
        ASSERT_TRUE(fixtures::numberedFilm(film("numbered.mp4")));
        ASSERT_TRUE(fixtures::numberedFilm(film("silent.mp4"), 0));
        ASSERT_TRUE(fixtures::numberedFilm(film("short-sound.mp4"), 1.2));
        ASSERT_TRUE(fixtures::clickFilm(film("click.mov")));
        ASSERT_TRUE(fixtures::tone(film("sound.m4a"), 1));
        std::ofstream(film("garbage.mp4")) << std::string(5000, 'x');
    }
    static void TearDownTestSuite()
    {
        // With an error code, remove_all reports a failure instead of throwing, so a failed
        // cleanup does not fail the suite.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string film(const std::string& name) { return (dir / name).string(); }

    // The caller pulls, so sound moves only inside run(), one block at a time.
    std::shared_ptr<audio::TestDevice> device =
        std::make_shared<audio::TestDevice>(audio::TestDevice::Options{
            {kRate, 2}, audio::TestDevice::Pull::ByCaller, false, true, kBlock});
    double start = 0;
    int64_t steps = 0;

    void SetUp() override
    {
        audio::OutputBus::shared().useDevice(device);
        restartClockAt(fnd::VirtualClock::defaultStart);
    }
    void restartClockAt(double clockStart)
    {
        fnd::VirtualClock::enable(clockStart);
        start = fnd::now();
        // The clock is set to start plus all steps so far, so old steps left here would make the
        // next run() jump ahead.
        steps = 0;
    }
    void TearDown() override
    {
        // Work still queued runs while the virtual clock is in force, before real time returns.
        fnd::RunLoop::main().pump();
        fnd::VirtualClock::disable();
    }

    // A player of the film once it has opened (or failed).
    std::shared_ptr<Player> open(const std::string& name)
    {
        auto p = Player::make(film(name));
        // Also returns when the limit passes, with the status still Unknown, so a test that needs
        // an open film checks the status itself.
        fnd::RunLoop::main().runUntil([&] { return p->status() != Player::Status::Unknown; }, 10);
        return p;
    }
    // Runs `seconds` in 10 ms steps: a block of sound, then the main loop up to the same time.
    // With a player, each step first waits for the picture it is due to show.
    std::vector<float> run(double seconds, Player* picture = nullptr)
    {
        std::vector<float> out;
        // Rounded because the product can fall just short: 0.29 * 100 is slightly under 29, and
        // cutting it off would lose a step.
        for (int64_t n = std::llround(seconds * 100); n > 0; --n) {
            const std::vector<float> block = device->pull(kBlock);
            out.insert(out.end(), block.begin(), block.end());
            // Decoding takes real time while the clock is virtual, so without this wait a step
            // could pass before its picture is ready.
            if (picture) picture->waitForPicture(5);
            ++steps;
            // Worked out from the step count instead of summed up, so rounding errors do not
            // gather. The 1e-9 leans the time towards the far side of anything due at the step
            // itself.
            fnd::VirtualClock::advanceTo(start + static_cast<double>(steps) / 100 + 1e-9);
            fnd::RunLoop::main().pump();
        }
        return out;
    }
    static std::shared_ptr<ui::PlayerViewController> viewFor(std::shared_ptr<Player> p)
    {
        auto vc = std::make_shared<ui::PlayerViewController>();
        vc->view().setFrame(ui::Rect(0, 0, 160, 120));
        vc->view().layoutIfNeeded();
        vc->setPlayer(std::move(p));
        return vc;
    }
    static int shownNumber(const ui::PlayerViewController& vc)
    {
        const auto& f = vc.shownFrame();
        if (!f) return -1;
        // Frame n is drawn in grey 5 * n, and adding 2 before the division rounds to the nearest
        // number. Frame 25 is grey 125, and any value from 123 to 127 after compression still
        // gives 25.
        EXPECT_EQ(f->index,
                  (fixtures::greyAt(f->pixels.data(), f->stride, f->width / 2, f->height / 2) + 2) /
                      5)
            << "the picture shows another frame than its number";
        return static_cast<int>(f->index);
    }
};

TEST_F(PlayerTest, ObserverTicksEveryIntervalPauseKeepsThePositionAndPlayResumesThere)
{
    for (const double clockStart : kClockStarts) {
        SCOPED_TRACE(clockStart);
        // Restarted before the player is made, so all its times are measured from this start.
        restartClockAt(clockStart);
        auto p = open("numbered.mp4");
        ASSERT_EQ(p->status(), Player::Status::ReadyToPlay) << p->errorMessage();
        std::vector<double> ticks;
        p->addPeriodicTimeObserver(MediaTime::fromSeconds(0.1, 1000000000),
                                   [&](double t) { ticks.push_back(t); });
        p->play();
        run(0.5);
        // Six and not five: the observer is also called at the position where playing starts, so
        // 0.5 s gives 0, 0.1, ... 0.5.
        ASSERT_EQ(ticks.size(), 6u);
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], 0.1 * static_cast<double>(i), 1e-9);

        p->pause();
        EXPECT_EQ(p->rate(), 0);
        // The clock goes on for 0.3 s here, but neither the position nor the observer may follow
        // it.
        run(0.3);
        EXPECT_EQ(ticks.size(), 6u);
        EXPECT_NEAR(p->currentTime(), 0.5, 1e-9);

        ticks.clear();
        p->play();
        run(0.2);
        // Resuming ticks at once at 0.5, then at 0.6 and 0.7.
        ASSERT_EQ(ticks.size(), 3u);
        EXPECT_NEAR(ticks[0], 0.5, 1e-9);
        EXPECT_NEAR(ticks[2], 0.7, 1e-9);
        // The observer refers to `ticks`, which is destroyed before p, so the player is stopped
        // first.
        p->pause();
    }
}

TEST_F(PlayerTest, RatesAreClampedAndZeroOrLessPauses)
{
    auto p = open("numbered.mp4");
    struct Case
    {
        float asked, rate;
    };
    for (Case c : {Case{2, 2}, Case{0.5f, 0.5f}, Case{5, 2}, Case{0.1f, 0.5f}, Case{1.5f, 1.5f}}) {
        SCOPED_TRACE(c.asked);
        // The player is still running from the round before, so each round starts again from 0.
        p->seek(MediaTime::fromSeconds(0, 600));
        p->setRate(c.asked); // a rate above 0 plays
        EXPECT_EQ(p->rate(), c.rate);
        run(0.2);
        // The position follows the clamped rate: 5 is held to 2, so 0.2 s of clock gives 0.4 s of
        // film.
        EXPECT_NEAR(p->currentTime(), 0.2 * c.rate, 1e-6);
    }
    for (float stop : {0.0f, -1.0f}) {
        p->play();
        p->setRate(stop);
        EXPECT_EQ(p->rate(), 0);
        const double at = p->currentTime();
        run(0.1);
        EXPECT_EQ(p->currentTime(), at);
    }
}

TEST_F(PlayerTest, SeekWhilePausedShowsThatFrameAtOnceRoundedToItsTimeScale)
{
    auto p = open("numbered.mp4");
    auto vc = viewFor(p);
    // The number is the time times 25, cut to a whole number: 0.5 s gives 12.5, so frame 12, which
    // lasts from 0.48 to 0.52 s.
    const std::pair<MediaTime, int> cases[] = {
        {MediaTime::fromSeconds(1.0, 600), 25},
        {MediaTime::fromSeconds(0.5, 600), 12},
        {MediaTime::fromSeconds(1.039, 1), 25}, // whole seconds: 1.0
        {MediaTime{1244, 600}, 49},             // 2.07 s: past the end, the last frame
    };
    for (const auto& [time, number] : cases) {
        SCOPED_TRACE(time.seconds());
        p->seek(time);
        // The player stays paused throughout, so the picture has to come from the seek alone. It
        // must be ready before the view's timer runs, or the view would still show the one before.
        ASSERT_TRUE(p->waitForPicture(5));
        run(0.05); // the view's timer
        EXPECT_EQ(shownNumber(*vc), number);
    }
    p->seek(MediaTime::fromSeconds(1.0, 600));
    EXPECT_DOUBLE_EQ(p->currentTime(), 1.0);
    ASSERT_TRUE(p->waitForPicture(5));
    run(0.05);
    vc->view().setBackgroundColor(ui::Color::fromRgb(0x3D3D3D));
    vc->view().setFrame(ui::Rect(0, 0, 200, 100)); // letterboxed left and right
    vc->view().layoutIfNeeded();
    fs::path png = dir / "player-view.png";
    // A path from the environment outlives the suite; the default lies in `dir`, which is deleted
    // at the end.
    if (const char* keep = std::getenv("TEMBRIX_KEEP_PNG")) png = keep;
    ASSERT_TRUE(ui::renderToPng(vc->view(), png, 2));
    const ui::Rect fit = vc->videoBounds();
    // A 4:3 picture at the full height of 100 is 133.33 wide, which leaves 66.67 to share, 33.33
    // on each side.
    EXPECT_NEAR(fit.x(), 100.0 / 3, 1e-9);
    EXPECT_NEAR(fit.width(), 400.0 / 3, 1e-9);
    EXPECT_EQ(fit.y(), 0);
    EXPECT_EQ(fit.height(), 100);
}

TEST_F(PlayerTest, EndIsPostedOnceWhenPictureAndSoundHaveEnded)
{
    // The last film's sound stops at 1.2 s, so an end taken from the sound alone would come too
    // early; the silent one has no sound to go by.
    for (const char* name : {"numbered.mp4", "silent.mp4", "short-sound.mp4"}) {
        SCOPED_TRACE(name);
        auto p = open(name);
        ASSERT_EQ(p->status(), Player::Status::ReadyToPlay) << p->errorMessage();
        EXPECT_DOUBLE_EQ(p->duration(), 2.0);
        auto vc = viewFor(p);
        std::vector<double> ends; // seconds of sound pulled when the end came
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            Player::kDidPlayToEndTimeNotification, [&](const fnd::Notification& n) {
                auto item = std::any_cast<std::shared_ptr<audio::PlayerItem>>(n.object);
                EXPECT_EQ(item, p->currentItem());
                ends.push_back(static_cast<double>(device->framesPulled()) / kRate);
            });
        // The device counts its pulls over the whole test, so the films before this one are
        // subtracted.
        const double begun = static_cast<double>(device->framesPulled()) / kRate;
        p->play();
        // Half a second longer than the film, so a second notification would be caught.
        run(2.5, p.get());
        // The observer refers to variables of this round, so it must be gone before the next film
        // starts.
        fnd::NotificationCenter::defaultCenter().removeObserver(token);
        ASSERT_EQ(ends.size(), 1u);
        // The end is noticed in the pump after a block, so it may be one block of 0.01 s off.
        EXPECT_NEAR(ends[0] - begun, 2.0, 0.011);
        EXPECT_EQ(p->rate(), 0);
        EXPECT_DOUBLE_EQ(p->currentTime(), 2.0);
        EXPECT_EQ(shownNumber(*vc), 49);
    }
}

TEST_F(PlayerTest, VolumeZeroIsSilentAndOneGivesTheFilmsSamples)
{
    auto reader = media::AudioFileReader::open(film("numbered.mp4"));
    ASSERT_TRUE(reader) << reader.message();
    ASSERT_EQ((*reader)->sampleRate(), kRate);
    // Room for a second, but only the first half second is filled; the comparisons below stay
    // under 0.34 s.
    std::vector<float> expected(static_cast<size_t>(kRate) * 2);
    ASSERT_EQ((*reader)->read(expected.data(), kRate / 2), kRate / 2);

    auto p = open("numbered.mp4");
    p->play();
    const std::vector<float> loud = run(0.1);
    float worst = 0;
    for (size_t i = 0; i < loud.size(); ++i)
        worst = std::max(worst, std::abs(loud[i] - expected[i]));
    EXPECT_LT(worst, 1e-6);

    p->setVolume(0);
    EXPECT_EQ(p->volume(), 0);
    run(0.02); // the change ramps over a block
    for (float s : run(0.1))
        ASSERT_EQ(s, 0);

    p->setVolume(1);
    run(0.02);
    const std::vector<float> back = run(0.1); // film seconds 0.24 ... 0.34
    // The film goes on while muted: 0.1 + 0.02 + 0.1 + 0.02 s have passed, which is frame 10584
    // and sample 21168. Cutting to whole frames before doubling keeps the offset on a left sample.
    const size_t offset = static_cast<size_t>(kRate * 0.24) * 2;
    worst = 0;
    for (size_t i = 0; i < back.size(); ++i)
        worst = std::max(worst, std::abs(back[i] - expected[offset + i]));
    EXPECT_LT(worst, 1e-6);
}

TEST_F(PlayerTest, TheClickSoundsWhileTheWhiteFrameShows)
{
    auto p = open("click.mov");
    ASSERT_EQ(p->status(), Player::Status::ReadyToPlay) << p->errorMessage();
    auto vc = viewFor(p);
    p->play();
    for (int step = 0; step < 150; ++step) {
        // One step at a time, so the picture looked at below belongs to the block just heard, at
        // most 10 ms later.
        const std::vector<float> block = run(0.01, p.get());
        const bool click =
            std::any_of(block.begin(), block.end(), [](float s) { return s > 0.5f; });
        if (!click) continue;
        const auto& f = vc->shownFrame();
        ASSERT_TRUE(f);
        // One frame either way is accepted. Only the first block with the click is judged; 150
        // steps allow 1.5 s for it to come.
        EXPECT_NEAR(static_cast<double>(f->index), 25, 1) << "at " << step * 10 << " ms";
        return;
    }
    FAIL() << "no click heard";
}

TEST_F(PlayerTest, WhatIsNoFilmFailsWithAReasonAndAnEmptyView)
{
    // Three ways to fail: bytes that are no media, a file with sound but no picture, and a file
    // that does not exist.
    for (const char* name : {"garbage.mp4", "sound.m4a", "missing.mp4"}) {
        SCOPED_TRACE(name);
        auto p = open(name);
        EXPECT_EQ(p->status(), Player::Status::Failed);
        EXPECT_NE(p->errorMessage().find(name), std::string::npos) << p->errorMessage();
        auto vc = viewFor(p);
        // Play and seek on a failed player must change nothing: the rate stays 0, the view stays
        // empty and the output silent.
        p->play();
        p->seek(MediaTime::fromSeconds(1, 600));
        const std::vector<float> out = run(0.2);
        EXPECT_EQ(p->rate(), 0);
        EXPECT_FALSE(vc->shownFrame());
        EXPECT_EQ(vc->videoBounds(), ui::Rect());
        for (float s : out)
            ASSERT_EQ(s, 0);
    }
}

} // namespace
