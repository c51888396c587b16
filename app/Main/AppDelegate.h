#pragma once

#include "ScreenBase/ShellState.h"

#include "ui/app/Application.h"

#include <memory>
#include <optional>
#include <string>

class VxHttpScheduleService;

// The application delegate: runs the launch sequence, takes files handed over by other
// programs, and holds what the shell shares process-wide. Main thread only.
class AppDelegate : public ui::ApplicationDelegate, public ShellState
{
public:
    // Obtains the message polling service (which polls once at once) and installs the shell's
    // routes. The newest delegate is the one shared() gives.
    AppDelegate();
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    static AppDelegate* shared();

    void showMainTabs() override;

    // The launch sequence; always true.
    bool didFinishLaunching();
    bool didFinishLaunching(ui::Application&) override { return didFinishLaunching(); }
    bool openUrl(ui::Application&, const std::string& url) override { return openURL(url); }
    // A hand-off address "Tembrix://<name>": moves the file from the shared container into
    // Documents, remembers its path in shareFilePath and, once the main tab screen has been
    // shown, posts "VxReceiveShareFileNotification". Always true.
    bool openURL(const std::string& url);

    // Launch steps, also run on their own by tests.
    void setupAudioSession();
    void unpackWebServerArchive();
    void loadLaunchInterstitial();

    // `window` (given by the application object before the launch): without one no screen
    // is shown.
    std::shared_ptr<VxHttpScheduleService> scheduleService;

    // The Info.plist entry that holds the event-analytics application key.
    static constexpr const char* analyticsAppKeyEntry = "TembrixAnalyticsAppKey";
};
