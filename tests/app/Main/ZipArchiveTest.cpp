/*
 * Checks which entry names the unzip code accepts and what it leaves on disk, using small archives
 * built with minizip and the bundled web server archive. Names are checked on their own first,
 * then whole archives are unpacked into a temporary home. A refused archive must leave no files,
 * while an accepted one merges into a folder that already has content.
 */
#include "Main/ZipArchive.h"

#include "foundation/Bundle.h"
#include "foundation/FileManager.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A zip of (name, content) entries, names stored exactly as given.
void makeZip(const std::filesystem::path& path,
             const std::vector<std::pair<std::string, std::string>>& entries)
{
    // Create mode starts a new archive at this path instead of appending to one.
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
        // minizip stores the name as passed, which is what lets the tests put climbing and
        // absolute paths into an archive.
        ASSERT_EQ(zipOpenNewFileInZip64(z, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        zipWriteInFileInZip(z, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(z);
    }
    // Closing writes the central directory; without it readers cannot find the entries.
    zipClose(z, nullptr);
}

std::string readText(const std::filesystem::path& p)
{
    auto d = fnd::FileManager::readFile(p);
    // A failed read gives a marker text, so an absent file cannot be mistaken for an empty one.
    return d ? std::string(d->begin(), d->end()) : std::string("<missing>");
}

} // namespace

TEST(ZipArchive, EntryNamesThatLeaveTheFolderAreUnsafe)
{
    // "a/.." would end inside the folder and is refused all the same: a parent step is enough,
    // wherever it leads.
    for (const char* bad : {"/etc/x", "../x", "a/../../x", "a/..", "..", "a\\b", "c:x", "", "a\tb"})
        EXPECT_FALSE(ZipArchive::isSafeEntryName(bad)) << bad;
    // Two dots inside a longer name, as in "a..b", are not a parent step, and a single dot is
    // allowed.
    for (const char* good : {"a", "a/b.html", "dir/", "a..b/c", ".hidden", "x/./y"})
        EXPECT_TRUE(ZipArchive::isSafeEntryName(good)) << good;
}

TEST(ZipArchive, AnArchiveWithAnEscapingEntryWritesNothing)
{
    TempHome home;
    auto zip = home.path / "evil.zip";
    // The harmless entry comes first on purpose. If names were checked one at a time while
    // writing, ok.txt would already be on disk when the second is refused.
    makeZip(zip, {{"ok.txt", "fine"}, {"../evil.txt", "bad"}});
    auto dest = home.path / "out";
    auto s = ZipArchive::unzip(zip, dest);
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("../evil.txt"), std::string::npos);
    EXPECT_FALSE(fnd::FileManager::exists(home.path / "evil.txt"));
    EXPECT_FALSE(fnd::FileManager::exists(dest / "ok.txt"));

    makeZip(home.path / "abs.zip", {{"/tmp/tembrix-abs.txt", "bad"}});
    EXPECT_FALSE(ZipArchive::unzip(home.path / "abs.zip", dest));
    EXPECT_FALSE(fnd::FileManager::exists("/tmp/tembrix-abs.txt"));
    EXPECT_FALSE(ZipArchive::unzip(home.path / "none.zip", dest));
}

TEST(ZipArchive, UnzipOverwritesFilesAndKeepsOthers)
{
    TempHome home;
    auto dest = home.path / "docs";
    ASSERT_TRUE(fnd::FileManager::createDirectories(dest / "HqWebServer"));
    ASSERT_TRUE(fnd::FileManager::writeFile(dest / "HqWebServer" / "index.html", {'o', 'l', 'd'}));
    // This file is not in the archive, so it shows that unpacking merges into the folder and does
    // not clear it.
    ASSERT_TRUE(fnd::FileManager::writeFile(dest / "HqWebServer" / "mine.txt", {'m'}));
    auto zip = fnd::Bundle::main().pathForResource("HqWebServer", "zip");
    ASSERT_TRUE(zip);
    ASSERT_TRUE(ZipArchive::unzip(*zip, dest));
    EXPECT_NE(readText(dest / "HqWebServer" / "index.html"), "old");
    EXPECT_TRUE(fnd::FileManager::exists(dest / "HqWebServer" / "css" / "index.css"));
    EXPECT_EQ(readText(dest / "HqWebServer" / "mine.txt"), "m");

    // The archive has no entries for d or d/e, so the parent folders must be created from the
    // file's path.
    makeZip(home.path / "nested.zip", {{"d/e/f.txt", "deep"}});
    ASSERT_TRUE(ZipArchive::unzip(home.path / "nested.zip", dest));
    EXPECT_EQ(readText(dest / "d" / "e" / "f.txt"), "deep");
}
