#pragma once

#include "ScreenBase/ShellState.h"

#include "foundation/NotificationCenter.h"
#include "ui/controllers/TabBarController.h"

#include <memory>

// The main screen after the first launch: Home, Library and More behind a dark tab bar. Any
// screen selects a tab by posting "VxChangeMainTabSelectedIndexNotification" with the integer
// "selectedIndex" in its user information. Main thread only.
class MyTabBarController : public ui::TabBarController, public ui::TabBarControllerDelegate
{
public:
    static constexpr const char* changeSelectedIndexNotification =
        ShellState::changeMainTabNotification;

    ~MyTabBarController() override;
    void viewDidLoad() override;
    virtual void setupTabs();
    // Selects the tab named by the notification's integer "selectedIndex" in a later main-queue
    // turn; anything else is ignored.
    virtual void changeSelectedIndexAction(const fnd::Notification& note);

private:
    fnd::NotificationCenter::Token observer{};
    bool observing = false;
};
