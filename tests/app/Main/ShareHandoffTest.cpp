/*
 * Follows audio files through the shared container. The sending side copies a file in and answers
 * with a URL; the receiving side takes a file name from such a URL and moves the file into
 * Documents under a name with 13 digits added. Each test has a temporary home of its own and looks
 * at the files left behind as well as at the result, because a refusal must leave them as they
 * were.
 */
#include "Main/ShareHandoff.h"
#include "Storage/VxCacheManager.h"

#include "foundation/FileManager.h"
#include "foundation/Paths.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <regex>

#include <sys/stat.h>

namespace {

// Returns void because ASSERT_TRUE needs that. A failure ends only this helper, and the calling
// test goes on.
void writeText(const std::filesystem::path& p, const std::string& text)
{
    ASSERT_TRUE(fnd::FileManager::writeFile(p, fnd::Data(text.begin(), text.end())));
}

// A missing file gives a marker text instead of a failure, so a comparison prints what went wrong.
std::string readText(const std::filesystem::path& p)
{
    auto d = fnd::FileManager::readFile(p);
    return d ? std::string(d->begin(), d->end()) : std::string("<missing>");
}

} // namespace

TEST(ShareHandoff, DestinationKeepsEverythingBeforeTheLastDot)
{
    TempHome home;
    // The digits go in before the last dot. "take." keeps its bare dot after them, and ".wav"
    // counts as an extension with an empty stem, unlike in std::filesystem, where it would be all
    // stem.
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
    // The file is moved, not copied.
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
    ASSERT_TRUE(fnd::FileManager::createDirectories(container / "sub"));
    writeText(container / "sub" / "x.mp3", "inner");
    writeText(fnd::Paths::home() / "outside.mp3", "outside");
    // The entry with a NUL is built with an explicit length, since a plain literal would end at
    // the NUL. The last entry joins into a URL with the scheme twice, so stripping the scheme must
    // not uncover a path that then passes.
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
    // The files the URLs pointed at still have their contents, and nothing has arrived in
    // Documents.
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
    // Sending copies, so the user's original stays.
    EXPECT_TRUE(fnd::FileManager::exists(file));
    writeText(file, "again");
    EXPECT_TRUE(ShareHandoff::placeInSharedContainer(file.string())); // replaces
    EXPECT_EQ(readText(fnd::Paths::sharedContainer() / "take.wav"), "again");

    EXPECT_FALSE(ShareHandoff::placeInSharedContainer((home.path / "missing.wav").string()));
    // A control character in the name is refused here just as the newline is on the receiving
    // side.
    auto odd = home.path / "a\tb.wav";
    writeText(odd, "x");
    EXPECT_FALSE(ShareHandoff::placeInSharedContainer(odd.string()));
}

TEST(ShareHandoff, OutsideNamesArriveAsUtf8AndReadBackFromTheLibrary)
{
    TempHome home;
    auto container = fnd::Paths::sharedContainer();
    // The byte E9 followed by a space is not valid UTF-8, so the name cannot be kept as it is.
    const std::string latin1 = "caf\xe9 take.wav"; // "café take.wav" in ISO-8859-1
    writeText(container / latin1, "wave");
    writeText(container / "Take..final.mp3", "mp3");

    auto dest = ShareHandoff::receive("Tembrix://" + latin1);
    ASSERT_TRUE(dest);
    const std::string name = std::filesystem::path(*dest).filename().string();
    // EF BF BD is U+FFFD, the replacement character, standing in for the one invalid byte.
    EXPECT_TRUE(std::regex_match(name, std::regex("caf\xEF\xBF\xBD take_[0-9]{13}\\.wav"))) << name;
    EXPECT_EQ(readText(*dest), "wave");

    // The stored path reads back whole and names the file.
    auto item = VxFileModel::make("café", *dest, "00:01", "4 B", "", {}, false, false);
    VxCacheManager::shared().saveItem(item, VxCacheManager::libraryArchivePath());
    auto library = VxCacheManager::shared().loadFileModels(VxCacheManager::libraryArchivePath());
    ASSERT_TRUE(library && library->size() == 1);
    ASSERT_TRUE(library->front()->filePath);
    EXPECT_EQ(*library->front()->filePath, *dest);
    EXPECT_TRUE(fnd::FileManager::exists(*library->front()->filePath));

    // Two dots inside a name are harmless.
    auto take = ShareHandoff::receive("Tembrix://Take..final.mp3");
    ASSERT_TRUE(take);
    EXPECT_EQ(readText(*take), "mp3");
}

TEST(ShareHandoff, OnlyRegularFilesAreTakenAndLongNamesAreRefused)
{
    TempHome home;
    auto container = fnd::Paths::sharedContainer();
    writeText(home.path / "secret.txt", "secret");
    // The link's target is a regular file, so a check that follows links would accept it; the link
    // itself has to be examined.
    std::filesystem::create_symlink(home.path / "secret.txt", container / "link.wav");
    // Opening a pipe that has no writer blocks, so code that opens before checking would hang
    // here.
    ASSERT_EQ(::mkfifo((container / "pipe.wav").c_str(), 0600), 0);
    ASSERT_TRUE(fnd::FileManager::createDirectories(container / "folder.wav"));
    for (const char* name : {"link.wav", "pipe.wav", "folder.wav"})
        EXPECT_FALSE(ShareHandoff::receive(std::string("Tembrix://") + name)) << name;
    // At 304 bytes the name is over the 255 that Linux file systems commonly allow.
    EXPECT_FALSE(ShareHandoff::receive("Tembrix://" + std::string(300, 'a') + ".wav"));
    EXPECT_EQ(readText(home.path / "secret.txt"), "secret");
    EXPECT_TRUE(fnd::FileManager::exists(container / "link.wav"));
    EXPECT_TRUE(fnd::FileManager::contentsOfDirectory(fnd::Paths::documents())->empty());

    // The sending side does not throw on an over-long name either.
    EXPECT_FALSE(
        ShareHandoff::placeInSharedContainer((home.path / std::string(300, 'b')).string()));

    // A name of 255 bytes whose invalid bytes grow still gets a destination that fits.
    const std::string wide = std::string(250, '\xe9') + ".wav";
    // Each of the 250 invalid bytes would become three, and with an underscore, 13 digits and
    // ".wav" the name would reach 768 bytes. The length therefore has to be cut after the
    // conversion, not before.
    const auto path = std::filesystem::path(ShareHandoff::sharedFileDestinationPath(wide));
    EXPECT_LE(path.filename().string().size(), 255u);
    // The cut has to come out of the stem so that the file type survives.
    EXPECT_TRUE(path.filename().string().ends_with(".wav"));
}
