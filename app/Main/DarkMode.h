#pragma once

#include "ui/View.h"

// The app's light or dark mode, stored as "VxBlacked" in the user defaults.
namespace DarkMode {

bool isDark();
// Stores the flag and gives every window the matching style.
void setDark(bool dark);
ui::InterfaceStyle interfaceStyle();

} // namespace DarkMode
