/*
 * Checks still pictures taken from media files against pictures that ffmpeg makes from the same
 * input. Each test builds its media in a TempHome, hands the path to the media functions, and
 * tests the result before using it. The first frame of a film is compared with ffmpeg's own and
 * sent through a PNG file and back; cover pictures and refusals follow.
 */
#include "media/StillImage.h"

#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Mean absolute difference per channel value of two same-sized pictures.
double difference(const media::Image& a, const media::Image& b)
{
    // Both pictures must hold equally many bytes, and at least one: b is indexed by a's length and
    // the sum is divided by it.
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size());
}

} // namespace

TEST(StillImage, FirstFrameIsTurnedUprightLikeFfmpegDoesIt)
{
    TempHome home;
    for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        const std::string film = (home.path / ("r" + std::to_string(rotation) + ".mp4")).string();
        const std::string reference =
            (home.path / ("r" + std::to_string(rotation) + ".png")).string();
        ASSERT_TRUE(fixtures::video(film, 1, true, rotation));
        // ffmpeg turns pictures by the display matrix on its own.
        ASSERT_TRUE(fixtures::ffmpeg({"-i", film, "-frames:v", "1", reference}));
        auto frame = media::firstVideoFrame(film);
        ASSERT_TRUE(frame) << frame.message();
        // 90 % 180 is 90, so a quarter turn swaps 320x240 to 240x320; 180 % 180 is 0 and keeps the
        // size.
        const bool turned = rotation % 180 != 0;
        EXPECT_EQ(frame->width, turned ? 240 : 320);
        EXPECT_EQ(frame->height, turned ? 320 : 240);
        auto expected = media::firstVideoFrame(reference);
        ASSERT_TRUE(expected) << expected.message();
        ASSERT_EQ(expected->width, frame->width);
        // At 180 degrees the size is the same as at 0, so only this comparison can notice a
        // missing turn.
        EXPECT_LT(difference(*frame, *expected), 6.0);

        // Round trip through PNG.
        const std::string png = (home.path / "frame.png").string();
        ASSERT_TRUE(media::writePng(*frame, png));
        auto back = media::firstVideoFrame(png);
        ASSERT_TRUE(back);
        // PNG loses nothing, so the bytes must be equal here.
        EXPECT_EQ(back->rgba, frame->rgba);
    }
}

TEST(StillImage, CoverPictureAndScaling)
{
    TempHome home;
    const std::string song = (home.path / "song.mp3").string();
    const std::string cover = (home.path / "cover.png").string();
    ASSERT_TRUE(fixtures::ffmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=200x100:duration=0.04", "-frames:v", "1", cover}));
    ASSERT_TRUE(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-i", cover, "-map", "0",
                                  "-map", "1", "-c:a", "libmp3lame", "-c:v", "png",
                                  "-disposition:v", "attached_pic", song}));
    auto art = media::attachedPicture(song);
    ASSERT_TRUE(art) << art.message();
    EXPECT_EQ(art->width, 200);
    EXPECT_EQ(art->height, 100);
    // The tighter side decides: 50/200 is less than 50/100, so 200x100 shrinks by four to 50x25.
    const media::Image small = media::scaledToFit(*art, 50, 50);
    EXPECT_EQ(small.width, 50);
    EXPECT_EQ(small.height, 25);
    EXPECT_EQ(small.rgba.size(), size_t(50 * 25 * 4));
    EXPECT_FALSE(media::firstVideoFrame(song)); // a cover is not a film
    EXPECT_FALSE(media::attachedPicture(cover));
}

TEST(StillImage, FailsWithoutVideo)
{
    TempHome home;
    const std::string tone = (home.path / "t.wav").string();
    ASSERT_TRUE(fixtures::tone(tone, 1));
    EXPECT_FALSE(media::firstVideoFrame(tone));
    EXPECT_FALSE(media::firstVideoFrame((home.path / "none.mp4").string()));
    EXPECT_FALSE(media::writePng(media::Image{}, (home.path / "x.png").string()));
}
