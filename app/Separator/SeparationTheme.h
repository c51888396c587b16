#pragma once

#include "ScreenBase/VxBaseViewController.h"

#include "ui/Font.h"

// The dark look of the separation pages, in light and dark mode alike: page and bar "#1F1F1F",
// a white title.
inline void applySeparationTheme(VxBaseViewController& page)
{
    page.VxBaseViewController::applyTheme("1F1F1F", "1F1F1F");
    page.setNavigationBarStyle("FFFFFF", "1F1F1F", ui::Font::named("PingFangSC-Medium", 17));
}
