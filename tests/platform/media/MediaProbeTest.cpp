/*
 * Checks what media::probe reports for a generated film and an MP3, and that it fails with a
 * message on text or a missing file. A result holds container details, streams reached through
 * firstVideo and firstAudio, and two lengths, one of the container and one of the sound alone.
 */
#include "media/MediaProbe.h"

#include "support/TempHome.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(MediaProbe, ReportsContainerStreamsAndExactAudioLength)
{
    TempHome home;
    const std::string film = (home.path / "film.mp4").string();
    const std::string song = (home.path / "song.mp3").string();
    ASSERT_TRUE(fixtures::video(film, 2));
    ASSERT_TRUE(fixtures::tone(song, 3, 44100, 2, {"-c:a", "libmp3lame", "-q:a", "4"}));

    auto f = media::probe(film);
    ASSERT_TRUE(f) << f.message();
    EXPECT_EQ(f->formatName, "mov,mp4,m4a,3gp,3g2,mj2");
    EXPECT_EQ(f->formatLongName, "QuickTime / MOV");
    EXPECT_EQ(f->size, int64_t(std::filesystem::file_size(film)));
    EXPECT_NEAR(f->duration, 2.0, 0.05);
    // firstVideo gives null when there is no such stream, as for the song below, so this stops the
    // test before the dereference.
    ASSERT_NE(f->firstVideo(), nullptr);
    EXPECT_EQ(f->firstVideo()->codecName, "h264");
    EXPECT_EQ(f->firstVideo()->width, 320);
    ASSERT_NE(f->firstAudio(), nullptr);
    EXPECT_EQ(f->firstAudio()->codecName, "aac");
    EXPECT_NEAR(f->audioDuration, 2.0, 0.001);

    // The container reports an MP3's encoder delay and padding; the audio length leaves them out.
    auto s = media::probe(song);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->formatName, "mp3");
    EXPECT_GT(s->duration, 3.01);
    EXPECT_DOUBLE_EQ(s->audioDuration, 3.0);
    EXPECT_EQ(s->firstVideo(), nullptr);
}

TEST(MediaProbe, FailsOnMissingOrForeignFiles)
{
    TempHome home;
    const std::string text = (home.path / "a.wav").string();
    // The name promises a sound, so the refusal has to come from the content.
    std::ofstream(text) << "plain words";
    for (const std::string& path : {text, (home.path / "none.mp4").string()}) {
        auto p = media::probe(path);
        EXPECT_FALSE(p) << path;
        EXPECT_FALSE(p.message().empty());
    }
}
