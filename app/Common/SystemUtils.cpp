/*
 * Loads the saved settings once, derives the editor's layout sizes from their track height and
 * keeps the two in step when the height changes. The usage readers are static and go straight to
 * the user defaults, so they need no instance.
 */
#include "Common/SystemUtils.h"

#include "Storage/VxCacheManager.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"

SystemUtils& SystemUtils::shared()
{
    // Initialised on first use; the language makes concurrent first calls wait for one
    // construction.
    static SystemUtils instance;
    return instance;
}

SystemUtils::SystemUtils()
    : homePlayControlModel(std::make_shared<VxPlayControlModel>()),
      deviceInfo(std::make_shared<VxDeviceInfo>())
{
    systemSetting = VxCacheManager::shared().loadSystemSetting();
    editPageProperty = std::make_shared<EditPageProperty>();
    // Needs both the settings and the layout object, so it comes last.
    applyTrackHeight();
}

void SystemUtils::applyTrackHeight()
{
    if (systemSetting->trackHeight == Track_Height::Large_Track_Height)
        editPageProperty->applyLargeSize();
    else
        editPageProperty->applyStandardSize();
}

void SystemUtils::updateTrackHeight(Track_Height height)
{
    systemSetting->trackHeight = height;
    VxCacheManager::shared().saveSystemSetting(*systemSetting);
    applyTrackHeight();
}

int64_t SystemUtils::openAppTimes()
{
    return fnd::UserDefaults::standard().integer("openAppTimes");
}

int64_t SystemUtils::openEditPageTimes()
{
    return fnd::UserDefaults::standard().integer("openEditPageTimes");
}

int64_t SystemUtils::allImportTimes()
{
    return fnd::UserDefaults::standard().integer("allImportTimes");
}

bool SystemUtils::haveShowEditGuide()
{
    return fnd::UserDefaults::standard().boolValue("haveShowEditGuide");
}

double SystemUtils::appInstallTime()
{
    auto& defaults = fnd::UserDefaults::standard();
    // A stored value that is not a number is treated like none: the present time replaces it.
    if (auto stored = defaults.object("appInstallTime"))
        if (auto seconds = stored->asNumber()) return *seconds;
    const double now = fnd::nowSeconds();
    defaults.setDouble("appInstallTime", now);
    defaults.synchronize();
    return now;
}
