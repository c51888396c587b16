/*
 * The stored flag is the only state; the style is derived from it on each call.
 */
#include "Main/DarkMode.h"

#include "foundation/UserDefaults.h"
#include "ui/Window.h"

namespace DarkMode {

bool isDark()
{
    return fnd::UserDefaults::standard().boolValue("VxBlacked");
}

ui::InterfaceStyle interfaceStyle()
{
    return isDark() ? ui::InterfaceStyle::Dark : ui::InterfaceStyle::Light;
}

void setDark(bool dark)
{
    auto& defaults = fnd::UserDefaults::standard();
    // Stored before the loop, because interfaceStyle() reads the flag back for each window.
    defaults.setBool("VxBlacked", dark);
    defaults.synchronize();
    for (auto* w : ui::Window::allWindows())
        w->setOverrideInterfaceStyle(interfaceStyle());
}

} // namespace DarkMode
