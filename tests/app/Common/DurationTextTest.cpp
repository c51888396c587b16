/*
 * Checks the texts that lists and the editor show for a time in seconds, and the choice of a free
 * file name. One table drives both text styles, which differ in that the editor shows the hours
 * even when they are zero. The name test needs real files on disk, because a name counts as taken
 * only when its file exists.
 */
#include "Common/VxAESUtilsDuration.h"
#include "Engine/VxEditAudioTool.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

// Whole seconds of the time rounded to the millisecond: a sum of clock steps that ends just
// short of a second shows it.
TEST(DurationText, ListAndEditorTextsOfWholeSeconds)
{
    struct Case
    {
        double seconds;
        const char* list;
        const char* editor;
    };
    // 59.9996 rounds to 60.000 and shows 01:00, while 0.9994 rounds to 0.999 and stays at 00:00.
    const Case cases[] = {
        {0, "00:00", "00:00:00"},           {7, "00:07", "00:00:07"},
        {59.9, "00:59", "00:00:59"},        {61, "01:01", "00:01:01"},
        {3599, "59:59", "00:59:59"},        {3600, "01:00:00", "01:00:00"},
        {3725, "01:02:05", "01:02:05"},     {36000, "10:00:00", "10:00:00"},
        {360000, "100:00:00", "100:00:00"}, {0.9999999, "00:01", "00:00:01"},
        {0.9994, "00:00", "00:00:00"},      {59.9996, "01:00", "00:01:00"},
        {119.9999, "02:00", "00:02:00"},    {-0.0004, "00:00", "00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(VxAESUtils::audioDurationString(c.seconds), c.list);
        EXPECT_EQ(VxAESUtils::audioEditDurationString(c.seconds), c.editor);
        EXPECT_EQ(VxEditAudioTool::audioDurationString(c.seconds), c.list);
    }
    // Neither value has whole seconds to show, so the text falls back to that of zero.
    EXPECT_EQ(VxAESUtils::audioDurationString(std::nan("")), "00:00");
    EXPECT_EQ(VxAESUtils::audioDurationString(INFINITY), "00:00");
}

TEST(DurationText, UnrepeatedNameSplitsOnlyTheLastExtension)
{
    TempHome home;
    const std::string dir = home.path.string();
    for (const char* name : {"song.mp3", "song(1).mp3", "b.tar.gz", "take"})
        std::ofstream(dir + "/" + name) << "x";
    // song(1).mp3 is taken as well, so the count moves on to 2.
    EXPECT_EQ(VxAudioUtils::getUnrepeatedFileName(dir + "/song.mp3"), dir + "/song(2).mp3");
    EXPECT_EQ(VxAudioUtils::getUnrepeatedFileName(dir + "/b.tar.gz"), dir + "/b.tar(1).gz");
    EXPECT_EQ(VxAudioUtils::getUnrepeatedFileName(dir + "/take"), dir + "/take(1)");
    EXPECT_EQ(VxAudioUtils::getUnrepeatedFileName(dir + "/free.wav"), dir + "/free.wav");
}
