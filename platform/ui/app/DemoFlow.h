#pragma once

#include "ui/app/Application.h"
#include "ui/controllers/TabBarController.h"

#include <memory>

namespace ui {

// A walk through the screen machinery, shown by `tembrix --demo-ui`: a tab screen whose first
// tab is a navigation stack with buttons that push a screen, present a sheet, raise an alert
// and open the share sheet.
std::shared_ptr<TabBarController> makeDemoFlow();

enum DemoTag : long
{
    DemoPush = 201,
    DemoSheet = 202,
    DemoAlert = 203,
    DemoShare = 204
};

// Shows the demo as the window's root at launch.
class DemoDelegate : public ApplicationDelegate
{
public:
    bool didFinishLaunching(Application&) override;
};

} // namespace ui
