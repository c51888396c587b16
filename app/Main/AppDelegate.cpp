/*
 * Runs the app's launch and takes in shared files. didFinishLaunching connects lower-level code to
 * the UI, starts the services, chooses the first screen and sets up audio, then unpacks the
 * bundled web server folder. Failures in the audio and unpacking steps are logged and do not stop
 * the launch. openURL stores a received file's path and tells the main tabs if they are already
 * up.
 */
#include "Main/AppDelegate.h"

#include "Common/Widgets/AppConstants.h"
#include "Main/MyTabBarController.h"
#include "Main/ShareHandoff.h"
#include "Main/ShellRoutes.h"
#include "Main/ZipArchive.h"
#include "ScreenBase/VxAdService.h"
#include "Settings/VxAppGuideController.h"
#include "Settings/VxHttpScheduleService.h"

#include "Common/SystemUtils.h"
#include "Common/VxTools.h"
#include "Common/Widgets/VxCommonHud.h"
#include "Engine/VxFfmpegUtils.h"
#include "Storage/DbManager.h"
#include "audio/device/AudioSession.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "services/Ads.h"
#include "services/Analytics.h"
#include "services/CrashReporting.h"
#include "services/TrackingAuthorization.h"
#include "ui/Screen.h"
#include "ui/controllers/ViewController.h"
#include "ui/dialogs/StatusHud.h"

#include <filesystem>

AppDelegate::AppDelegate() : scheduleService(VxHttpScheduleService::shared())
{
    installShellRoutes();
}

AppDelegate::~AppDelegate()
{
    // The notification center must not keep an observer entry for an object that is being
    // destroyed.
    fnd::NotificationCenter::defaultCenter().removeObservers(this);
}

AppDelegate* AppDelegate::shared()
{
    // The cast is unchecked and relies on the active ShellState being an AppDelegate. The result
    // may be null, as the ad callback below allows for.
    return static_cast<AppDelegate*>(ShellState::active());
}

void AppDelegate::showMainTabs()
{
    if (window) ui::setRootViewController(*window, std::make_shared<MyTabBarController>());
}

bool AppDelegate::didFinishLaunching()
{
    // The lower floors learn what they need of the UI here, before anything reads it.
    VxTools::setDeviceKind(ui::Screen::main().isTablet() ? VxDeviceKind::Tablet
                                                         : VxDeviceKind::Phone);
    // The loading display is hidden before the hint appears, so a failed operation does not leave
    // it on screen.
    VxFfmpegUtils::showFailureHint = [](const std::string& hint) {
        VxCommonHud::hideLoading();
        VxCommonHud::showTipsHint(hint);
    };
    // Comes before the first controller is created, so its texts and button titles already use the
    // lookup.
    installLocalizedTexts();
    DbManager::shared();
    ui::StatusHud::setMaximumDismissTimeInterval(2.0);
    ui::StatusHud::setDefaultMaskType(ui::HudMask::Clear);
    // Without a key, analytics stay off and the launch goes on.
    if (auto key = fnd::Bundle::main().infoString(analyticsAppKeyEntry))
        services::Analytics::initialize(*key);
    else
        fnd::log(std::string("no event-analytics key: Info.plist lacks ") + analyticsAppKeyEntry);
    SystemUtils::shared();

    std::shared_ptr<ui::ViewController> root;
    // A count of 0 leads to the guide; other values lead straight to the main tabs.
    if (SystemUtils::openAppTimes() != 0)
        root = std::make_shared<MyTabBarController>();
    else
        root = std::make_shared<VxAppGuideController>();
    if (window) ui::setRootViewController(*window, root);

    setupAudioSession();
    SystemUtils::appInstallTime();
    services::CrashReporting::configure();
    // The callback can arrive later, so it looks the delegate up again instead of capturing this.
    services::MobileAds::shared().start([](const services::InitializationStatus& status) {
        fnd::log("MobileAds start status=" + status.description);
        if (auto* app = AppDelegate::shared()) app->loadLaunchInterstitial();
    });
    services::TrackingAuthorization::requestAuthorization(
        [](services::TrackingAuthorizationStatus status) {
            fnd::log("requestTrackingAuthorization status=" +
                     std::string(services::toString(status)));
        });
    unpackWebServerArchive();
    return true;
}

void AppDelegate::setupAudioSession()
{
    auto& session = audio::AudioSession::shared();
    // The category is set only after activation succeeds, so at most one of the two errors is
    // logged. Remote control events are requested in either case.
    if (auto s = session.setActive(true); !s) {
        fnd::log("setupAudioSession error: " + s.message());
    } else if (auto c = session.setCategory(audio::SessionCategory::Playback); !c) {
        fnd::log("setupAudioSession error: " + c.message());
    }
    ui::Application::shared().beginReceivingRemoteControlEvents();
}

void AppDelegate::loadLaunchInterstitial()
{
    auto& service = VxAdService::shared();
    // This flag turns the launch ad off.
    if (service->TFDebugVersion) return;
    service->loadInterstitial();
}

void AppDelegate::unpackWebServerArchive()
{
    auto archive = fnd::Bundle::main().pathForResource("HqWebServer", "zip");
    // With no bundled archive, an existing web root stays as it is.
    if (!archive) return;
    // Unpacked into a new folder of ours that then takes the web root's place: whatever was
    // there, a link included, is replaced and never written through.
    namespace fs = std::filesystem;
    const fs::path documents = fnd::Paths::documents();
    const fs::path fresh = documents / ".HqWebServer.unpacking";
    const fs::path old = documents / ".HqWebServer.old";
    const fs::path root = documents / "HqWebServer";
    std::error_code ec;
    // Leftovers of an interrupted run go first. create_directories also returns false when the
    // folder already exists, so a leftover that could not be removed ends the work here, before
    // the web root is touched.
    fs::remove_all(fresh, ec);
    fs::remove_all(old, ec);
    if (!fs::create_directories(fresh, ec)) {
        fnd::log("unzip HqWebServer.zip failed: cannot make " + fresh.string());
        return;
    }
    // The archive must hold a real folder named HqWebServer at its top level. symlink_status does
    // not follow links, so a link of that name is refused.
    if (auto s = ZipArchive::unzip(*archive, fresh); !s) {
        fnd::log("unzip HqWebServer.zip failed: " + s.message());
    } else if (fs::symlink_status(fresh / "HqWebServer", ec).type() != fs::file_type::directory) {
        fnd::log("unzip HqWebServer.zip failed: no folder HqWebServer in it");
    } else {
        ec.clear();
        const bool existed = fs::symlink_status(root, ec).type() != fs::file_type::not_found;
        // Finding nothing at root can leave an error in ec, which would otherwise pass for a
        // failed rename and block a first installation.
        ec.clear();
        // The current root is moved aside before the new one takes its name. If this move fails,
        // the root stays where it was and the new folder is not installed.
        if (existed) fs::rename(root, old, ec);
        if (!ec) {
            fs::rename(fresh / "HqWebServer", root, ec);
            // The old web root comes back rather than none.
            std::error_code back;
            // The way back has its own error code, so the log below still shows why the new folder
            // could not be put in place.
            if (ec && existed) fs::rename(old, root, back);
        }
        if (ec) fnd::log("unzip HqWebServer.zip failed: " + ec.message());
    }
    fs::remove_all(fresh, ec);
    fs::remove_all(old, ec);
}

bool AppDelegate::openURL(const std::string& url)
{
    auto destination = ShareHandoff::receive(url);
    // A URL that yields no file still counts as handled, so the result is true on both paths.
    if (!destination) return true;
    // The path is stored before the notification is posted, so observers can read it at once.
    // While the main tabs are not up, it is kept without a notification.
    shareFilePath = *destination;
    if (haveShowMainTab)
        fnd::NotificationCenter::defaultCenter().post(receiveShareFileNotification);
    return true;
}
