/*
 * Plays a one-second file through a device that hands out frames only when the test pulls them, so
 * positions can be checked to the frame without waiting. Each frame of the file has its own level,
 * so a single sample tells which frame was played after a start, a pause or a seek. Every pull
 * through the rig also pumps the main run loop, and the finish callback counts there what the
 * tests compare.
 */
#include "audio/device/AudioPlayer.h"
#include "audio/TestDevice.h"
#include "foundation/RunLoop.h"
#include "support/TempHome.h"
#include "support/audio/Fixtures.h"
#include "support/audio/SoundFiles.h"

#include <gtest/gtest.h>

namespace {

using audio::AudioPlayer;
using audio::TestDevice;

// The height of one stair: frame n holds (n + 1) * kStep. Frame 0 is therefore not zero and cannot
// be mistaken for silence.
constexpr float kStep = 1.0f / (1 << 20);

struct PlayerRig
{
    // Declared first, so destroyed last: the folder outlives the player that reads from it.
    TempHome home;
    std::shared_ptr<TestDevice> device = std::make_shared<TestDevice>();
    std::shared_ptr<AudioPlayer> player;
    int finished = 0;

    // A player of a 1 s staircase file.
    PlayerRig()
    {
        const std::string path = (home.path / "steps.wav").string();
        EXPECT_TRUE(audiotest::writeSoundFile(path, audiotest::staircase(44100)));
        auto p = AudioPlayer::open(path, device);
        EXPECT_TRUE(p) << p.message();
        player = p.value();
        // Adds 1 for a finish reported as successful and 0 for any other. The callback holds this
        // rig's address, so the rig must stay where it was built.
        player->setOnFinished([this](bool ok) { finished += ok; });
    }
    std::vector<float> pull(int64_t frames)
    {
        auto out = device->pull(frames);
        fnd::RunLoop::main().pump();
        return out;
    }
};

TEST(AudioPlayer, PlaysTheWholeFileReportsPositionsAndFinishesOnce)
{
    PlayerRig rig;
    EXPECT_NEAR(rig.player->duration(), 1.0, 1e-9);
    ASSERT_TRUE(rig.player->play());
    EXPECT_TRUE(rig.player->isPlaying());

    std::vector<float> out = rig.pull(4410);
    EXPECT_FLOAT_EQ(out[0], kStep);
    EXPECT_FLOAT_EQ(out[4409 * 2], 4410 * kStep);
    EXPECT_NEAR(rig.player->currentTime(), 0.1, 1e-6);
    rig.pull(22050);
    // 4410 + 22050 = 26460 frames, and 26460 / 44100 = 0.6 s.
    EXPECT_NEAR(rig.player->currentTime(), 0.6, 1e-6);

    rig.pull(44100);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_FALSE(rig.player->isPlaying());
    EXPECT_EQ(rig.player->currentTime(), 0);
    rig.pull(44100);
    EXPECT_EQ(rig.finished, 1);

    ASSERT_TRUE(rig.player->play()); // again from the start
    // The extra 4096 frames carry the pull past the end, so the finish is reported within it.
    out = rig.pull(44100 + 4096);
    EXPECT_FLOAT_EQ(out[0], kStep);
    EXPECT_EQ(rig.finished, 2);
}

TEST(AudioPlayer, PauseKeepsThePositionAndPlayGoesOnFromIt)
{
    PlayerRig rig;
    ASSERT_TRUE(rig.player->play());
    rig.pull(1000);
    rig.player->pause();
    EXPECT_NEAR(rig.player->currentTime(), 1000 / 44100.0, 1e-9);
    std::vector<float> out = rig.pull(500);
    EXPECT_EQ(out[0], 0.0f); // silent while paused
    ASSERT_TRUE(rig.player->play());
    out = rig.pull(10);
    // Frames 0 to 999 were played before the pause, so frame 1000 comes next; the 500 silent
    // frames did not move the position.
    EXPECT_FLOAT_EQ(out[0], 1001 * kStep);
}

TEST(AudioPlayer, StopOrSeekBeforeTheEndNeverReportsAnOldFinish)
{
    PlayerRig rig;
    ASSERT_TRUE(rig.player->play());
    rig.pull(43000);
    rig.player->stop();
    // Only 1100 frames were left at the stop, so a player still running would finish in this pull.
    rig.pull(44100);
    EXPECT_EQ(rig.finished, 0);
    EXPECT_NEAR(rig.player->currentTime(), 43000 / 44100.0, 1e-9);

    ASSERT_TRUE(rig.player->play());
    rig.player->setCurrentTime(0.5);
    std::vector<float> out = rig.pull(10);
    // 0.5 s is frame 22050, which holds 22051 stairs.
    EXPECT_FLOAT_EQ(out[0], 22051 * kStep);
    rig.pull(22050 + 4096);
    EXPECT_EQ(rig.finished, 1);
}

TEST(AudioPlayer, RefusesAFileItCannotRead)
{
    TempHome home;
    EXPECT_FALSE(AudioPlayer::open((home.path / "missing.wav").string()));
    const std::string junk = (home.path / "junk.mp3").string();
    FILE* f = fopen(junk.c_str(), "wb");
    fputs("not sound", f);
    fclose(f);
    EXPECT_FALSE(AudioPlayer::open(junk));
}

} // namespace
