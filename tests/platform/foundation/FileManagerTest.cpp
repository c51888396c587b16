/*
 * Checks file operations on real files, with a fresh temporary home for each test. Results carry
 * either a value or a message, so the tests dereference them where success is expected and look at
 * the message where it is not. Beyond the returned status, the tests read the folder back, since a
 * failed or replacing operation must leave neither changed files nor leftovers behind.
 */
#include "foundation/FileManager.h"
#include "support/TempHome.h"
#include "support/foundation/NoFileDescriptors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include <sys/stat.h>

namespace fs = std::filesystem;
namespace fm = fnd::FileManager;

namespace {
fnd::Data bytes(std::string_view s) { return fnd::Data(s.begin(), s.end()); }
} // namespace

TEST(FileManager, WritesReadBackWholeAndAtomicWriteLeavesNoTemporaryFile)
{
    TempHome home;
    const fs::path p = home.path / "a.bin";
    fnd::Data big(200000);
    // The pattern runs through all 256 byte values, zero included, before it repeats; index 37
    // gives 259, stored as 3. A lost or shifted block would show in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);

    // The longer text goes first, so a write that did not cut the file would leave its tail behind
    // "new".
    ASSERT_TRUE(fm::writeFile(p, bytes("old content that is longer")));
    ASSERT_TRUE(fm::writeFile(p, bytes("new")));
    EXPECT_EQ(*fm::readFile(p), bytes("new"));

    ASSERT_TRUE(fm::writeFileAtomically(p, big));
    EXPECT_EQ(*fm::readFile(p), big);
    // The listing would also show a temporary file left beside the target.
    EXPECT_EQ(*fm::contentsOfDirectory(home.path), std::vector<std::string>{"a.bin"});
    EXPECT_EQ(*fm::fileSize(p), big.size());

    // An empty file is a success with no bytes, not a failed read.
    ASSERT_TRUE(fm::writeFileAtomically(p, {}));
    EXPECT_TRUE(fm::readFile(p)->empty());
}

TEST(FileManager, FailuresSayWhatAndLeaveThingsAsTheyWere)
{
    TempHome home;
    const fs::path a = home.path / "a.txt", b = home.path / "b.txt", missing = home.path / "none";
    ASSERT_TRUE(fm::writeFile(a, bytes("A")));
    ASSERT_TRUE(fm::writeFile(b, bytes("B")));

    // All the calls run while the array is built, before the first check, so the contents compared
    // at the end have been through every failure. Copying and moving onto an existing file are
    // refused rather than replacing it, and a folder cannot be made below a file.
    const fnd::Status failures[] = {
        fm::readFile(missing).status(),
        fm::readFile(home.path).status(),
        fm::copyItem(a, b),
        fm::copyItem(missing, home.path / "c"),
        fm::moveItem(a, b),
        fm::moveItem(missing, home.path / "c"),
        fm::removeItem(missing),
        fm::writeFile(missing / "x", bytes("x")),
        fm::writeFileAtomically(missing / "x", bytes("x")),
        fm::fileSize(missing).status(),
        fm::modificationDate(missing).status(),
        fm::contentsOfDirectory(missing).status(),
        fm::createDirectories(a / "sub"),
    };
    for (const auto& s : failures) {
        EXPECT_FALSE(s.ok());
        EXPECT_FALSE(s.message().empty());
    }
    EXPECT_EQ(*fm::readFile(a), bytes("A"));
    EXPECT_EQ(*fm::readFile(b), bytes("B"));
    // Still two entries: the failed copies and moves made no "c", and the failed writes left
    // nothing here.
    EXPECT_EQ(fm::contentsOfDirectory(home.path)->size(), 2u);
}

TEST(FileManager, CopiesMovesAndRemovesFolderTrees)
{
    TempHome home;
    const fs::path src = home.path / "src";
    ASSERT_TRUE(fm::createDirectories(src / "deep" / "er"));
    ASSERT_TRUE(fm::createDirectories(src / "deep")); // already there
    ASSERT_TRUE(fm::writeFile(src / "deep" / "er" / "f", bytes("leaf")));
    ASSERT_TRUE(fm::writeFile(src / "top", bytes("top")));

    ASSERT_TRUE(fm::copyItem(src, home.path / "copy"));
    EXPECT_EQ(*fm::readFile(home.path / "copy" / "deep" / "er" / "f"), bytes("leaf"));
    // The vectors are compared in order, so the listing has to come back sorted by name.
    EXPECT_EQ(*fm::contentsOfDirectory(home.path / "copy"), (std::vector<std::string>{"deep", "top"}));
    EXPECT_FALSE(fm::copyItem(src, home.path / "copy")); // destination exists

    ASSERT_TRUE(fm::moveItem(home.path / "copy", home.path / "moved"));
    EXPECT_FALSE(fm::exists(home.path / "copy"));
    EXPECT_TRUE(fm::isDirectory(home.path / "moved" / "deep"));
    EXPECT_FALSE(fm::isDirectory(home.path / "moved" / "top"));

    ASSERT_TRUE(fm::removeItem(home.path / "moved"));
    EXPECT_FALSE(fm::exists(home.path / "moved"));
    // The copy was moved and removed, and the source must not have gone with it.
    EXPECT_TRUE(fm::exists(src / "top"));
}

TEST(FileManager, DatesAreSecondsSince1970)
{
    TempHome home;
    const fs::path p = home.path / "d";
    ASSERT_TRUE(fm::writeFile(p, bytes("x")));
    // Two minutes leave room for a slow run or a coarse file clock, yet a wrong epoch would stand
    // out: counting from 2001 would be off by 978307200 seconds.
    const double wall = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(*fm::modificationDate(p), wall, 120);
    EXPECT_NEAR(*fm::creationDate(p), wall, 120);
}

TEST(FileManager, StaleTemporariesGoAndEverythingElseStays)
{
    TempHome home;
    const fs::path docs = home.path / "Documents", deep = docs / "sub";
    ASSERT_TRUE(fm::createDirectories(deep));
    // One lies in a subfolder, so the sweep has to go down the tree.
    const fs::path stale[] = {fm::temporaryPathBeside(docs / "VxLibraryPath.archive"),
                              fm::temporaryPathBeside(deep / "take.m4a")};
    // Near misses of the temporary name: a suffix of three characters, no leading dot, and a dash
    // within the six characters of the suffix. The plain names must stay as well.
    const fs::path kept[] = {docs / "VxLibraryPath.archive", docs / ".notes.tmp-abc",
                             docs / "take.tmp-abcdef", docs / ".take.tmp-abc-ef",
                             deep / "song.mp3"};
    for (const auto& p : stale)
        ASSERT_TRUE(fm::writeFile(p, bytes("half")));
    for (const auto& p : kept)
        ASSERT_TRUE(fm::writeFile(p, bytes("keep")));
    // A link named like a temporary file is not followed to what it names.
    const fs::path outside = home.path / "outside.txt";
    ASSERT_TRUE(fm::writeFile(outside, bytes("outside")));
    const fs::path link = docs / ".outside.txt.tmp-Zz0123";
    fs::create_symlink(outside, link);

    // Makes sure that the names count as temporary before the sweep, so that their absence
    // afterwards means something.
    for (const auto& p : stale)
        EXPECT_TRUE(fm::isTemporaryName(p.filename().string())) << p;
    fm::removeStaleTemporaries(docs);
    for (const auto& p : stale)
        EXPECT_FALSE(fm::exists(p)) << p;
    for (const auto& p : kept)
        EXPECT_TRUE(fm::exists(p)) << p;
    EXPECT_TRUE(fm::exists(link));
    EXPECT_EQ(*fm::readFile(outside), bytes("outside"));
}

TEST(FileManager, DamagedFilesGoAsideUnderUniqueNamesAndCopiesReplaceInOneStep)
{
    TempHome home;
    const fs::path p = home.path / "VxLibraryPath.archive";
    std::vector<fs::path> aside;
    // The rounds follow each other at once, so a name built from the time in seconds alone would
    // collide. Each round also checks that the earlier name's stem and extension are kept and the
    // content has moved.
    for (const char* content : {"first", "second", "third"}) {
        ASSERT_TRUE(fm::writeFile(p, bytes(content)));
        auto moved = fm::keepAside(p);
        ASSERT_TRUE(moved) << moved.message();
        EXPECT_TRUE(moved->filename().string().starts_with("VxLibraryPath-unreadable-"));
        EXPECT_EQ(moved->extension(), ".archive");
        EXPECT_EQ(*fm::readFile(*moved), bytes(content));
        aside.push_back(*moved);
    }
    EXPECT_FALSE(fm::exists(p));
    EXPECT_NE(aside[0], aside[1]);
    EXPECT_NE(aside[1], aside[2]);
    EXPECT_FALSE(fm::keepAside(p)); // nothing there

    const fs::path copy = home.path / "copy";
    ASSERT_TRUE(fm::writeFile(p, bytes("v1")));
    ASSERT_TRUE(fm::keepCopy(p, copy));
    ASSERT_TRUE(fm::writeFileAtomically(p, bytes("v2")));
    EXPECT_EQ(*fm::readFile(copy), bytes("v1"));
    // Unlike copyItem, keepCopy replaces a destination that exists.
    ASSERT_TRUE(fm::keepCopy(p, copy));
    EXPECT_EQ(*fm::readFile(copy), bytes("v2"));
    // Three files set aside, the archive and its copy make five.
    EXPECT_EQ(fm::contentsOfDirectory(home.path)->size(), 5u); // no temporary left

    ASSERT_TRUE(fm::writeFileAtomically(home.path / "private", bytes("s"), fm::Flush::ToDisk, 0600));
    // The struct keyword is needed because stat is also the name of the function called below.
    struct stat st
    {
    };
    ASSERT_EQ(::stat((home.path / "private").c_str(), &st), 0);
    // st_mode also holds the file type, so the mask leaves just the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FileManager, MissingIsToldFromCannotRead)
{
    TempHome home;
    const fs::path p = home.path / "there";
    ASSERT_TRUE(fm::writeFile(p, bytes("x")));
    EXPECT_TRUE(fm::isMissing(home.path / "none"));
    // The system reports a path that runs through a plain file differently from an absent name,
    // yet both count as missing.
    EXPECT_TRUE(fm::isMissing(p / "below-a-file"));
    // From here to the end of the test files cannot be opened. It is declared after home, so it
    // ends first and home is cleaned up under normal conditions.
    NoFileDescriptors none;
    EXPECT_FALSE(fm::readFile(p));
    // The read failed although the file exists, so a caller must not take the failure as leave to
    // start afresh.
    EXPECT_FALSE(fm::isMissing(p));
}
