/*
 * Pins the starting values and small conversion rules of several plain model records. Each test
 * builds a record directly or through make and reads its fields at once, so no setup is shared
 * between tests. The messages also depend on the clock: their ids grow from the current time in
 * milliseconds, and their insert date is text.
 */
#include "Common/VxTools.h"
#include "Model/EditPageProperty.h"
#include "Model/MusicModel.h"
#include "Model/SystemSettingModel.h"
#include "Model/VxMessageModel.h"
#include "Model/VxPlayControlModel.h"

#include <gtest/gtest.h>

#include <regex>

TEST(EditPageProperty, PresetsDifferOnlyInLaneAndClipHeight)
{
    EditPageProperty p;
    EXPECT_EQ(p.trackHeight, 90);
    // Moves the width off whatever it held, so the later 34 can only come from applyLargeSize
    // writing the field.
    p.leftToolBarWidth = 1;
    p.applyLargeSize();
    EXPECT_EQ(p.trackHeight, 180);
    EXPECT_EQ(p.partHeight, 180);
    EXPECT_EQ(p.leftToolBarWidth, 34);
    EXPECT_EQ(p.rightToolBarWidth, 30);
    EXPECT_EQ(p.lRToolBarBtnHeight, 20);
    EXPECT_EQ(p.leftToolBarPadding, 3);
    EXPECT_EQ(p.rightToolBarPadding, 1);
    EXPECT_EQ(p.lRToolBarMargin, 5);
    EXPECT_EQ(p.rulerLeftMargin, 15);
    EXPECT_EQ(p.trackMargin, 0);
    p.applyStandardSize();
    EXPECT_EQ(p.trackHeight, 90);
    EXPECT_EQ(p.partHeight, 90);
}

TEST(VxMessageModel, FlagDecidesReadStateAndDirection)
{
    auto sent = VxMessageModel::make("", "hi", true);
    EXPECT_TRUE(sent->isReaded);
    EXPECT_EQ(sent->direction, Message_Direction::Send);
    auto received = VxMessageModel::make("", "re", false);
    EXPECT_FALSE(received->isReaded);
    EXPECT_EQ(received->direction, Message_Direction::Received);
    EXPECT_EQ(received->serverId, 0);
    // A count in seconds, about 1.7 billion today, would fall far below this bound.
    EXPECT_GT(received->id, 1'600'000'000'000); // milliseconds
    ASSERT_TRUE(received->insertTime);
    EXPECT_TRUE(std::regex_match(*received->insertTime, std::regex(R"(\d{4}-\d{2}-\d{2})")));
}

TEST(VxMessageModel, RecordsMadeInOneMillisecondGetDistinctIds)
{
    const int64_t before = VxTools::nowMillis();
    int64_t last = 0;
    for (int i = 0; i < 1000; ++i) {
        // A thousand records are made faster than the millisecond clock ticks, so a bare clock
        // reading would repeat and fail the strict comparison.
        const int64_t id = VxMessageModel::make("", "", false)->id;
        EXPECT_GT(id, last);
        EXPECT_GE(id, before);
        last = id;
    }
}

TEST(SharedRecords, StartWithTheirDefaults)
{
    SystemSettingModel s;
    EXPECT_TRUE(s.showSideBar);
    EXPECT_EQ(s.trackHeight, Track_Height::Standard_Track_Height);
    EXPECT_EQ(s.stopAfterPlayMinutes, 10);
    EXPECT_FALSE(s.haveSepSuccess);

    VxPlayControlModel play;
    EXPECT_FALSE(play.isPlaying);
    EXPECT_EQ(play.currentPlayIndex, -1);
    EXPECT_FALSE(play.currentPlayModel);
    EXPECT_FALSE(play.playType);
    EXPECT_FALSE(play.playListModel);

    MusicModel music;
    EXPECT_EQ(music.status, MusicDownloadStatus::Init);
    EXPECT_FALSE(music.haveDownloaded);
    EXPECT_TRUE(std::regex_match(music.createTime, std::regex(R"(\d{4}-\d{2}-\d{2})")));
    // A raw number outside the enum gives an empty optional instead of an invalid status.
    EXPECT_FALSE(musicDownloadStatusFromRaw(5));
    EXPECT_EQ(musicDownloadStatusFromRaw(4), MusicDownloadStatus::Canceled);
}
