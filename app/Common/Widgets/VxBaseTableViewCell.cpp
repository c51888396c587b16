/*
 * Gives a list cell its light or dark content background, as VxDarkUtils reports the theme at the
 * time of the call.
 */
#include "Common/Widgets/VxBaseTableViewCell.h"

#include "Common/Widgets/VxDarkUtils.h"

void VxBaseTableViewCell::setCellData(const std::any&, const ui::IndexPath&)
{
    setThemeBackgroundColor("ffffff", "000000");
}

void VxBaseTableViewCell::setThemeBackgroundColor(std::string_view lightHex,
                                                  std::string_view darkHex)
{
    bool dark = VxDarkUtils::shared().isDark();
    // Forces the same theme on the cell, so colours that depend on the interface style match the
    // background.
    setOverrideInterfaceStyle(dark ? ui::InterfaceStyle::Dark : ui::InterfaceStyle::Light);
    contentView().setBackgroundColor(colorFromHex(dark ? darkHex : lightHex));
}
