#pragma once

#include "ui/Geometry.h"

namespace ui {

enum class DeviceKind { Phone, Tablet };

// The device the app runs as: its screen size in points and pixel scale, starting as the
// DeviceProfile TEMBRIX_DEVICE names (notched phone by default); TEMBRIX_UI_SCALE overrides
// the scale.
class Screen
{
public:
    static Screen& main();
    DeviceKind kind() const { return device; }
    bool isTablet() const { return device == DeviceKind::Tablet; }
    Rect bounds() const { return Rect(0, 0, size.width, size.height); }
    double scale() const { return pixelScale; }
    // Top and bottom insets the screens keep clear (status bar, home indicator), from the
    // device profile of this screen.
    double safeTop() const;
    double safeBottom() const;

    // For tests and the window host: the kind and the size of its default profile.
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
