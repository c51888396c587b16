/*
 * Exercises speech playback and rendering to a file through one completion handler that reports
 * success and a message. A fixture joins a speech engine, a test audio device and the player,
 * stores the last report together with its time, and runs the main run loop until a report
 * arrives. Most cases use a fixed engine of known length, so durations can be checked exactly, and
 * the last one renders with the shared engine.
 */
#include "Speech/SpeechPlayer.h"

#include "audio/TestDevice.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "media/MediaProbe.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

struct Outcome
{
    bool ok = false;
    std::string message;
    // Time of the report on the fnd clock, which the audition test compares with its own start
    // time.
    double at = 0;
};

struct Player
{
    TempHome home;
    std::shared_ptr<media::SpeechEngine> engine;
    std::shared_ptr<audio::TestDevice> device = std::make_shared<audio::TestDevice>();
    std::shared_ptr<SpeechPlayer> player;
    std::optional<Outcome> outcome;
    media::SpeechVoice voice{"gmw/en-US", "English (America)", "en-US"};

    // Without an engine, the fixed one yields 22050 * 3 = 66150 frames, which is 3 seconds at
    // 22050 frames per second.
    explicit Player(std::shared_ptr<media::SpeechEngine> e = nullptr)
        : engine(e ? e : std::make_shared<media::FixedSpeechEngine>(22050 * 3, 2205))
    {
        player = SpeechPlayer::make(audio::SpeechSynthesizer::make(engine, device));
    }
    SpeechPlayer::ProgressHandler handler()
    {
        // The handler captures this fixture and overwrites the stored report, so the fixture must
        // outlive any speech it started.
        return [this](bool ok, const std::string& m) { outcome = Outcome{ok, m, fnd::now()}; };
    }
    // Returns at once when a report is already stored, so reset the outcome before waiting for a
    // second one.
    bool wait(double seconds = 30)
    {
        return fnd::RunLoop::main().runUntil([&] { return outcome.has_value(); }, seconds);
    }
};

} // namespace

TEST(SpeechPlayer, AnAuditionEndsWithACancelOnceItsPlayLimitHasPassed)
{
    // A limit of 0 means an immediate cancel, not unlimited play.
    for (double limit : {2.0, 0.0}) {
        // Enabled before the player exists and before the start time is read, so both measure on
        // the same clock.
        fnd::VirtualClock::enable();
        // A minute of speech that nobody drains: only the limit can end it.
        Player p(std::make_shared<media::FixedSpeechEngine>(22050 * 60, 2205));
        const double start = fnd::now();
        p.player->speak("a long text", p.voice, p.handler(), 1, 1, 1, limit);
        ASSERT_TRUE(p.wait(10)) << limit;
        EXPECT_FALSE(p.outcome->ok);
        EXPECT_EQ(p.outcome->message, "cancel");
        EXPECT_GE(p.outcome->at - start, limit);
        // The end may come up to 0.1 seconds late: for a limit of 2.0 the report has to fall
        // between 2.0 and 2.1. The last term absorbs floating-point rounding.
        EXPECT_LE(p.outcome->at - start, limit + 0.1 + 1e-6);
        EXPECT_EQ(p.player->timer, nullptr);
        fnd::VirtualClock::disable();
    }
}

TEST(SpeechPlayer, TwoRendersWriteTwoCompleteFiles)
{
    Player p;
    const auto dir = p.home.path;
    for (const char* name : {"a.caf", "b.caf"}) {
        // Without this the wait for b.caf would succeed on the report left by a.caf.
        p.outcome.reset();
        p.player->writeToFile("text", (dir / name).string(), p.voice, p.handler(), 1, 1, 1);
        ASSERT_TRUE(p.wait()) << name;
        EXPECT_TRUE(p.outcome->ok) << p.outcome->message;
        EXPECT_EQ(p.outcome->message, "ok");
    }
    // Probed after both renders are finished, so damage done to the first file by the second
    // render would show here.
    for (const char* name : {"a.caf", "b.caf"}) {
        auto info = media::probe((dir / name).string());
        ASSERT_TRUE(info) << info.message();
        EXPECT_NEAR(info->audioDuration, 3.0, 0.01);
    }
}

TEST(SpeechPlayer, ARenderThatCannotWriteReportsFalseWithAReasonAndLeavesNoFile)
{
    Player p;
    const auto path = p.home.path / "missing-folder" / "x.caf";
    p.player->writeToFile("text", path.string(), p.voice, p.handler(), 1, 1, 1);
    ASSERT_TRUE(p.wait());
    EXPECT_FALSE(p.outcome->ok);
    EXPECT_FALSE(p.outcome->message.empty());
    EXPECT_NE(p.outcome->message, "ok");
    EXPECT_FALSE(std::filesystem::exists(path));

    // A failing synthesis leaves the half-written file out of place.
    auto failing = std::make_shared<media::FixedSpeechEngine>(22050 * 3, 2205);
    // Stops after 4096 of 66150 frames, about 0.19 seconds in, when part of the speech has already
    // been produced.
    failing->failAfterFrames = 4096;
    Player q(failing);
    const auto cut = q.home.path / "cut.caf";
    q.player->writeToFile("text", cut.string(), q.voice, q.handler(), 1, 1, 1);
    ASSERT_TRUE(q.wait());
    EXPECT_FALSE(q.outcome->ok);
    EXPECT_FALSE(std::filesystem::exists(cut));
}

TEST(SpeechPlayer, EspeakRendersHelloWorldAsMono16BitCaf)
{
    Player p(media::SpeechEngine::shared());
    const auto path = (p.home.path / "hello.caf").string();
    p.player->writeToFile("Hello world.", path, p.voice, p.handler(), 1, 1, 1);
    ASSERT_TRUE(p.wait());
    ASSERT_TRUE(p.outcome->ok) << p.outcome->message;
    auto info = media::probe(path);
    ASSERT_TRUE(info) << info.message();
    ASSERT_NE(info->firstAudio(), nullptr);
    EXPECT_NE(info->formatName.find("caf"), std::string::npos);
    EXPECT_EQ(info->firstAudio()->codecName, "pcm_s16le");
    EXPECT_EQ(info->firstAudio()->sampleRate, 22050);
    EXPECT_EQ(info->firstAudio()->channels, 1);
    // Real speech has no fixed length, so only a lower bound is checked.
    EXPECT_GT(info->audioDuration, 0.5);
}
