#include "foundation/FileManager.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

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
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);

    ASSERT_TRUE(fm::writeFile(p, bytes("old content that is longer")));
    ASSERT_TRUE(fm::writeFile(p, bytes("new")));
    EXPECT_EQ(*fm::readFile(p), bytes("new"));

    ASSERT_TRUE(fm::writeFileAtomically(p, big));
    EXPECT_EQ(*fm::readFile(p), big);
    EXPECT_EQ(*fm::contentsOfDirectory(home.path), std::vector<std::string>{"a.bin"});
    EXPECT_EQ(*fm::fileSize(p), big.size());

    ASSERT_TRUE(fm::writeFileAtomically(p, {}));
    EXPECT_TRUE(fm::readFile(p)->empty());
}

TEST(FileManager, FailuresSayWhatAndLeaveThingsAsTheyWere)
{
    TempHome home;
    const fs::path a = home.path / "a.txt", b = home.path / "b.txt", missing = home.path / "none";
    ASSERT_TRUE(fm::writeFile(a, bytes("A")));
    ASSERT_TRUE(fm::writeFile(b, bytes("B")));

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
    EXPECT_EQ(*fm::contentsOfDirectory(home.path / "copy"), (std::vector<std::string>{"deep", "top"}));
    EXPECT_FALSE(fm::copyItem(src, home.path / "copy")); // destination exists

    ASSERT_TRUE(fm::moveItem(home.path / "copy", home.path / "moved"));
    EXPECT_FALSE(fm::exists(home.path / "copy"));
    EXPECT_TRUE(fm::isDirectory(home.path / "moved" / "deep"));
    EXPECT_FALSE(fm::isDirectory(home.path / "moved" / "top"));

    ASSERT_TRUE(fm::removeItem(home.path / "moved"));
    EXPECT_FALSE(fm::exists(home.path / "moved"));
    EXPECT_TRUE(fm::exists(src / "top"));
}

TEST(FileManager, DatesAreSecondsSince1970)
{
    TempHome home;
    const fs::path p = home.path / "d";
    ASSERT_TRUE(fm::writeFile(p, bytes("x")));
    const double wall = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(*fm::modificationDate(p), wall, 120);
    EXPECT_NEAR(*fm::creationDate(p), wall, 120);
}
