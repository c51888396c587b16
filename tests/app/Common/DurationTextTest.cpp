#include "Common/VxAESUtilsDuration.h"
#include "Engine/VxEditAudioTool.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(DurationText, ListAndEditorTextsOfWholeSeconds)
{
    struct Case
    {
        double seconds;
        const char* list;
        const char* editor;
    };
    const Case cases[] = {
        {0, "00:00", "00:00:00"},           {7, "00:07", "00:00:07"},
        {59.9, "00:59", "00:00:59"},        {61, "01:01", "00:01:01"},
        {3599, "59:59", "00:59:59"},        {3600, "01:00:00", "01:00:00"},
        {3725, "01:02:05", "01:02:05"},     {36000, "10:00:00", "10:00:00"},
        {360000, "100:00:00", "100:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(VxAESUtils::audioDurationString(c.seconds), c.list);
        EXPECT_EQ(VxAESUtils::audioEditDurationString(c.seconds), c.editor);
        EXPECT_EQ(VxEditAudioTool::audioDurationString(c.seconds), c.list);
    }
    EXPECT_EQ(VxAESUtils::audioDurationString(std::nan("")), "00:00");
}

TEST(DurationText, UnrepeatedNameSplitsOnlyTheLastExtension)
{
    TempHome home;
    const std::string dir = home.path.string();
    for (const char* name : {"song.mp3", "song(1).mp3", "b.tar.gz", "take"})
        std::ofstream(dir + "/" + name) << "x";
    EXPECT_EQ(VxAudioUtils::getUnrepeatedFileName(dir + "/song.mp3"), dir + "/song(2).mp3");
    EXPECT_EQ(VxAudioUtils::getUnrepeatedFileName(dir + "/b.tar.gz"), dir + "/b.tar(1).gz");
    EXPECT_EQ(VxAudioUtils::getUnrepeatedFileName(dir + "/take"), dir + "/take(1)");
    EXPECT_EQ(VxAudioUtils::getUnrepeatedFileName(dir + "/free.wav"), dir + "/free.wav");
}
