#include "ui/Screen.h"

#include <cstdlib>
#include <string_view>

namespace ui {

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

Screen::Screen()
{
    const char* dev = std::getenv("TEMBRIX_DEVICE");
    setProfile(dev && std::string_view(dev) == "tablet" ? DeviceKind::Tablet : DeviceKind::Phone);
    if (const char* s = std::getenv("TEMBRIX_UI_SCALE")) setScale(std::atof(s));
}

void Screen::setProfile(DeviceKind kind)
{
    device = kind;
    size = kind == DeviceKind::Phone ? Size{375, 812} : Size{810, 1080};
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
