/*
 * Measures the length of generated sound files and checks how it is scaled by a rate, written as
 * text and put into a file model. Media that cannot be read measures zero, and makeFromFile gives
 * no model for an empty or missing file. initTimeParams sets the times of an existing model from
 * its file, and the subtitle functions join the parts that are known.
 */
#include "Engine/VxMediaDuration.h"

#include "Common/VxTools.h"
#include "Engine/VxEditAudioTool.h"
#include "foundation/Bundle.h"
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
    // The length is divided by the rate: 120 / 2 = 60 s and 120 / 0.5 = 240 s, which reads 04:00.
    EXPECT_NEAR(VxAESUtils::audioDurationSeconds(path, 2.0), 60.0, 0.02);
    EXPECT_NEAR(VxAESUtils::audioDurationSeconds(path, 0.5), 240.0, 0.06);
    EXPECT_EQ(VxAESUtils::audioDurationFromUrl(path, 0.5), "04:00");
    EXPECT_EQ(VxAESUtils::audioEditDurationFromUrl(path), "00:02:00");
    EXPECT_EQ(VxEditAudioTool::audioDurationFromUrl(path), "02:00");
    // Percent-encoded: a blank or "#" in a name never ends or changes the address.
    EXPECT_EQ(VxAESUtils::audioUrl(path, 1.0),
              "file://" + (home.path / "two%20minutes.mp3").string());
    // # becomes %23, the blank %20 and ? %3F. Left bare, # would start a fragment and ? a query.
    EXPECT_EQ(VxAESUtils::audioUrl("/a/#1 ?.wav", 1.0), "file:///a/%231%20%3F.wav");
}

TEST(DurationMeasure, HttpsTextsAreLocalPathsAndNothingIsFetched)
{
    TempHome home;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(home.path);
    // Read as a relative path, the address names a folder https: with host inside it, the double
    // slash counting as one.
    std::filesystem::create_directories(home.path / "https:" / "host");
    ASSERT_TRUE(makeTone((home.path / "https:" / "host" / "a.mp3").string(), 2));
    EXPECT_NEAR(VxAESUtils::audioDurationSeconds("https://host/a.mp3"), 2.0, 0.05);
    EXPECT_EQ(VxAESUtils::audioDurationSeconds("https://host/missing.mp3"), 0.0f);
    EXPECT_EQ(VxAESUtils::audioUrl("https://host/a.mp3", 1.0),
              media::fileUrl((home.path / "https://host/a.mp3").string()));
    // The working directory belongs to the whole process, so later tests would otherwise inherit
    // it.
    std::filesystem::current_path(cwd);
}

TEST(DurationMeasure, UnreadableMediaMeasuresZero)
{
    TempHome home;
    const auto empty = (home.path / "empty.mp3").string();
    const auto foreign = (home.path / "text.wav").string();
    // The braces matter: std::ofstream(empty); would declare a variable called empty instead of
    // creating the file.
    std::ofstream{empty};
    std::ofstream(foreign) << "not a sound at all";
    for (const std::string& path :
         {empty, foreign, (home.path / "missing.m4a").string(), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(VxAESUtils::audioDurationSeconds(path), 0.0f);
        EXPECT_EQ(VxAESUtils::audioDurationFromUrl(path, 1.0), "00:00");
    }
}

TEST(VxMediaDuration, InitTimeParamsWithoutAnyPathChangesNothing)
{
    VxFileModel m;
    m.videoFilePath = "";
    m.startTime = 3;
    m.endTime = 7;
    VxMediaDuration::initTimeParams(m);
    EXPECT_EQ(m.startTime, 3.0);
    EXPECT_EQ(m.endTime, 7.0);
    // No length is worked out: totalTime stays at 1 and does not become 7 - 3 = 4.
    EXPECT_DOUBLE_EQ(m.totalTime, 1.0);
}

TEST(VxMediaDuration, MakeFromFileMeasuresTheSound)
{
    TempHome home;
    const auto path = (home.path / "tone.m4a").string();
    ASSERT_TRUE(makeTone(path, 2));
    // The one path goes into filePath and videoFilePath, and the one measured length into endTime,
    // initEndTime and totalTime.
    auto item = VxMediaDuration::makeFromFile(path, "tone", VxDataSource::Recorded);
    ASSERT_TRUE(item);
    EXPECT_EQ(*item->filePath, path);
    EXPECT_EQ(*item->videoFilePath, path);
    EXPECT_NEAR(*item->endTime, 2.0, 0.03);
    EXPECT_EQ(item->endTime, item->initEndTime);
    EXPECT_DOUBLE_EQ(item->totalTime, *item->endTime);
    EXPECT_EQ(*item->duration, "00:02");
    EXPECT_EQ(item->dataSource, VxDataSource::Recorded);
    EXPECT_EQ(*item->title, "tone");
    EXPECT_EQ(item->createTime->size(), 10u);

    const auto empty = (home.path / "empty.mp3").string();
    std::ofstream{empty};
    EXPECT_FALSE(VxMediaDuration::makeFromFile(empty, "e", VxDataSource::dsImport));
    EXPECT_FALSE(
        VxMediaDuration::makeFromFile(home.path / "missing.mp3", "m", VxDataSource::dsImport));
}

TEST(VxMediaDuration, InitTimeParamsMeasuresFilePathWhenTheVideoPathIsEmpty)
{
    TempHome home;
    const auto path = (home.path / "tone.wav").string();
    ASSERT_TRUE(makeTone(path, 1.5));
    VxFileModel m;
    m.filePath = path;
    m.videoFilePath = "";
    m.initPosOnTrack = 4;
    VxMediaDuration::initTimeParams(m);
    // Start and track position come out as 0, while initPosOnTrack keeps the 4 it was given.
    EXPECT_EQ(m.startTime, 0.0);
    EXPECT_EQ(m.posOnTrack, 0.0);
    EXPECT_NEAR(*m.endTime, 1.5, 0.001);
    EXPECT_NEAR(m.totalTime, 1.5, 0.001);
    EXPECT_EQ(m.initPosOnTrack, 4.0);
}

TEST(VxMediaDuration, RowSubtitlesJoinDurationSizeDateAndTracks)
{
    TempHome home;
    const std::string path = (home.path / "tone.wav").string();
    ASSERT_TRUE(makeTone(path, 2));
    // Size and word are asked for here, so the expected texts hold in whatever language and size
    // format the helpers use.
    const std::string size = VxTools::fileSizeText(path);
    const std::string tracks = fnd::Bundle::main().localizedString("Tracks");

    VxFileModel item;
    item.filePath = path;
    item.createTime = "";
    EXPECT_EQ(VxMediaDuration::durationAndSizeText(item), "00:02 | " + size);
    item.createTime = "2024-01-02";
    EXPECT_EQ(VxMediaDuration::durationAndSizeText(item), "00:02 | " + size + " | 2024-01-02");
    EXPECT_EQ(VxMediaDuration::tracksSubtitle(item), "00:02 | " + size);
    item.trackNum = 3;
    // The number and the word are joined without a blank, and the date is left out of this text.
    EXPECT_EQ(VxMediaDuration::tracksSubtitle(item), "3" + tracks + " | 00:02 | " + size);

    VxFileModel bare;
    bare.trackNum = 3;
    EXPECT_FALSE(VxMediaDuration::durationAndSizeText(bare));
    EXPECT_EQ(VxMediaDuration::tracksSubtitle(bare), "3" + tracks);
    // A single track adds no part, so without a file there is nothing to show.
    bare.trackNum = 1;
    EXPECT_FALSE(VxMediaDuration::tracksSubtitle(bare));
}
