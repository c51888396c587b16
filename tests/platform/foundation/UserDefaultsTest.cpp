/*
 * Stores settings through one UserDefaults object and reads them back through another opened on
 * the same property list, so that most checks are about what reached the disk. Each test works
 * inside its own TempHome, which keeps the files of one test out of the next. The later tests put
 * a damaged, unreadable or oddly encoded file at the path, or set values the format refuses. They
 * then check both halves of the bargain: old content is not lost, and later settings are still
 * saved.
 */
#include "foundation/UserDefaults.h"
#include "foundation/FileManager.h"
#include "foundation/Paths.h"
#include "support/TempHome.h"
#include "support/foundation/NoFileDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using fnd::UserDefaults;
using fnd::Value;

TEST(UserDefaults, EveryKindSurvivesAReopenAndStaysDistinct)
{
    TempHome home;
    const auto file = home.path / "prefs.plist";
    {
        // This object lives only in the inner scope, so it is gone before the file is opened again
        // and the checks below cannot be answered from its memory.
        UserDefaults d(file);
        d.setInteger("openAppTimes", 3);
        d.setInteger("negative", -5);
        // A quarter and a half are exact in binary, so the times can be compared with plain
        // equality after the trip through the file.
        d.setDouble("appInstallTime", 1700000000.25);
        d.setBool("haveShowEditGuide", true);
        d.setString("uuid", "0f8e2f8a-7c1b-4c39-9d3e-1a2b3c4d5e6f");
        d.setString("one", "1");
        d.setData("blob", fnd::Data{0, 1, 255});
        d.setArray("list", {Value(1), Value("two"), Value(Value::Array{Value(false)})});
        d.setDictionary("dict", {{"a", Value(1.5)}, {"b", Value(fnd::Timestamp{1700000000.5})}});
    }
    UserDefaults d(file);
    EXPECT_EQ(d.integer("openAppTimes"), 3);
    // The kind is checked besides the number, since the number alone would not show that the entry
    // came back as an integer.
    EXPECT_EQ(d.object("openAppTimes")->kind(), Value::Kind::Integer);
    EXPECT_EQ(d.integer("negative"), -5);
    EXPECT_EQ(d.doubleValue("appInstallTime"), 1700000000.25);
    // Comparing the whole Value catches a flag that came back as the integer 1, because
    // Value(true) and Value(1) are unequal.
    EXPECT_EQ(d.object("haveShowEditGuide"), Value(true));
    EXPECT_EQ(d.string("uuid"), "0f8e2f8a-7c1b-4c39-9d3e-1a2b3c4d5e6f");
    EXPECT_EQ(d.object("one"), Value("1"));
    EXPECT_FALSE(d.string("openAppTimes")); // an integer is no text
    EXPECT_EQ(d.integer("one"), 0);          // nor a text an integer
    EXPECT_EQ(d.data("blob"), (fnd::Data{0, 1, 255}));
    EXPECT_EQ(d.object("list"), Value(Value::Array{Value(1), Value("two"), Value(Value::Array{Value(false)})}));
    const auto dict = d.dictionary("dict");
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->at("a"), Value(1.5));
    EXPECT_EQ(dict->at("b").asDate()->secondsSince1970, 1700000000.5);
}

TEST(UserDefaults, AbsentKeysReadAsNothingOrZero)
{
    TempHome home;
    UserDefaults d(home.path / "p.plist");
    EXPECT_FALSE(d.object("missing"));
    EXPECT_EQ(d.integer("missing"), 0);
    EXPECT_EQ(d.doubleValue("missing"), 0);
    EXPECT_FALSE(d.boolValue("missing"));
    // A stored false and an absent key both read as false through boolValue; object() is what
    // tells them apart.
    d.setBool("flag", false);
    EXPECT_TRUE(d.object("flag")); // present, though false
    d.removeObject("flag");
    EXPECT_FALSE(d.object("flag"));
    // Setting a null Value leaves the key absent, just as removeObject does.
    d.set("gone", Value());
    EXPECT_FALSE(d.object("gone"));
    EXPECT_TRUE(d.synchronize());
}

TEST(UserDefaults, StandardLivesInPreferencesOfTheCurrentHome)
{
    {
        TempHome home;
        // standard() is asked for again in the second home and must not show what was set in the
        // first, so it has to follow the current home rather than keep its first file.
        UserDefaults::standard().setInteger("allImportTimes", 2);
        EXPECT_TRUE(fnd::FileManager::exists(fnd::Paths::preferences() / "defaults.plist"));
        EXPECT_EQ(UserDefaults(fnd::Paths::preferences() / "defaults.plist").integer("allImportTimes"), 2);
    }
    TempHome fresh;
    EXPECT_FALSE(UserDefaults::standard().object("allImportTimes"));
}

TEST(UserDefaults, EachDamagedFileIsKeptAsideUnderItsOwnName)
{
    TempHome home;
    const auto file = home.path / "p.plist";
    // The first sample starts like a binary property list and the second like an XML one, but both
    // break off before any usable content.
    const fnd::Data junk1 = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
    const fnd::Data junk2 = {'<', '?', 'x', 'm', 'l'};
    // A key holding a NUL, which libplist cannot take.
    const fnd::Data junk3 = *fnd::FileManager::readFile(
        std::filesystem::path(TEMBRIX_SOURCE_DIR) / "tests/platform/foundation/fuzzed/KeyWithNul.plist");
    // Every round puts the next damaged content at the same path, over the good file the previous
    // round saved. Opening must yield an empty store, and the next set must produce a readable
    // file again.
    for (const auto& junk : {junk1, junk2, junk3}) {
        ASSERT_TRUE(fnd::FileManager::writeFile(file, junk));
        UserDefaults d(file);
        EXPECT_FALSE(d.object("anything"));
        d.setInteger("k", 1);
        EXPECT_EQ(UserDefaults(file).integer("k"), 1);
    }
    std::vector<fnd::Data> kept;
    const auto names = fnd::FileManager::contentsOfDirectory(home.path);
    // The kept names differ in a part not fixed here, so they are matched by prefix and suffix and
    // the contents are searched for in any order.
    for (const auto& name : *names)
        if (name.starts_with("p-unreadable-") && name.ends_with(".plist"))
            kept.push_back(*fnd::FileManager::readFile(home.path / name));
    // Three files mean that a later damaged file did not replace one kept earlier.
    ASSERT_EQ(kept.size(), 3u);
    for (const auto& junk : {junk1, junk2, junk3})
        EXPECT_NE(std::find(kept.begin(), kept.end(), junk), kept.end());
}

TEST(UserDefaults, AFileThatCannotBeReadNowIsNeitherMovedNorOverwritten)
{
    TempHome home;
    const auto file = home.path / "p.plist";
    UserDefaults(file).setInteger("openAppTimes", 7);
    const auto before = *fnd::FileManager::readFile(file);
    // The optional lets the store be built while no file can be opened and still be used after
    // that state has ended.
    std::optional<UserDefaults> d;
    {
        NoFileDescriptors none;
        d.emplace(file);
        d->setInteger("allImportTimes", 1); // refused: the stored settings are unknown
    }
    // The bytes are unchanged, and the single directory entry below shows that no copy was set
    // aside: a file that fails to open is not treated as a damaged one.
    EXPECT_EQ(*fnd::FileManager::readFile(file), before);
    EXPECT_EQ(fnd::FileManager::contentsOfDirectory(home.path)->size(), 1u);
    EXPECT_EQ(d->integer("openAppTimes"), 7); // read once descriptors are back
    d->setInteger("allImportTimes", 2);
    // The new setting joins the old one on disk, so the late read came before the save.
    EXPECT_EQ(UserDefaults(file).integer("openAppTimes"), 7);
    EXPECT_EQ(UserDefaults(file).integer("allImportTimes"), 2);
}

TEST(UserDefaults, TextsThatCannotBeStoredWholeAreRefusedAndBlockNothing)
{
    TempHome home;
    const auto file = home.path / "p.plist";
    UserDefaults d(file);
    d.setString("name", "café");
    // A lone e9 byte is é in Latin-1 but not valid UTF-8.
    d.setString("latin1", "caf\xe9");
    // The explicit length of 3 keeps the NUL and the b; built from the literal alone, the string
    // would end after the a.
    d.setString("nul", std::string("a\0b", 3));
    // The byte ff occurs nowhere in UTF-8, and here it sits inside a container, so nested texts
    // must be checked too.
    d.setDictionary("nested", {{"k", Value("\xff")}});
    d.setString("bad\xe9key", "v");
    d.setInteger("after", 1);
    UserDefaults back(file);
    EXPECT_EQ(back.string("name"), "café");
    EXPECT_FALSE(back.object("latin1"));
    EXPECT_FALSE(back.object("nul"));
    EXPECT_FALSE(back.object("nested"));
    EXPECT_FALSE(back.object("bad\xe9key"));
    EXPECT_EQ(back.integer("after"), 1);
}

TEST(UserDefaults, DatesOfTheFileAreWrittenBackAsReadAndDatesTheFormatCannotHoldAreRefused)
{
    TempHome home;
    const auto file = home.path / "p.plist";
    // Works on a copy, because the set below saves into the file.
    std::filesystem::copy_file(std::filesystem::path(TEMBRIX_SOURCE_DIR) /
                                   "tests/platform/foundation/fuzzed/DateBefore1933.plist",
                               file);
    std::optional<Value> installed;
    {
        UserDefaults d(file);
        installed = d.object("installed");
        ASSERT_TRUE(installed && installed->asDate());
        EXPECT_EQ(installed->asDate()->secondsSince1970,
                  978307200.0 - 2147483648.5); // 1932-12-13 20:45:51.5
        d.setInteger("after", 1);
        // Counted from 2001 this date is 4102444800 - 978307200 = 3124137600 seconds, more than
        // the 2147483647 a signed 32-bit count can hold.
        d.set("year 2100", Value(fnd::Timestamp{4102444800.0}));
    }
    UserDefaults back(file);
    EXPECT_EQ(back.object("installed"), installed);
    EXPECT_EQ(back.string("name"), "kept");
    EXPECT_EQ(back.integer("after"), 1);
    EXPECT_FALSE(back.object("year 2100"));
}

TEST(UserDefaults, AFileWithLatin1TextsReadsThemAsSuchAndSavesAgain)
{
    TempHome home;
    const auto file = home.path / "p.plist";
    // The header claims UTF-8 while the key and the text hold bare e9 bytes, so the claim and the
    // content disagree.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">"
                             "<dict><key>caf\xe9</key><string>\xe9t\xe9</string></dict></plist>";
    ASSERT_TRUE(fnd::FileManager::writeFile(file, fnd::Data(text.begin(), text.end())));
    UserDefaults d(file);
    EXPECT_EQ(d.string("café"), "été");
    // Any set saves the whole dictionary, so the converted texts must be storable for this to
    // succeed.
    d.setInteger("after", 1);
    UserDefaults back(file);
    EXPECT_EQ(back.string("café"), "été");
    EXPECT_EQ(back.integer("after"), 1);
}
