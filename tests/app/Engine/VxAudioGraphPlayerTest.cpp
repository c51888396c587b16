/*
 * Plays single timeline clips and compares the samples pulled from the output with the known value
 * of the source at each frame, counting 8000 frames to the second. playAudio marks the player as
 * in progress but leaves the start to the next turn of the run loop, so those tests call turn()
 * before pulling. doPlayAudio starts at once and returns whether it could.
 */
#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxAudioPlayer.h"
#include "PlayerTestRig.h"
#include "audio/Engine.h"

using namespace playertest;

namespace {

class GraphPlayer : public PlayerTest
{
protected:
    VxAudioGraphPlayer player{audio::OutputBus::shared().makeOutput()};
};

TEST_F(GraphPlayer, StartsAfterTheGapOrInsideTheItemAtTheRightFileFrame)
{
    struct Case
    {
        double playPos;
        int64_t silentFrames; // before the first sample
        // File frame heard first: 0.25 s * 8000 = 2000, and from 0.1 s inside the item 2000 + 800
        // = 2800.
        int64_t firstFileFrame;
    } cases[] = {
        {0.2, 2400, 2000}, // item at 0.5 s: 0.3 s later, from its start (0.25 s)
        {0.5, 0, 2000},
        {0.6, 0, 2800}, // 0.1 s inside: 0.1 s of file skipped
    };
    for (const Case& c : cases) {
        auto item = clip(stairs, 0.5, 0.25, 0.75);
        // Were the rate applied, the third case would begin 0.2 s into the range, at file frame
        // 3600 instead of 2800.
        item->rateEffectItem->rate = 2; // not applied by this player
        player.playAudio(item, c.playPos);
        EXPECT_TRUE(player.inProgressing);
        turn();
        std::vector<float> out = pull(c.silentFrames + 10);
        if (c.silentFrames > 0) {
            EXPECT_EQ(out[c.silentFrames - 1], 0.0f) << c.playPos;
        }
        EXPECT_FLOAT_EQ(out[c.silentFrames], step(c.firstFileFrame)) << c.playPos;
        EXPECT_FLOAT_EQ(out[c.silentFrames + 9], step(c.firstFileFrame + 9)) << c.playPos;
        player.stop();
    }
}

TEST_F(GraphPlayer, StopInTheSameTurnCancelsTheDeferredStart)
{
    player.playAudio(clip(stairs, 0, 0, 1), 0);
    player.stop();
    EXPECT_FALSE(player.inProgressing);
    turn();
    EXPECT_FALSE(player.inProgressing);
    EXPECT_FALSE(player.engine->isRunning());
    std::vector<float> out = pull(100);
    EXPECT_EQ(audiotest::onset(out), -1);

    // Of two starts in one turn only the later plays.
    player.playAudio(clip(stairs, 0, 0, 1), 0);
    // Starts 1 s into the file, so step(8000) tells it from the first request, which would give
    // step(0).
    player.playAudio(clip(stairs, 0, 1, 2), 0);
    turn();
    out = pull(10);
    EXPECT_FLOAT_EQ(out[0], step(8000));
}

TEST_F(GraphPlayer, FadesInFromSilenceAndOutToSilenceAtTheEndOfTheRange)
{
    auto fadeIn = clip(stairs, 0, 0, 1);
    fadeIn->fadeInEffectItem->duration = 0.5;
    ASSERT_TRUE(player.doPlayAudio(fadeIn, 0));
    std::vector<float> out = pull(8000);
    EXPECT_LT(out[0], step(0) * 0.01f);
    // Halfway through a fade of 0.5 s * 8000 = 4000 frames; frame 6000 lies past it.
    EXPECT_NEAR(out[2000] / step(2000), 0.5, 0.02);
    EXPECT_FLOAT_EQ(out[6000], step(6000));

    // Only a fade-out, played from inside the item: full gain at once, silent at the range's end.
    auto fadeOut = clip(stairs, 0, 0, 1);
    fadeOut->fadeOutEffectItem->duration = 0.25;
    ASSERT_TRUE(player.doPlayAudio(fadeOut, 0.5));
    out = pull(4000);
    EXPECT_FLOAT_EQ(out[0], step(4000));
    // The range ends at file frame 8000 and the fade takes the last 2000. Output 3000 is file
    // frame 4000 + 3000 = 7000, the middle of the fade; output 3995 has 5 frames left.
    EXPECT_NEAR(out[3000] / step(7000), 0.5, 0.02);
    EXPECT_LT(out[3995], step(7995) * 0.01f);
}

TEST_F(GraphPlayer, AMissingFileStartsNothing)
{
    auto item = clip((home.path / "gone.wav").string(), 0, 0, 1);
    EXPECT_FALSE(player.doPlayAudio(item, 0));
    EXPECT_FALSE(player.inProgressing);
    player.playAudio(clip(std::string(), 0, 0, 1), std::nan(""));
    turn();
    EXPECT_FALSE(player.inProgressing);
    EXPECT_EQ(audiotest::onset(pull(100)), -1);
}

TEST_F(GraphPlayer, VolumeIsStoredAndAppliedOnPlayerAndMixer)
{
    auto item = clip(stairs, 0, 0, 1);
    item->volumeEffectItem->volume = 0.5;
    ASSERT_TRUE(player.doPlayAudio(item, 0));
    EXPECT_FLOAT_EQ(pull(1)[0], step(0) * 0.5f);
    player.setVolume(0.5);
    EXPECT_DOUBLE_EQ(item->volumeEffectItem->volume, 0.5);
    EXPECT_FLOAT_EQ(pull(1)[0], step(1) * 0.25f); // the two gains multiply
    item->mute = 1;
    ASSERT_TRUE(player.doPlayAudio(item, 0));
    EXPECT_EQ(pull(1)[0], 0.0f);
}

} // namespace
