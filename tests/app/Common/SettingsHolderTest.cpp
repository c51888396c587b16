/*
 * Checks the settings that outlive a run of the app: counters, track height, install time, device
 * identifier and download flag. A test starts from a temporary home, so nothing is stored at first
 * and the defaults show. Values are then written through the store itself and read through the
 * app's helpers, or the other way round, which shows that both use the same keys. A restart is
 * imitated by building a second object or opening the stored file again.
 */
#include "Common/BaseFileUtilNError.h"
#include "Common/SystemConfig.h"
#include "Common/SystemUtils.h"
#include "Common/VxUserDefaultsMgr.h"
#include "Storage/VxCacheManager.h"
#include "foundation/UserDefaults.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <regex>

TEST(SystemUtils, FreshInstallationReadsZeroCountersAndStandardLanes)
{
    TempHome home;
    EXPECT_EQ(SystemUtils::openAppTimes(), 0);
    EXPECT_EQ(SystemUtils::openEditPageTimes(), 0);
    EXPECT_EQ(SystemUtils::allImportTimes(), 0);
    EXPECT_FALSE(SystemUtils::haveShowEditGuide());
    SystemUtils utils;
    EXPECT_EQ(utils.editPageProperty->trackHeight, 90);
    EXPECT_EQ(utils.systemSetting->stopAfterPlayMinutes, 10);
    EXPECT_FALSE(utils.homePlayControlModel->isPlaying);
    ASSERT_TRUE(utils.deviceInfo);

    // Written behind the helpers' back: they must read the store on each call instead of keeping
    // the zeros returned above.
    fnd::UserDefaults::standard().setInteger("openAppTimes", 3);
    fnd::UserDefaults::standard().setBool("haveShowEditGuide", true);
    EXPECT_EQ(SystemUtils::openAppTimes(), 3);
    EXPECT_TRUE(SystemUtils::haveShowEditGuide());
}

TEST(SystemUtils, TrackHeightIsStoredAndPicksTheLayout)
{
    TempHome home;
    SystemSettingModel large;
    large.trackHeight = Track_Height::Large_Track_Height;
    // Saved before the object is built, because the constructor takes the lane height from the
    // stored setting.
    VxCacheManager::shared().saveSystemSetting(large);
    SystemUtils utils;
    EXPECT_EQ(utils.editPageProperty->trackHeight, 180);
    EXPECT_EQ(utils.editPageProperty->partHeight, 180);
    // The update has to reach both the object in use and the stored setting, or the next start
    // would bring back the old height.
    utils.updateTrackHeight(Track_Height::Standard_Track_Height);
    EXPECT_EQ(utils.editPageProperty->trackHeight, 90);
    EXPECT_EQ(VxCacheManager::shared().loadSystemSetting()->trackHeight,
              Track_Height::Standard_Track_Height);
    utils.updateTrackHeight(Track_Height::Large_Track_Height);
    // A new object stands for the next start of the app and sees only what was stored.
    SystemUtils restarted;
    EXPECT_EQ(restarted.editPageProperty->trackHeight, 180);
}

TEST(SystemUtils, InstallTimeIsStoredOnceAndKept)
{
    TempHome home;
    const double first = SystemUtils::appInstallTime();
    EXPECT_GT(first, 1.6e9);
    // The first call stores the time and later calls return it, so the two doubles are exactly
    // equal.
    EXPECT_EQ(SystemUtils::appInstallTime(), first);
    EXPECT_EQ(fnd::UserDefaults::standard().doubleValue("appInstallTime"), first);
}

TEST(VxUserDefaultsMgr, KindsAndDefaults)
{
    TempHome home;
    // A missing value counts as true for this key. Only a stored boolean changes that: the text
    // "no" under the other key is of the wrong kind and leaves the default in force.
    EXPECT_TRUE(VxUserDefaultsMgr::boolForKey("message_page_show_wechat"));
    fnd::UserDefaults::standard().setBool("message_page_show_wechat", false);
    EXPECT_FALSE(VxUserDefaultsMgr::boolForKey("message_page_show_wechat"));
    fnd::UserDefaults::standard().setString("more_page_show_wechat", "no");
    EXPECT_TRUE(VxUserDefaultsMgr::boolForKey("more_page_show_wechat"));

    fnd::UserDefaults::standard().setInteger("current_speech_voice", 4);
    // A number under a text key reads as no value and is not converted to "4".
    EXPECT_FALSE(VxUserDefaultsMgr::stringForKey("current_speech_voice"));
    fnd::UserDefaults::standard().setString("current_speech_voice", "en-US");
    EXPECT_EQ(VxUserDefaultsMgr::stringForKey("current_speech_voice"), "en-US");
    EXPECT_FALSE(VxUserDefaultsMgr::extractTaskId());
    fnd::UserDefaults::standard().setString("extractTaskId", "T1");
    EXPECT_EQ(VxUserDefaultsMgr::extractTaskId(), "T1");
}

TEST(VxUserDefaultsMgr, DeviceUuidIsMadeOnceForTheInstallation)
{
    TempHome home;
    const std::string uuid = VxUserDefaultsMgr::deviceUuid();
    EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                                                  "[0-9a-f]{12}")));
    EXPECT_EQ(VxUserDefaultsMgr::deviceUuid(), uuid);
    // Opening the file separately shows that the identifier has reached the disk and not only the
    // shared object's memory.
    fnd::UserDefaults reopened(home.path / "Preferences" / "defaults.plist");
    EXPECT_EQ(reopened.string("uuid"), uuid);
}

TEST(SystemConfig, DownloadFlagKeptInTheUserDefaults)
{
    TempHome home;
    auto& defaults = fnd::UserDefaults::standard();
    SystemConfig none("false", std::nullopt, std::nullopt);
    EXPECT_EQ(none.isdownload, "false");
    EXPECT_EQ(defaults.string("isdownload"), "false");
    defaults.setString("isdownload", "true");
    // A stored "true" wins over "false" as the argument, so a finished download is not forgotten.
    // Another argument, such as "yes" below, replaces the stored value.
    SystemConfig kept("false", "note", "stamp");
    EXPECT_EQ(kept.isdownload, "true");
    EXPECT_EQ(defaults.string("isdownload"), "true");
    EXPECT_FALSE(kept.testMode);
    SystemConfig other("yes", std::nullopt, std::nullopt);
    EXPECT_EQ(other.isdownload, "yes");
    EXPECT_EQ(defaults.string("isdownload"), "yes");
}

TEST(SystemConfig, DecodingNeedsTestMode)
{
    auto config =
        SystemConfig::decode(nlohmann::json::parse(R"({"isdownload":"1","testMode":true})"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->isdownload, "1");
    EXPECT_FALSE(config->noteMessage);
    EXPECT_FALSE(config->noteMessageStamp);
    EXPECT_TRUE(config->testMode);
    // Fields without a value are left out of the text instead of being written as null.
    EXPECT_EQ(config->encode().dump(), R"({"isdownload":"1","testMode":true})");
    // testMode is required and must be a real boolean: leaving it out, giving the number 1 or
    // passing an array makes the decoding fail.
    EXPECT_FALSE(SystemConfig::decode(nlohmann::json::parse(R"({"isdownload":"1"})")));
    EXPECT_FALSE(SystemConfig::decode(nlohmann::json::parse(R"({"testMode":1})")));
    EXPECT_FALSE(SystemConfig::decode(nlohmann::json::parse(R"([true])")));

    EXPECT_EQ(baseFileUtilNErrorFromRaw(900), BaseFileUtilNError::fileopenFailed);
    EXPECT_EQ(baseFileUtilNErrorFromRaw(999), BaseFileUtilNError::unsupportedType);
    // A number that matches no case gives no value, so callers must handle an empty result.
    EXPECT_FALSE(baseFileUtilNErrorFromRaw(901));
    EXPECT_EQ(errorCode(BaseFileUtilNError::unsupportedType), 999);
}
