#pragma once

#include "ui/Geometry.h"
#include "ui/Screen.h"

#include <string>

namespace ui {

// The device the app runs as: screen size and scale, the insets screens keep clear and the
// heights of the system bars. Heights include what they stand on: the navigation bar height
// counts the status bar, the tab bar height counts the bottom inset.
struct DeviceProfile
{
    std::string name;
    DeviceKind kind = DeviceKind::Phone;
    Size screenSize;
    double scale = 1;
    bool hasNotch = false;
    double statusBarHeight = 20;
    double navigationBarHeight = 64;
    double tabBarHeight = 49;
    double bottomInset = 0;

    EdgeInsets safeAreaInsets() const { return {statusBarHeight, 0, bottomInset, 0}; }

    // 375 x 812 with a notch and a home indicator.
    static DeviceProfile notchedPhone();
    // 375 x 667 with a home button.
    static DeviceProfile olderPhone();
    // 810 x 1080.
    static DeviceProfile tablet();
    // The profile of a screen of this kind and size: a phone at least 812 points high has a
    // notch. The one place the insets and bar heights are worked out.
    static DeviceProfile forScreen(DeviceKind kind, Size size);
    // Read from the main screen: its kind and size pick the profile, its scale is kept.
    static DeviceProfile current();
    // The profile TEMBRIX_DEVICE names: phone (default), older-phone or tablet.
    static DeviceProfile fromEnvironment();
    // Makes the main screen take this profile's size, kind and scale.
    static void apply(const DeviceProfile& p);
    // Applies fromEnvironment(), keeping the main screen's scale.
    static void applyFromEnvironment();
};

} // namespace ui
