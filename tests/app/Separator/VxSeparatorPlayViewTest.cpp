/*
 * Tests the playing card of the separation page against the process-wide audio player. Card writes
 * a two-second tone, wraps it in a file model and shows the view; virtual time then starts
 * playback, moves the play line and carries it past the end. The tests follow the starting
 * position in currentTimeOfPlay and the moving one in the wave view.
 */
#include "Separator/VxSeparatorPlayView.h"

#include "Engine/VxAudioGraphPlayer.h"
#include "Engine/VxMediaDuration.h"
#include "support/TempHome.h"
#include "support/model/ToneFixture.h"
#include "support/ui/UiHarness.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A card for a two-second song on the separation page, in virtual time.
struct Card
{
    TempHome home;
    ui::test::UiHarness ui;
    VxFileModelPtr song;
    std::shared_ptr<VxSeparatorPlayView> card;

    Card()
    {
        const fs::path path = home.path / "song.wav";
        EXPECT_TRUE(makeTone(path, 2.0));
        song = VxMediaDuration::makeFromFile(path.string(), "song", VxDataSource::dsImport);
        // Cleared so that the test can see the card set it to the file's length.
        song->endTime = 0.0;
        card = ui::make<VxSeparatorPlayView>(song, SeparatorType::Separator_home,
                                             ui::Rect(0, 0, 375, 180));
        ui.show(card);
    }
    ~Card()
    {
        // The player is shared, so a card left playing would carry over into the next test.
        card->stopPlay();
        ui.runClock(0.1);
    }
    bool runUntil(const std::function<bool()>& done, double seconds)
    {
        for (double t = 0; t < seconds && !done(); t += 0.05)
            ui.runClock(0.05);
        // Asked once more after the loop, so a condition met by the last step still counts.
        return done();
    }
};

} // namespace

TEST(VxSeparatorPlayView, TakesTheFilesLengthAndStartsPlayingAfterAFifthOfASecond)
{
    Card c;
    EXPECT_NEAR(c.song->totalTime, 2.0, 0.05);
    EXPECT_EQ(c.song->endTime, c.song->totalTime);
    EXPECT_EQ(c.song->posOnTrack, 0.0);
    EXPECT_EQ(VxSeparatorPlayView::fileTypeText(*c.song->filePath), "WAV");
    c.ui.runClock(0.15);
    EXPECT_FALSE(c.card->isPlaying());
    ASSERT_TRUE(c.runUntil([&] { return c.card->isPlaying(); }, 1));
    EXPECT_TRUE(VxAudioGraphPlayer::shared().inProgressing);
    EXPECT_EQ(c.card->currentTimeOfPlay, 0);
}

TEST(VxSeparatorPlayView, AToggleAfterAStopResumesAndTheEndPlaysAgainFromZero)
{
    Card c;
    ASSERT_TRUE(c.runUntil([&] { return c.card->isPlaying(); }, 1));
    c.ui.runClock(1.0);
    c.card->playButtonClick(true);
    EXPECT_FALSE(c.card->isPlaying());
    const double reached = c.card->waveView().currentPlayTime;
    // Less than the full second allows for a late start.
    EXPECT_GT(reached, 0.7);
    c.ui.runClock(0.5); // stopped: the position stays
    c.card->playButtonClick(true);
    EXPECT_TRUE(c.card->isPlaying());
    EXPECT_DOUBLE_EQ(c.card->currentTimeOfPlay, reached);

    // Past the end the play line jumps back and the song plays again from 0.
    ASSERT_TRUE(c.runUntil([&] { return c.card->currentTimeOfPlay == 0; }, 2));
    // A starting position of 0 shows the wrap, since the resumed run started above 0.7.
    EXPECT_TRUE(c.card->isPlaying());
    EXPECT_DOUBLE_EQ(c.card->playLineView().frame().minX(), c.card->waveView().frame().minX());
    c.ui.runClock(0.5);
    // Half a second after the restart the position must be near 0.5, not continuing from the old
    // one.
    EXPECT_GT(c.card->waveView().currentPlayTime, 0.2);
    EXPECT_LT(c.card->waveView().currentPlayTime, 0.8);
}
