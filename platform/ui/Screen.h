#pragma once

#include "ui/Geometry.h"

namespace ui {

enum class DeviceKind { Phone, Tablet };

// The device the app runs as: its screen size in points and pixel scale. Phone (375 x 812)
// unless TEMBRIX_DEVICE=tablet (810 x 1080); TEMBRIX_UI_SCALE overrides the scale.
class Screen
{
public:
    static Screen& main();
    DeviceKind kind() const { return device; }
    bool isTablet() const { return device == DeviceKind::Tablet; }
    Rect bounds() const { return Rect(0, 0, size.width, size.height); }
    double scale() const { return pixelScale; }
    // Top and bottom insets the screens keep clear (status bar, home indicator).
    double safeTop() const { return device == DeviceKind::Phone ? 44 : 24; }
    double safeBottom() const { return device == DeviceKind::Phone ? 34 : 20; }

    // For tests and the window host.
    void setProfile(DeviceKind kind);
    void setScale(double s);
    // A screen size in points other than the kind's (device profiles).
    void setSize(Size s);

private:
    Screen();
    DeviceKind device = DeviceKind::Phone;
    Size size{375, 812};
    double pixelScale = 1;
};

} // namespace ui
