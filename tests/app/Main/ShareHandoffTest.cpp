#include "Main/ShareHandoff.h"

#include "foundation/FileManager.h"
#include "foundation/Paths.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

void writeText(const std::filesystem::path& p, const std::string& text)
{
    ASSERT_TRUE(fnd::FileManager::writeFile(p, fnd::Data(text.begin(), text.end())));
}

std::string readText(const std::filesystem::path& p)
{
    auto d = fnd::FileManager::readFile(p);
    return d ? std::string(d->begin(), d->end()) : std::string("<missing>");
}

} // namespace

TEST(ShareHandoff, DestinationKeepsEverythingBeforeTheLastDot)
{
    TempHome home;
    struct Case
    {
        const char* name;
        const char* pattern;
    } cases[] = {
        {"song.mp3", "song_[0-9]{13}\\.mp3"}, {"live.2024.m4a", "live\\.2024_[0-9]{13}\\.m4a"},
        {"take.", "take_[0-9]{13}\\."},       {".wav", "_[0-9]{13}\\.wav"},
        {"noext", "noext_[0-9]{13}"},
    };
    for (const auto& c : cases) {
        std::filesystem::path p = ShareHandoff::sharedFileDestinationPath(c.name);
        EXPECT_EQ(p.parent_path(), fnd::Paths::documents()) << c.name;
        EXPECT_TRUE(std::regex_match(p.filename().string(), std::regex(c.pattern)))
            << c.name << " -> " << p.filename();
    }
}

TEST(ShareHandoff, ReceiveMovesTheFileIntoDocuments)
{
    TempHome home;
    writeText(fnd::Paths::sharedContainer() / "song.mp3", "bytes");
    auto dest = ShareHandoff::receive("Tembrix://song.mp3");
    ASSERT_TRUE(dest);
    EXPECT_EQ(readText(*dest), "bytes");
    EXPECT_FALSE(fnd::FileManager::exists(fnd::Paths::sharedContainer() / "song.mp3"));

    // Not percent-decoded: the name must match as written.
    writeText(fnd::Paths::sharedContainer() / "a b.mp3", "x");
    EXPECT_FALSE(ShareHandoff::receive("Tembrix://a%20b.mp3"));
    EXPECT_TRUE(fnd::FileManager::exists(fnd::Paths::sharedContainer() / "a b.mp3"));
    EXPECT_FALSE(ShareHandoff::receive("Tembrix://missing.mp3"));
}

TEST(ShareHandoff, NamesThatAreNotOnePlainFileNameAreRefusedUntouched)
{
    TempHome home;
    auto container = fnd::Paths::sharedContainer();
    fnd::FileManager::createDirectories(container / "sub");
    writeText(container / "sub" / "x.mp3", "inner");
    writeText(fnd::Paths::home() / "outside.mp3", "outside");
    const std::string refused[] = {
        "Tembrix://sub/x.mp3",
        "Tembrix://../outside.mp3",
        "Tembrix://..",
        "Tembrix://",
        "Tembrix://.",
        std::string("Tembrix://x\0.mp3", 17),
        "Tembrix://a\nb.mp3",
        "Tembrix:/"
        "/Tembrix://../outside.mp3",
    };
    for (const auto& url : refused) {
        EXPECT_FALSE(ShareHandoff::fileNameFromURL(url)) << url;
        EXPECT_FALSE(ShareHandoff::receive(url)) << url;
    }
    EXPECT_EQ(readText(container / "sub" / "x.mp3"), "inner");
    EXPECT_EQ(readText(fnd::Paths::home() / "outside.mp3"), "outside");
    EXPECT_TRUE(fnd::FileManager::contentsOfDirectory(fnd::Paths::documents())->empty());
}

TEST(ShareHandoff, SendingSideCopiesIntoTheContainer)
{
    TempHome home;
    auto file = home.path / "take.wav";
    writeText(file, "wave");
    auto url = ShareHandoff::placeInSharedContainer(file.string());
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, "Tembrix://take.wav");
    EXPECT_EQ(readText(fnd::Paths::sharedContainer() / "take.wav"), "wave");
    EXPECT_TRUE(fnd::FileManager::exists(file));
    writeText(file, "again");
    EXPECT_TRUE(ShareHandoff::placeInSharedContainer(file.string())); // replaces
    EXPECT_EQ(readText(fnd::Paths::sharedContainer() / "take.wav"), "again");

    EXPECT_FALSE(ShareHandoff::placeInSharedContainer((home.path / "missing.wav").string()));
    auto odd = home.path / "a\tb.wav";
    writeText(odd, "x");
    EXPECT_FALSE(ShareHandoff::placeInSharedContainer(odd.string()));
}
