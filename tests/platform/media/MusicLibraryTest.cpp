/*
 * Checks where the music folder is looked for and which files in it become songs. Each test sets
 * up a FakeUser over a temporary home and fills the folders there, and musicFolder and querySongs
 * then work from what those folders hold at the time of the call.
 */
#include "media/MusicLibrary.h"

#include "support/TempHome.h"
#include "support/media/FakeUser.h"
#include "support/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

using fixtures::FakeUser;

TEST(MusicLibrary, FindsTheXdgMusicFolder)
{
    TempHome home;
    FakeUser user(home.path);
    EXPECT_EQ(media::musicFolder(), home.path / "Music");
    fs::create_directories(home.path / "config");
    std::ofstream(home.path / "config" / "user-dirs.dirs")
        << "# made by hand\nXDG_MUSIC_DIR=\"$HOME/Songs\"\n";
    EXPECT_EQ(media::musicFolder(), home.path / "Songs");
    // A music folder set to the home itself counts as none: the path is empty and the query gives
    // no songs.
    std::ofstream(home.path / "config" / "user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/\"\n";
    EXPECT_EQ(media::musicFolder(), fs::path());
    EXPECT_TRUE(media::querySongs().empty());
}

TEST(MusicLibrary, ListsSongsWithTagsAndLengthsAndSkipsTheRest)
{
    TempHome home;
    FakeUser user(home.path);
    const fs::path music = home.path / "Music";
    fs::create_directories(music / "Album");
    fs::create_directories(music / ".hidden");
    ASSERT_TRUE(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=duration=9.7", "-c:a", "libmp3lame",
                                  "-metadata", "title=Blue Tone", "-metadata", "artist=Sine Band",
                                  (music / "Album" / "01.mp3").string()}));
    ASSERT_TRUE(fixtures::tone((music / "b side #1.wav").string(), 2));
    ASSERT_TRUE(fixtures::tone((music / ".hidden" / "x.wav").string(), 1));
    ASSERT_TRUE(fixtures::video((music / "film.mp4").string(), 1));
    std::ofstream(music / "notes.txt") << "not music";

    // Five files were made; the one in the hidden folder, the film and the text are left out.
    const std::vector<media::MusicItem> songs = media::querySongs();
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0].title, "Blue Tone");
    EXPECT_EQ(songs[0].artist, "Sine Band");
    EXPECT_NEAR(songs[0].playbackDuration, 9.7, 0.01);
    // Without a title tag the file name minus its extension serves as the title, and the artist
    // stays empty.
    EXPECT_EQ(songs[1].title, "b side #1");
    EXPECT_FALSE(songs[1].artist);
    // The blank becomes %20 and the # becomes %23, since a bare # would start a URL fragment.
    EXPECT_EQ(songs[1].assetUrl, "file://" + music.string() + "/b%20side%20%231.wav");
}

TEST(MusicLibrary, TitlesAndArtistsAreUtf8WhateverTheTagsAndNamesHold)
{
    TempHome home;
    FakeUser user(home.path);
    const fs::path music = home.path / "Music";
    fs::create_directories(music);
    fs::copy_file(fs::path(TEMBRIX_SOURCE_DIR) / "tests/platform/media/fuzzed/LatinTags.ogg",
                  music / "tags.ogg");
    // The name holds the single byte EF, which is ï in Latin-1 but not valid UTF-8 here. The
    // escape ends at the v because that is no hex digit.
    ASSERT_TRUE(fixtures::tone((music / "na\xefve.wav").string(), 1));

    const std::vector<media::MusicItem> songs = media::querySongs();
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0].title, "café");
    EXPECT_EQ(songs[0].artist, "Mötley");
    EXPECT_EQ(songs[1].title, "naïve");
}
