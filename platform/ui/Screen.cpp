/*
 * Holds one shared screen, set up from the environment on first use. Safe insets are worked out at
 * each call from the current kind and size, so they follow later changes.
 */
#include "ui/Screen.h"

#include "ui/app/DeviceProfile.h"

#include <cstdlib>

namespace ui {

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

Screen::Screen()
{
    const DeviceProfile p = DeviceProfile::fromEnvironment();
    device = p.kind;
    size = p.screenSize;
    // Text that is not a number reads as 0, which setScale refuses, leaving the scale at 1.
    if (const char* s = std::getenv("TEMBRIX_UI_SCALE")) setScale(std::atof(s));
}

void Screen::setProfile(DeviceKind kind)
{
    device = kind;
    size = (kind == DeviceKind::Phone ? DeviceProfile::notchedPhone() : DeviceProfile::tablet())
               .screenSize;
}

double Screen::safeTop() const
{
    return DeviceProfile::forScreen(device, size).safeAreaInsets().top;
}

double Screen::safeBottom() const
{
    return DeviceProfile::forScreen(device, size).safeAreaInsets().bottom;
}

void Screen::setSize(Size s)
{
    if (s.width > 0 && s.height > 0) size = s;
}

void Screen::setScale(double s)
{
    if (s > 0 && s <= 4) pixelScale = s;
}

} // namespace ui
