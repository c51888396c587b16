/*
 * Builds the label, styles it for the current mode and returns it already added to the page.
 */
#include "Main/PageHeading.h"

#include "Common/Widgets/AppConstants.h"
#include "Common/Widgets/VxDarkUtils.h"

std::shared_ptr<ui::Label> addPageHeading(ui::View& page, const std::string& title)
{
    auto label = ui::make<ui::Label>(
        ui::Rect(pageMargin, statusBarHeight() + 8, screenWidth() - 2 * pageMargin, 40));
    label->setFont(ui::Font::named("PingFangSC-Medium", 28));
    // The mode is read once, when the heading is built.
    label->setTextColor(VxDarkUtils::shared().isDark() ? ui::Color::white() : ui::Color::black());
    label->setText(title);
    page.addSubview(label);
    return label;
}
