#include "ui/app/DeviceProfile.h"

#include <cstdlib>
#include <string_view>

namespace ui {

namespace {

// The bars follow from the kind and the height: a phone at least 812 points high has a notch.
DeviceProfile profileFor(std::string name, DeviceKind kind, Size size)
{
    DeviceProfile p;
    p.name = std::move(name);
    p.kind = kind;
    p.screenSize = size;
    p.hasNotch = kind == DeviceKind::Phone && size.height >= 812;
    p.statusBarHeight = p.hasNotch ? 44 : 20;
    p.navigationBarHeight = p.hasNotch ? 88 : 64;
    p.tabBarHeight = p.statusBarHeight > 20 ? 83 : 49;
    p.bottomInset = p.statusBarHeight > 20 ? 34 : 0;
    return p;
}

} // namespace

DeviceProfile DeviceProfile::notchedPhone()
{
    return profileFor("notched-phone", DeviceKind::Phone, {375, 812});
}

DeviceProfile DeviceProfile::olderPhone()
{
    return profileFor("older-phone", DeviceKind::Phone, {375, 667});
}

DeviceProfile DeviceProfile::tablet()
{
    return profileFor("tablet", DeviceKind::Tablet, {810, 1080});
}

DeviceProfile DeviceProfile::current()
{
    const Screen& s = Screen::main();
    DeviceProfile p = profileFor(s.isTablet()                 ? "tablet"
                                 : s.bounds().height() >= 812 ? "notched-phone"
                                                              : "older-phone",
                                 s.kind(), s.bounds().size);
    p.scale = s.scale();
    return p;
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
    const char* dev = std::getenv("TEMBRIX_DEVICE");
    std::string_view d = dev ? dev : "";
    double scale = Screen::main().scale();
    DeviceProfile p = d == "tablet" ? tablet() : d == "older-phone" ? olderPhone() : notchedPhone();
    p.scale = scale;
    apply(p);
}

} // namespace ui
