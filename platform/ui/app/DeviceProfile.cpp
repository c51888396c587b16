/*
 * Derives bar heights and insets from a screen's kind and size in forScreen(), which the presets
 * and current() go through. For the environment's choice, applyFromEnvironment() takes a preset,
 * puts the main screen's scale in it and hands it to apply(), which sets the screen that current()
 * reads.
 */
#include "ui/app/DeviceProfile.h"

#include <cstdlib>
#include <string_view>

namespace ui {

DeviceProfile DeviceProfile::forScreen(DeviceKind kind, Size size)
{
    DeviceProfile p;
    p.kind = kind;
    p.screenSize = size;
    // A 375 x 812 phone gets 44, 88, 83 and 34 below, a 375 x 667 one 20, 64, 49 and 0. Height
    // does not count for a tablet.
    p.hasNotch = kind == DeviceKind::Phone && size.height >= 812;
    p.name = kind == DeviceKind::Tablet ? "tablet" : p.hasNotch ? "notched-phone" : "older-phone";
    p.statusBarHeight = p.hasNotch ? 44 : 20;
    p.navigationBarHeight = p.hasNotch ? 88 : 64;
    p.tabBarHeight = p.hasNotch ? 83 : 49;
    p.bottomInset = p.hasNotch ? 34 : 0;
    return p;
}

DeviceProfile DeviceProfile::notchedPhone()
{
    return forScreen(DeviceKind::Phone, {375, 812});
}

DeviceProfile DeviceProfile::olderPhone()
{
    return forScreen(DeviceKind::Phone, {375, 667});
}

DeviceProfile DeviceProfile::tablet()
{
    return forScreen(DeviceKind::Tablet, {810, 1080});
}

DeviceProfile DeviceProfile::current()
{
    const Screen& s = Screen::main();
    DeviceProfile p = forScreen(s.kind(), s.bounds().size);
    p.scale = s.scale();
    return p;
}

DeviceProfile DeviceProfile::fromEnvironment()
{
    const char* dev = std::getenv("TEMBRIX_DEVICE");
    const std::string_view d = dev ? dev : "";
    // An unset or unknown name ends at the notched phone.
    return d == "tablet" ? tablet() : d == "older-phone" ? olderPhone() : notchedPhone();
}

void DeviceProfile::apply(const DeviceProfile& p)
{
    Screen& s = Screen::main();
    s.setProfile(p.kind);
    s.setSize(p.screenSize);
    if (p.scale > 0) s.setScale(p.scale);
}

void DeviceProfile::applyFromEnvironment()
{
    DeviceProfile p = fromEnvironment();
    p.scale = Screen::main().scale();
    apply(p);
}

} // namespace ui
