/*
 * Checks the functions that turn titles, source paths and stored paths into file names in the
 * documents folder. The splitting test compares plain strings, while the others create a TempHome
 * and build their expected paths from documentsDir(). Only the counting test puts files on disk,
 * because its result depends on which names are taken.
 */
#include "Storage/VxFilePathManager.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace {

void touch(const std::string& path)
{
    // The temporary stream closes at the end of the statement, so the file exists before the next
    // check. It doesn't create folders, and a failed open goes unnoticed.
    std::ofstream(path) << "x";
}

} // namespace

TEST(FileNaming, ExtensionAndBaseNameFollowTheSplittingRule)
{
    struct Case
    {
        const char* text;
        const char* extension;
        const char* baseName;
    };
    // The last non-empty path component is split at its dots: the final piece is the extension,
    // and the rest are joined without dots. So "a.b.wav" gives "wav" and "ab", while undotted
    // "song" is all extension.
    const Case cases[] = {
        {"song.mp3", "mp3", "song"},
        {"a.b.wav", "wav", "ab"},
        {"my.song.mp3", "mp3", "mysong"},
        {".mp3", "mp3", ""},
        {"song", "song", ""},
        {"/x/y/song.mp3", "mp3", "song"},
        {"", "", ""},
        {"/x//y/", "y", ""},
        // Only the last component counts: dotted folders do not leak into the name.
        {"/home/u/.local/share/Tembrix/Documents/take", "take", ""},
        {"/home/u/.local/share/Tembrix/Documents/take.m4a", "m4a", "take"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fileExtension(c.text), c.extension);
        EXPECT_EQ(fileBaseName(c.text), c.baseName);
    }
}

TEST(FileNaming, UniqueDocumentPathCountsUpPastTakenNames)
{
    TempHome home;
    const std::string docs = VxFilePathManager::documentsDir();
    EXPECT_EQ(uniqueDocumentPath("Song", "/elsewhere/take.mp3"), docs + "/Song.mp3");
    touch(docs + "/Song.mp3");
    touch(docs + "/Song(1).mp3");
    EXPECT_EQ(uniqueDocumentPath("Song", "/elsewhere/take.mp3"), docs + "/Song(2).mp3");
    // With no dot in the source, "take" becomes the extension; Song.take is free, so no counter is
    // added.
    EXPECT_EQ(uniqueDocumentPath("Song", "/elsewhere/take"), docs + "/Song.take");
}

TEST(FileNaming, OutsideNamesStayInsideDocuments)
{
    TempHome home;
    const std::string docs = VxFilePathManager::documentsDir();
    EXPECT_EQ(uniqueDocumentPath("../../etc/passwd", "a.mp3"), docs + "/.._.._etc_passwd.mp3");
    EXPECT_EQ(uniqueDocumentPath("..", "a.mp3"), docs + "/.mp3");
    // A result of 0 means the path starts with this text; the digits after it vary.
    EXPECT_EQ(timestampDocumentPath(std::string("../x"), "m/p3").find(docs + "/.._x_"), 0u);
    EXPECT_EQ(rootedDocumentPath("/old/Documents/.."), "");
    EXPECT_EQ(rootedDocumentPath("/old/Documents/."), "");
    // The explicit length 12 keeps the text after the NUL, which a plain C string would cut off.
    EXPECT_EQ(rootedDocumentPath(std::string("/old/a\0b.m4a", 12)), docs + "/a_b.m4a");
}

TEST(FileNaming, RootedPathKeepsOnlyTheFileName)
{
    TempHome home;
    const std::string docs = VxFilePathManager::documentsDir();
    EXPECT_EQ(rootedDocumentPath("/var/mobile/Containers/Data/ABC/Documents/x.m4a"),
              docs + "/x.m4a");
    EXPECT_EQ(rootedDocumentPath(""), "");
    EXPECT_EQ(rootedDocumentPath("///"), "");
    EXPECT_EQ(rootedDocumentPath("x.m4a"), docs + "/x.m4a");
}

TEST(FileNaming, TimestampPathCarriesTheMilliseconds)
{
    TempHome home;
    const std::string docs = VxFilePathManager::documentsDir();
    const std::string prefixed = timestampDocumentPath(std::string("Music"), "mp3");
    // Dropping the folder first keeps its characters out of the pattern.
    EXPECT_TRUE(
        std::regex_match(prefixed.substr(docs.size()), std::regex(R"(/Music_\d{13}\.mp3)")));
    const std::string bare = timestampDocumentPath(std::string(""), "wav");
    EXPECT_TRUE(std::regex_match(bare.substr(docs.size()), std::regex(R"(/\d{13}\.wav)")));
    const std::string none = timestampDocumentPath(std::nullopt, "wav");
    EXPECT_TRUE(std::regex_match(none.substr(docs.size()), std::regex(R"(/\d{13}\.wav)")));
}
