/*
 * Checks how the length of a sound file is measured, scaled by a playback rate and turned into
 * clock texts and file addresses. The tests write their media into a temporary home, so the
 * expected seconds come from tones of known length. An address that looks like a web address is
 * handled as a local path, and media that cannot be read gives zero instead of an error.
 */
#include "Common/VxAESUtilsDuration.h"
#include "Engine/VxEditAudioTool.h"
#include "media/FileUrl.h"

#include "support/TempHome.h"
#include "support/model/ToneFixture.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(DurationMeasure, RateScalesTheMeasuredLength)
{
    TempHome home;
    const auto path = (home.path / "two minutes.mp3").string();
    ASSERT_TRUE(makeTone(path, 120));
    EXPECT_NEAR(VxAESUtils::audioDurationSeconds(path), 120.0, 0.03);
    // The length is divided by the rate: 120 s at 2.0 gives 60 s, and at 0.5 gives 240 s, shown as
    // 04:00.
    EXPECT_NEAR(VxAESUtils::audioDurationSeconds(path, 2.0), 60.0, 0.02);
    EXPECT_NEAR(VxAESUtils::audioDurationSeconds(path, 0.5), 240.0, 0.06);
    EXPECT_EQ(VxAESUtils::audioDurationFromUrl(path, 0.5), "04:00");
    EXPECT_EQ(VxAESUtils::audioEditDurationFromUrl(path), "00:02:00");
    EXPECT_EQ(VxEditAudioTool::audioDurationFromUrl(path), "02:00");
    // Percent-encoded: a blank or "#" in a name never ends or changes the address.
    EXPECT_EQ(VxAESUtils::audioUrl(path, 1.0),
              "file://" + (home.path / "two%20minutes.mp3").string());
    EXPECT_EQ(VxAESUtils::audioUrl("/a/#1 ?.wav", 1.0), "file:///a/%231%20%3F.wav");
}

TEST(DurationMeasure, HttpsTextsAreLocalPathsAndNothingIsFetched)
{
    TempHome home;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(home.path);
    std::filesystem::create_directories(home.path / "https:" / "host");
    ASSERT_TRUE(makeTone((home.path / "https:" / "host" / "a.mp3").string(), 2));
    EXPECT_NEAR(VxAESUtils::audioDurationSeconds("https://host/a.mp3"), 2.0, 0.05);
    EXPECT_EQ(VxAESUtils::audioDurationSeconds("https://host/missing.mp3"), 0.0f);
    EXPECT_EQ(VxAESUtils::audioUrl("https://host/a.mp3", 1.0),
              media::fileUrl((home.path / "https://host/a.mp3").string()));
    std::filesystem::current_path(cwd);
}

TEST(DurationMeasure, UnreadableMediaMeasuresZero)
{
    TempHome home;
    const auto empty = (home.path / "empty.mp3").string();
    const auto foreign = (home.path / "text.wav").string();
    std::ofstream{empty};
    std::ofstream(foreign) << "not a sound at all";
    for (const std::string& path :
         {empty, foreign, (home.path / "missing.m4a").string(), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(VxAESUtils::audioDurationSeconds(path), 0.0f);
        EXPECT_EQ(VxAESUtils::audioDurationFromUrl(path, 1.0), "00:00");
    }
}
