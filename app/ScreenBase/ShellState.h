#pragma once

#include <optional>
#include <string>

// What the shell shares with the screens process-wide. The app delegate is the one kind
// (AppDelegate::shared() counts on it); the newest is current (none before the shell is made).
// Main thread only.
class ShellState
{
public:
    // Posted when a file handed over by another program waits and the main tab screen is shown.
    static constexpr const char* receiveShareFileNotification = "VxReceiveShareFileNotification";
    // Selects a main tab: the integer "selectedIndex" in the user information.
    static constexpr const char* changeMainTabNotification =
        "VxChangeMainTabSelectedIndexNotification";

    static ShellState* active();

    // Makes the main tab screen the window's root (nothing without a window).
    virtual void showMainTabs() = 0;

    bool haveShowMainTab = false;
    // The handed-over file, until the home screen opens it.
    std::optional<std::string> shareFilePath;

protected:
    ShellState();
    ~ShellState();
    ShellState(const ShellState&) = delete;
    ShellState& operator=(const ShellState&) = delete;
};
