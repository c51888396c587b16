/*
 * Supplies app-wide values: screen measurements, version texts and localized strings. Measurements
 * and versions are worked out on first use and kept in function-local statics, so later calls
 * return the same values. installLocalizedTexts connects the UI library's string lookup to the
 * main bundle.
 */
#include "Main/AppConstants.h"

#include "foundation/Bundle.h"
#include "ui/Button.h"
#include "ui/app/DeviceProfile.h"
#include "ui/Strings.h"

#include <sys/utsname.h>

#include <fstream>

namespace {

std::string infoText(const char* key)
{
    // A missing entry becomes an empty string, so callers cannot tell it from an empty one.
    return fnd::Bundle::main().infoString(key).value_or("");
}

// VERSION_ID of the os-release file ("12"), else the kernel release.
std::string readSystemVersion()
{
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 matches at the start of the line only, and 11 is the length of
        // that prefix. VERSION_ID="12" first gives "12" in quotes, then 12. An empty value does
        // not return, so the search goes on and may end at the kernel release.
        if (line.rfind("VERSION_ID=", 0) != 0) continue;
        std::string v = line.substr(11);
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (!v.empty()) return v;
    }
    utsname u{};
    if (uname(&u) == 0) return u.release;
    return "";
}

const ScreenMetrics& metrics()
{
    // Measured at the first call, so the main screen must be ready by then; a later change of its
    // size is not picked up.
    static const ScreenMetrics m = [] {
        auto& s = ui::Screen::main();
        return ScreenMetrics::make(s.kind(), s.bounds().size);
    }();
    return m;
}

} // namespace

ScreenMetrics ScreenMetrics::make(ui::DeviceKind kind, ui::Size screen)
{
    const ui::DeviceProfile p = ui::DeviceProfile::forScreen(kind, screen);
    ScreenMetrics m;
    m.width = screen.width;
    m.height = screen.height;
    m.notch = p.hasNotch;
    m.statusBar = p.statusBarHeight;
    m.navigationBar = p.navigationBarHeight;
    m.tabBar = p.tabBarHeight;
    m.bottomSafe = p.bottomInset;
    // Scale relative to a width of 375: a screen 375 wide gives 1, one 750 wide gives 2.
    m.widthScale = screen.width / 375;
    return m;
}

const std::string& appVersion()
{
    static const std::string v = infoText("CFBundleShortVersionString");
    return v;
}

const std::string& appBuildNumber()
{
    static const std::string v = infoText("CFBundleVersion");
    return v;
}

const std::string& systemVersion()
{
    static const std::string v = readSystemVersion();
    return v;
}

double screenWidth()
{
    return metrics().width;
}
double screenHeight()
{
    return metrics().height;
}
bool isNotchScreen()
{
    return metrics().notch;
}
double statusBarHeight()
{
    return metrics().statusBar;
}
double navigationBarHeight()
{
    return metrics().navigationBar;
}
double tabBarHeight()
{
    return metrics().tabBar;
}
double bottomSafeHeight()
{
    return metrics().bottomSafe;
}
double widthScale()
{
    return metrics().widthScale;
}

std::string localizedString(const std::string& text)
{
    return fnd::Bundle::main().localizedString(text);
}

void installLocalizedTexts()
{
    // Repeated calls return early, so the lookup is installed a single time. The flag has no lock,
    // so calls must not overlap.
    static bool installed = false;
    if (installed) return;
    installed = true;
    ui::setStringLookup(
        [](std::string_view text) { return fnd::Bundle::main().localizedString(text); });
    // Localised button titles shrink to fit their buttons.
    ui::Button::setTitlesShrinkToFitWhenSet(true);
}
