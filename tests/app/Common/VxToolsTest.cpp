/*
 * Checks the small helpers for texts, names, files and device facts that other code builds on.
 * Most are pure and are tested by tables of input and expected text, with the values chosen at the
 * edges where the result changes. The file helpers work in a temporary home and answer failures
 * with zero or false. The device kind and the locale are process-wide, so the tests that change
 * them set them back at the end.
 */
#include "Common/VxTools.h"
#include "Common/UtilityTools.h"
#include "Model/VxDeviceInfo.h"
#include "Model/VxFileModel.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

TEST(VxTools, ByteCountTextUsesTheLargestUnitUpTo1024)
{
    // A unit is left only above 1024 of it: 1024 stays in bytes, while 1025 is divided once and
    // shows 1.00 KB. The largest count is just under 2^64, which divided by 2^60 rounds to 16.00
    // EB.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0.00 bytes"},       {1024, "1024.00 bytes"}, {1025, "1.00 KB"},
        {1048576, "1024.00 KB"}, {1048577, "1.00 MB"},    {UINT64_MAX, "16.00 EB"},
    };
    for (auto [count, text] : cases)
        EXPECT_EQ(VxTools::byteCountText(count), text) << count;
}

TEST(VxTools, DurationTextCountsWholeSeconds)
{
    // The fraction is dropped, not rounded, so 61.7 gives 01:01. Hours appear from 3600 on and are
    // not wrapped into days: 360000 s is 100 hours.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},       {59.9, "00:59"},    {61.7, "01:01"},       {3599, "59:59"},
        {3600, "01:00:00"}, {7322, "02:02:02"}, {360000, "100:00:00"},
    };
    for (auto [seconds, text] : cases)
        EXPECT_EQ(UtilityTools::durationText(seconds), text);
}

TEST(VxTools, FractionTextTakesDigitsAfterThePoint)
{
    // Digits are cut, not rounded: 12.3456 gives 345 and not 346. A number with fewer digits than
    // asked for is refused; 7.0 counts as having one digit, a zero.
    EXPECT_EQ(VxTools::fractionText(3, 12.3456), "345");
    EXPECT_EQ(VxTools::fractionText(3, 2.125), "125");
    EXPECT_EQ(VxTools::fractionText(3, 1.5), "Invalid input");
    EXPECT_EQ(VxTools::fractionText(3, 7.0), "Invalid input");
    EXPECT_EQ(VxTools::fractionText(1, 7.0), "0");
}

TEST(VxTools, VideoExtensionsMatchExactlyIgnoringCase)
{
    EXPECT_TRUE(VxTools::isVideoExtension("MOV"));
    EXPECT_TRUE(VxTools::isVideoExtension("mp4"));
    EXPECT_FALSE(VxTools::isVideoExtension("m4v"));
    EXPECT_FALSE(VxTools::isVideoExtension(".mp4"));
}

TEST(VxTools, NamesAndStampsHaveTheirPatterns)
{
    EXPECT_TRUE(std::regex_match(VxTools::makeTimestampName(), std::regex(R"(\d{13})")));
    EXPECT_TRUE(std::regex_match(VxTools::makeDatedTitle("Mix"), std::regex(R"(Mix-\d{4}-\d{6})")));
    // The first of equal elements stays in its place, so the order is 3, 1, 2 and not sorted.
    EXPECT_EQ(VxTools::uniqueElements(std::vector<int>{3, 1, 3, 2, 1}),
              (std::vector<int>{3, 1, 2}));
}

TEST(VxTools, FileHelpersReportFailureNeutrally)
{
    TempHome home;
    const std::string dir = home.path.string();
    std::ofstream(dir + "/song.mp3") << std::string(2048, 'x');
    std::ofstream(dir + "/song(1).mp3") << "x";
    std::ofstream(dir + "/notes") << "x";
    EXPECT_EQ(VxTools::fileSizeBytes(dir + "/song.mp3"), 2048u);
    EXPECT_EQ(VxTools::fileSizeText(dir + "/song.mp3"), "2.00 KB");
    // A missing file has the same size as an empty one, so a caller cannot tell them apart by this
    // number.
    EXPECT_EQ(VxTools::fileSizeBytes(dir + "/missing"), 0u);
    EXPECT_EQ(VxTools::fileSizeText(dir + "/missing"), "0.00 bytes");
    // song(1).mp3 exists too, so the next free number is 2. A name without an extension gets its
    // number at the end.
    EXPECT_EQ(VxTools::uniqueFileURL(dir + "/song.mp3"), dir + "/song(2).mp3");
    EXPECT_EQ(VxTools::uniqueFileURL(dir + "/notes"), dir + "/notes(1)");
    EXPECT_EQ(VxTools::uniqueFileURL(dir + "/free.wav"), dir + "/free.wav");
    EXPECT_TRUE(VxTools::copyFile(dir + "/notes", dir + "/copy"));
    // An existing target is not overwritten; the second copy reports failure instead.
    EXPECT_FALSE(VxTools::copyFile(dir + "/notes", dir + "/copy"));
    EXPECT_FALSE(VxTools::copyFile(dir + "/missing", dir + "/copy2"));
    VxTools::deleteFile(dir + "/copy");
    EXPECT_FALSE(std::filesystem::exists(dir + "/copy"));
    VxTools::deleteFile(dir + "/copy"); // only a console line
    VxTools::deleteFile(std::nullopt);
    EXPECT_TRUE(VxTools::createDirectory());
    ASSERT_TRUE(VxTools::documentsURL());
    // The folder exists by now, and that counts as success, so the call can be repeated.
    EXPECT_TRUE(VxTools::createDirectory());
}

TEST(VxTools, DeviceNamesComeFromTheTable)
{
    // An identifier that the table does not know comes back unchanged, as with iPhone15,4.
    const std::pair<const char*, const char*> cases[] = {
        {"iPhone12,8", "iPhone SE2"}, {"iPhone8,4", "iPhone SE"},   {"iPad6,11", "iPad 5"},
        {"iPhone14,6", "iPhone SE3"}, {"iPhone15,4", "iPhone15,4"}, {"iPad13,1", "iPad13,1"},
        {"arm64", "arm64"},
    };
    for (auto [id, name] : cases)
        EXPECT_EQ(VxTools::deviceModelName(id), name);
    // The two host identifiers differ: x86_64 counts as a pad and arm64 does not.
    EXPECT_FALSE(VxTools::isPadDevice("arm64"));
    EXPECT_TRUE(VxTools::isPadDevice("x86_64"));
    EXPECT_TRUE(VxTools::isPadDevice("iPad12,1"));
}

TEST(VxTools, DeviceFollowsTheAppProfileNotTheHost)
{
    VxTools::setDeviceKind(VxDeviceKind::Phone);
    VxDeviceInfo phone;
    EXPECT_FALSE(phone.isIPad);
    EXPECT_EQ(phone.deviceType, VxTools::deviceModelName(phone.productType));
    EXPECT_NE(phone.deviceType, phone.productType);
    EXPECT_FALSE(phone.isSE);
    VxTools::setDeviceKind(VxDeviceKind::Tablet);
    VxDeviceInfo tablet;
    // The kind is read while the info object is built, so going back to the phone here does not
    // change the tablet made just before.
    VxTools::setDeviceKind(VxDeviceKind::Phone);
    EXPECT_TRUE(tablet.isIPad);
    EXPECT_EQ(tablet.productType.rfind("iPad", 0), 0u);
}

TEST(VxTools, LanguageFamilyOfTheLocalization)
{
    // Simplified script gives "cn" whatever the region, while traditional script does so only with
    // the region CN.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-Hans", "cn"}, {"zh-Hant-CN", "cn"}, {"zh-Hans-US", "cn"}, {"zh-Hant-TW", "en"},
        {"zh-Hant", "en"}, {"en", "en"},         {"ja", "en"},
    };
    for (auto [loc, lang] : cases)
        EXPECT_EQ(VxTools::currentLanguage(loc), lang) << loc;
}

TEST(VxTools, CountryCodeIsTheLocaleRegion)
{
    const char* saved = std::getenv("LC_ALL");
    // Copied because the setenv calls below may invalidate the pointer; after them the pointer
    // serves only to tell whether the variable was set.
    const std::string keep = saved ? saved : "";
    setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(VxTools::getCountryCode(), "US");
    // A locale without a region gives no code instead of a guessed one.
    setenv("LC_ALL", "en", 1);
    EXPECT_FALSE(VxTools::getCountryCode());
    if (saved)
        setenv("LC_ALL", keep.c_str(), 1);
    else
        unsetenv("LC_ALL");
}
